// SlingShot: three dances on the beat picked at random, and the act: launch,
// flight with bounces off the square, rolls or loops, the turn at the far
// corner and the landing; the riding, watching and orbit cameras.
#include "dancers/slingshot.h"

#include <cmath>
#include <cstdint>
#include <iterator>

#include "entities/edict.h"
#include "entities/orbit.h"
#include "entities/random.h"
#include "entities/vecmath.h"
#include "shell/camera.h"
#include "shell/clock.h"

SlingShotKind g_slingshot = kSlingShotAtLoad;

// The sequences by index: the dances 0, 5 and 6, and the stages of the act.
static constexpr unsigned kLaunchSequence = 1;
static constexpr unsigned kFlightSequence = 2;
static constexpr unsigned kLandingSequence = 3;
static constexpr unsigned kPauseSequence = 5;
static constexpr DanceSequence kSequences[] = {
    {.first = 84, .hit = 89, .last = 94},     // dance
    {.first = 208, .hit = 217, .last = 217},  // launch
    {.first = 218, .hit = 218, .last = 218},  // flight
    {.first = 218, .hit = 228, .last = 228},  // landing
    {.first = 0, .hit = 0, .last = 0},        // unused
    {.first = 72, .hit = 77, .last = 83},     // dance; also the pause after touchdown
    {.first = 66, .hit = 71, .last = 71},     // dance
};
static_assert(kSlingShotAtLoad.current_sequence < std::size(kSequences));

// What the timer picks by r mod 4: a dance and how long it lasts, or the act.
struct NextStep {
  unsigned sequence;
  std::uint32_t ms;
};
static constexpr NextStep kNextSteps[] = {{0, 8500}, {5, 15000}, {6, 5000}, {kLaunchSequence, 1000}};

static constexpr float kFloorHeight = 19.0f;  // standing on its speaker
static constexpr float kLaunchSpeed = 0.5f;   // units per Render call, up
static constexpr std::uint32_t kLaunchRetryMs = 5000;
static constexpr int kLoopChance = 7;          // r mod 10 at or above: loop
static constexpr int kRollChance = 2;          // r mod 10 at or below: roll
static constexpr int kModeDraws = 10;
static constexpr float kGlideSpeed = 2.0f;
static constexpr float kSinkSpeed = -0.5f;
static constexpr float kRollSpin = 5.0f;
static constexpr float kArrivalDistanceSquared = 49.0f;
static constexpr float kBounds = 140.0f;       // the invisible square
static constexpr float kFullTurn = 360.0f;
static constexpr float kTurnSpin = 2.5f;
static constexpr float kLoopSpeed = 3.0f;
static constexpr float kLoopSpin = 3.0f;
static constexpr float kLoopsEnd = 720.0f;     // two loops of pitch
static constexpr float kLoopAxisSquared = 16.0f;
static constexpr std::uint32_t kPauseMs = 1000;

static constexpr float kCameraYawStep = 0.5f;
static constexpr float kCameraDistance = 15.0f;
static constexpr float kOrbitYawLimit = 45.0f;
static constexpr float kWatchPoint[3] = {0.0f, 5.0f, 0.0f};  // the middle of the hall

static constexpr float kSpawnOrigin[3] = {-142.0f, 19.0f, -140.0f};
static constexpr std::uint32_t kFirstTimerMs = 5000;
static constexpr float kScale = 0.3f;

static constexpr int kX = 0;  // indices of the x and z pairs
static constexpr int kZ = 1;

void SlingShotBeatStep(Edict* self, VisModule* module) {
  (void)module;
  SlingShotKind& k = g_slingshot;
  DanceOnTheBeat(self, kSequences[k.current_sequence], k.beat_state);
}

void SlingShotNextSequence(Edict* self) {
  SlingShotKind& k = g_slingshot;
  self->on_frame = SlingShotBeatStep;
  const NextStep& next = kNextSteps[Random() % std::size(kNextSteps)];
  k.current_sequence = next.sequence;
  self->timer_at = WorldTimeIn(next.ms);
  if (next.sequence == kLaunchSequence) {
    self->on_frame = SlingShotLaunch;
    self->on_timer = SlingShotAct;
  }
  const DanceSequence& s = kSequences[k.current_sequence];
  self->loop_frame = -1;
  self->next_frame = s.first;
  self->end_frame = s.last;
}

void SlingShotLaunch(Edict* self, VisModule* module) {
  (void)module;
  if (self->frame == kSequences[g_slingshot.current_sequence].last) self->velocity[1] = kLaunchSpeed;
}

// Stage 2 of the act: heads diagonally for the mirror of its corner.
static void SetUpFlight(Edict* self) {
  SlingShotKind& k = g_slingshot;
  k.flight_mode = kFlightGlide;
  const int r = Random() % kModeDraws;
  if (r >= kLoopChance)
    k.flight_mode |= kFlightLoop;
  else if (r <= kRollChance)
    k.flight_mode |= kFlightRoll;
  self->on_frame = SlingShotFlight;
  k.travel_sign[kX] = self->origin[0] < 0.0f ? 1 : -1;
  k.travel_sign[kZ] = self->origin[2] < 0.0f ? 1 : -1;
  k.far_corner[0] = -self->origin[0];
  k.far_corner[1] = self->origin[1];
  k.far_corner[2] = -self->origin[2];
  self->velocity[0] = kGlideSpeed * static_cast<float>(k.travel_sign[kX]);
  self->velocity[1] = 0.0f;
  self->velocity[2] = kGlideSpeed * static_cast<float>(k.travel_sign[kZ]);
  self->timer_at = 0;
  self->frame = kSequences[kFlightSequence].first;
}

// Stage 3 of the act: sinks upright to the floor.
static void SetUpLanding(Edict* self) {
  self->timer_at = 0;
  self->on_frame = SlingShotLand;
  self->velocity[0] = 0.0f;
  self->velocity[1] = kSinkSpeed;
  self->velocity[2] = 0.0f;
  self->angles[0] = 0.0f;
  self->angles[2] = 0.0f;
  for (float& s : self->spin) s = 0.0f;
  self->frame = self->next_frame = self->end_frame = kSequences[kLandingSequence].first;
  self->loop_frame = -1;
}

void SlingShotAct(Edict* self) {
  SlingShotKind& k = g_slingshot;
  switch (k.current_sequence) {
    case kLaunchSequence:
      if (self->origin[1] > kFloorHeight) {
        k.current_sequence = kFlightSequence;
        self->on_timer(self);
      } else {
        self->on_frame = SlingShotLaunch;
        self->timer_at = WorldTimeIn(kLaunchRetryMs);
      }
      break;
    case kFlightSequence: SetUpFlight(self); break;
    case kLandingSequence: SetUpLanding(self); break;
    default: break;
  }
}

// Stops to turn in place by the sign towards the yaw, and keeps what to go
// on with after the turn.
static void StartTurn(Edict* self, float target_yaw, int turn_sign) {
  SlingShotKind& k = g_slingshot;
  k.target_yaw = target_yaw;
  k.turn_sign = turn_sign;
  self->spin[1] = kTurnSpin * static_cast<float>(turn_sign);
  k.saved_flight_mode = k.flight_mode;
  k.flight_mode = kFlightTurn;
  k.saved_velocity[kX] = self->velocity[0];
  k.saved_velocity[kZ] = self->velocity[2];
  self->velocity[0] = 0.0f;
  self->velocity[2] = 0.0f;
}

static void Arrive(Edict* self) {
  SlingShotKind& k = g_slingshot;
  for (float& s : self->spin) s = 0.0f;
  self->angles[2] = 0.0f;
  const float to_middle[3] = {-k.far_corner[0], -k.far_corner[1], -k.far_corner[2]};
  VectorCopy(k.far_corner, self->origin);
  StartTurn(self, YawOfVector(to_middle), k.far_corner[0] < 0.0f ? 1 : -1);
  // Nothing to go on with: the end of this turn ends the flight.
  k.saved_velocity[kX] = 0.0f;
  k.saved_velocity[kZ] = 0.0f;
  k.saved_flight_mode = 0;
}

// The side of the square it has passed, if any, in the order x > 140,
// x < -140, z > 140, z < -140.
enum class Side { kNone, kPlusX, kMinusX, kPlusZ, kMinusZ };

static Side SidePassed(const Edict* self) {
  if (self->origin[0] > kBounds) return Side::kPlusX;
  if (self->origin[0] < -kBounds) return Side::kMinusX;
  if (self->origin[2] > kBounds) return Side::kPlusZ;
  if (self->origin[2] < -kBounds) return Side::kMinusZ;
  return Side::kNone;
}

// Back inwards along the axis of the side, and a turn in place to the new
// heading, its sign set by the side and the travel along the other axis.
// The component is set from the inward sign, not negated: negating sends a
// flyer that is still beyond the side after the turn back outwards, and it
// zig-zags along the side for good.
static void Bounce(Edict* self, Side side) {
  SlingShotKind& k = g_slingshot;
  for (float& s : self->spin) s = 0.0f;
  self->angles[2] = 0.0f;
  int turn_sign = 1;
  switch (side) {
    case Side::kPlusX:
      k.travel_sign[kX] = -1;
      self->velocity[0] = kGlideSpeed * static_cast<float>(k.travel_sign[kX]);
      turn_sign = -k.travel_sign[kZ];
      if (k.travel_sign[kZ] < 0) self->angles[1] -= kFullTurn;
      break;
    case Side::kMinusX:
      k.travel_sign[kX] = 1;
      self->velocity[0] = kGlideSpeed * static_cast<float>(k.travel_sign[kX]);
      turn_sign = k.travel_sign[kZ];
      if (k.travel_sign[kZ] < 0) self->angles[1] += kFullTurn;
      break;
    case Side::kPlusZ:
      k.travel_sign[kZ] = -1;
      self->velocity[2] = kGlideSpeed * static_cast<float>(k.travel_sign[kZ]);
      turn_sign = k.travel_sign[kX];
      break;
    case Side::kMinusZ:
      k.travel_sign[kZ] = 1;
      self->velocity[2] = kGlideSpeed * static_cast<float>(k.travel_sign[kZ]);
      turn_sign = -k.travel_sign[kX];
      break;
    case Side::kNone: return;
  }
  StartTurn(self, YawOfVector(self->velocity), turn_sign);
}

static void Glide(Edict* self) {
  const SlingShotKind& k = g_slingshot;
  float d[3];
  VectorSubtract(k.far_corner, self->origin, d);
  if (DotProduct(d, d) < kArrivalDistanceSquared) {
    Arrive(self);
    return;
  }
  const Side side = SidePassed(self);
  if (side != Side::kNone)
    Bounce(self, side);
  else
    self->angles[1] = YawOfVector(self->velocity);
}

static void Loop(Edict* self) {
  SlingShotKind& k = g_slingshot;
  if (self->angles[0] > 0.0f) {
    const float a = self->angles[0] * kDegreesToRadians;
    self->velocity[0] = kLoopSpeed * static_cast<float>(k.travel_sign[kX]) * std::cos(a);
    self->velocity[1] = kLoopSpeed * std::sin(a);
    self->velocity[2] = kLoopSpeed * static_cast<float>(k.travel_sign[kZ]) * std::cos(a);
    if (self->angles[0] >= kLoopsEnd) {
      self->angles[0] = 0.0f;
      for (float& s : self->spin) s = 0.0f;
      self->velocity[0] = k.saved_velocity[kX];
      self->velocity[1] = 0.0f;
      self->velocity[2] = k.saved_velocity[kZ];
      k.flight_mode = (k.flight_mode & ~kFlightLoop) | kFlightGlide;
    }
  } else if (self->origin[0] * self->origin[0] + self->origin[2] * self->origin[2] < kLoopAxisSquared) {
    k.flight_mode &= ~kFlightGlide;  // no steering and no walls while looping
    self->spin[0] = kLoopSpin;
    k.saved_velocity[kX] = self->velocity[0];
    k.saved_velocity[kZ] = self->velocity[2];
  }
}

static void Turn(Edict* self) {
  SlingShotKind& k = g_slingshot;
  const bool passed = k.turn_sign < 0 ? self->angles[1] < k.target_yaw : self->angles[1] > k.target_yaw;
  if (!passed) return;
  self->spin[1] = 0.0f;
  self->angles[1] = k.target_yaw;
  k.flight_mode = k.saved_flight_mode;
  self->velocity[0] = k.saved_velocity[kX];
  self->velocity[2] = k.saved_velocity[kZ];
  if (k.saved_velocity[kX] == 0.0f && k.saved_velocity[kZ] == 0.0f) {
    k.current_sequence = kLandingSequence;
    self->on_timer(self);
    k.orbit_yaw = self->angles[1];
  }
}

void SlingShotFlight(Edict* self, VisModule* module) {
  (void)module;
  const SlingShotKind& k = g_slingshot;
  if (k.flight_mode & kFlightRoll) self->spin[2] = kRollSpin;
  if (k.flight_mode & kFlightGlide) Glide(self);
  if (k.flight_mode & kFlightLoop) Loop(self);
  if (k.flight_mode & kFlightTurn) Turn(self);
}

void SlingShotLand(Edict* self, VisModule* module) {
  (void)module;
  SlingShotKind& k = g_slingshot;
  if (self->origin[1] > kFloorHeight) return;
  self->origin[1] = kFloorHeight;
  const DanceSequence& s = kSequences[k.current_sequence];
  self->frame = s.first;
  self->next_frame = s.first - 1;
  self->loop_frame = -1;
  self->end_frame = s.last;
  self->on_timer = SlingShotNextSequence;
  k.current_sequence = kPauseSequence;
  self->on_frame = nullptr;
  self->velocity[1] = 0.0f;
  self->timer_at = WorldTimeIn(kPauseMs);
}

void SlingShotView(Edict* self) {
  SlingShotKind& k = g_slingshot;
  if (!k.view_started) {
    k.view_started = true;
    k.view_yaw_step = kCameraYawStep;
  }
  if (k.current_sequence == kFlightSequence) {
    if (k.flight_mode & kFlightRoll) {
      float to_self[3];
      VectorCopy(kWatchPoint, g_level.view_origin);
      VectorSubtract(self->origin, kWatchPoint, to_self);
      AnglesFromVector(to_self, g_level.view_angles);
    } else {
      VectorCopy(self->origin, g_level.view_origin);
      VectorCopy(self->angles, g_level.view_angles);
    }
    LoadView();
    return;
  }
  const float orbit_angles[3] = {0.0f, k.orbit_yaw, 0.0f};
  OrbitCamera(self->origin, orbit_angles, kCameraDistance);
  LoadView();
  const float d = k.orbit_yaw - self->angles[1];
  if (d > kOrbitYawLimit || d < -kOrbitYawLimit) k.view_yaw_step = -k.view_yaw_step;
  k.orbit_yaw += k.view_yaw_step;
}

Edict* SpawnSlingShot() {
  SlingShotKind& k = g_slingshot;
  Edict* e = SpawnMD2Figure(k.md2);
  if (!e) return nullptr;
  e->flags = kEdictSpawned | kEdictVisible | kEdictBallistic;
  VectorCopy(kSpawnOrigin, e->origin);
  for (float& c : e->color) c = 1.0f;
  for (float& s : e->spin) s = 0.0f;
  e->angles[0] = 0.0f;
  const DanceSequence& s = kSequences[k.current_sequence];
  e->loop_frame = -1;
  e->frame = e->next_frame = s.first;
  e->end_frame = s.hit;
  e->scale = kScale;
  e->timer_at = WorldTimeIn(kFirstTimerMs);
  e->on_draw = DrawMD2Edict;
  e->on_frame = SlingShotBeatStep;
  e->on_timer = SlingShotNextSequence;
  e->on_view = SlingShotView;
  const float to_middle[3] = {-e->origin[0], -e->origin[1], -e->origin[2]};
  e->angles[1] = YawOfVector(to_middle);
  k.orbit_yaw = e->angles[1];
  return e;
}
