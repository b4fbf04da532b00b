// BobaFett: a cycle of four dance sequences on timers, each played on the
// beat, and the orbit camera he flies while the director gives him the view.
#include "dancers/bobafett.h"

#include <iterator>

#include "entities/edict.h"
#include "entities/orbit.h"
#include "entities/vecmath.h"
#include "platform/gl.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/level.h"

// Steps through four dances on a timer: the spawned edict's first timer leads to
// BobaFettNextSequence, which sets the frames, installs BobaFettBeatStep or BobaFettRock as the
// frame handler and sets the timer again. The orbit view runs apart from that cycle and only reads
// his place and facing. Progress of dance and camera is kept in this one global, not in the edict,
// so two BobaFetts would share it and a new spawn carries on from where the last one stopped.
BobaFettKind g_bobafett = kBobaFettAtLoad;

// The dance sequences of the cycle, in order. Sequence 2 rocks between its
// hit frame (lower bound) and last frame (upper bound).
static constexpr DanceSequence kSequences[] = {
    {.first = 123, .hit = 127, .last = 134},
    {.first = 112, .hit = 118, .last = 122},
    {.first = 71, .hit = 69, .last = 69},
    {.first = 0, .hit = 39, .last = 20},
};
static constexpr unsigned kSequenceCount = std::size(kSequences);
static constexpr unsigned kRockingSequence = 2;
// The spawn indexes the table with this value before the first timer has advanced and wrapped it.
static_assert(kBobaFettAtLoad.current_sequence < kSequenceCount);

static constexpr std::uint32_t kRockingMs = 10000;
static constexpr std::uint32_t kSecondMs = 1000;
static constexpr unsigned kFirstSequenceSeconds = 5;  // sequence i lasts i + 5 s

static constexpr float kCameraYawStep = 2.0f;
static constexpr float kOrbitYawLimit = 45.0f;
static constexpr float kOrbitPitchLimit = 30.0f;
static constexpr float kCameraNear = 17.0f;
static constexpr float kCameraFar = 25.0f;
static constexpr float kCameraDistanceStep = 0.1f;

static constexpr float kSpawnOrigin[3] = {-142.0f, 19.0f, 140.0f};
static constexpr std::uint32_t kFirstTimerMs = 50;
static constexpr float kScale = 0.3f;

void BobaFettNextSequence(Edict* self) {
  BobaFettKind& k = g_bobafett;
  k.current_sequence += 1;
  if (k.current_sequence >= kSequenceCount) k.current_sequence = 0;
  const unsigned i = k.current_sequence;
  const DanceSequence& s = kSequences[i];
  if (i == kRockingSequence) {
    self->frame = self->next_frame = self->end_frame = s.last;
    self->loop_frame = -1;
    self->on_frame = BobaFettRock;
    self->timer_at = WorldTimeIn(kRockingMs);
    return;
  }
  self->on_frame = BobaFettBeatStep;
  // Sequences 0, 1 and 3 last 5, 6 and 8 seconds; sequence 2 has returned above with its own 10.
  self->timer_at = WorldTimeIn((i + kFirstSequenceSeconds) * kSecondMs);
  self->frame = self->next_frame = s.first;
  self->end_frame = s.hit;
  self->loop_frame = -1;
}

void BobaFettBeatStep(Edict* self, VisModule* module) {
  (void)module;
  BobaFettKind& k = g_bobafett;
  // A change of sequence leaves beat_state as it was, so the new dance takes over the old one's
  // state.
  DanceOnTheBeat(self, kSequences[k.current_sequence], k.beat_state);
}

void BobaFettRock(Edict* self, VisModule* module) {
  (void)module;
  BobaFettKind& k = g_bobafett;
  const DanceSequence& s = kSequences[k.current_sequence];
  if (!(g_level.beat_level > kOnTheBeat)) {
    self->end_frame = s.last;
    return;
  }
  self->loop_frame = -1;
  // Unsigned, so a sum below zero wraps to a huge value and takes the upper branch; a sum equal to
  // either bound is accepted.
  const unsigned candidate = static_cast<unsigned>(self->frame + k.rock_direction);
  if (candidate > static_cast<unsigned>(s.last)) {
    self->next_frame = s.last - 1;
    k.rock_direction = -1;
  } else if (candidate < static_cast<unsigned>(s.hit)) {
    self->next_frame = s.hit + 1;
    k.rock_direction = 1;
  } else {
    self->next_frame = static_cast<std::int32_t>(candidate);
  }
  self->end_frame = self->next_frame;
}

void BobaFettOrbitView(Edict* self) {
  BobaFettKind& k = g_bobafett;
  if (!k.orbit_started) {
    k.orbit_started = true;
    k.camera_yaw = self->angles[1];
    k.yaw_step = kCameraYawStep;
  }

  // Taken before the steps below, so each call shows the position the previous call left.
  const float camera_angles[3] = {k.camera_pitch, k.camera_yaw, 0.0f};
  OrbitCamera(self->origin, camera_angles, k.camera_distance);

  LoadView();

  // One side of the rectangle at a time: at a yaw bound turn to pitch, at a
  // pitch bound turn back to yaw the other way.
  k.camera_yaw += k.yaw_step;
  k.camera_pitch += k.pitch_step;
  const float d = k.camera_yaw - self->angles[1];
  if (d < -kOrbitYawLimit || d > kOrbitYawLimit) {
    // The step past the bound must be undone: an offset left at 46 would enter this branch again
    // with a yaw step of 0, clear the pitch step too and stop the camera. From 44 the yaw goes to
    // 46, returns to 44 and the pitch begins to climb by 2.
    k.camera_yaw -= k.yaw_step;
    k.pitch_step = k.yaw_step;
    k.yaw_step = 0.0f;
  } else if (k.camera_pitch < -kOrbitPitchLimit || k.camera_pitch > kOrbitPitchLimit) {
    k.camera_pitch -= k.pitch_step;
    // Negated so that the yaw crosses to its other bound: pitch 32 returns to 30 and yaw runs at
    // -2; at the lower bound, pitch step -2 gives yaw +2.
    k.yaw_step = -k.pitch_step;
    k.pitch_step = 0.0f;
  }

  // The distance starts at 16, below the near bound; setting the sign there, not flipping it,
  // keeps it growing until it is in range.
  k.camera_distance += k.camera_distance_step;
  if (k.camera_distance - kCameraFar > 0.0f)
    k.camera_distance_step = -kCameraDistanceStep;
  else if (k.camera_distance - kCameraNear < 0.0f)
    k.camera_distance_step = kCameraDistanceStep;
}

Edict* SpawnBobaFett() {
  BobaFettKind& k = g_bobafett;
  Edict* e = SpawnMD2Figure(k.md2);
  if (!e) return nullptr;
  e->flags = kEdictSpawned | kEdictVisible | kEdictBallistic;
  VectorCopy(kSpawnOrigin, e->origin);
  for (float& c : e->color) c = 1.0f;
  for (float& s : e->spin) s = 0.0f;
  e->loop_frame = -1;
  e->frame = e->end_frame = e->next_frame = kSequences[k.current_sequence].first;
  e->scale = kScale;
  // Soon replaces the starting pose: from the load value 3 the index wraps to sequence 0.
  e->timer_at = WorldTimeIn(kFirstTimerMs);
  e->on_draw = DrawMD2Edict;
  e->on_frame = BobaFettBeatStep;
  e->on_timer = BobaFettNextSequence;
  e->on_view = BobaFettOrbitView;
  // Needs the origin set above, as the facing is the yaw of the vector from him to the world
  // origin.
  const float to_middle[3] = {-e->origin[0], -e->origin[1], -e->origin[2]};
  e->angles[1] = YawOfVector(to_middle);
  return e;
}
