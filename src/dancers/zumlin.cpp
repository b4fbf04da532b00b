// Zumlin: the entrance on the centre lift with its rings of smoke, the walk
// round a triangle with a dance at each corner, the tint by the beat, and
// the two circling cameras.
#include "dancers/zumlin.h"

#include <cstdint>

#include "entities/edict.h"
#include "entities/motion.h"
#include "entities/orbit.h"
#include "entities/random.h"
#include "entities/smoke.h"
#include "entities/vecmath.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/level.h"

ZumlinKind g_zumlin = kZumlinAtLoad;

namespace {

// One of Zumlin's loops of key frames: its first, which is also its loop
// frame, and its last.
struct ZumlinLoop {
  int first;
  int last;
};

// A corner of the walking triangle: by `state` on arrival, the next goal and
// the state after it.
struct Corner {
  float goal[3];
  std::int32_t next_state;
};

}  // namespace

static constexpr ZumlinLoop kWalkLoop = {.first = 0, .last = 5};
static constexpr ZumlinLoop kDanceLoop = {.first = 6, .last = 22};

static constexpr Corner kTriangle[] = {
    {.goal = {0.0f, 7.0f, 60.0f}, .next_state = 1},
    {.goal = {0.0f, 7.0f, 0.0f}, .next_state = 2},
    {.goal = {30.0f, 7.0f, 30.0f}, .next_state = 0},
};

static constexpr float kTintBase = 0.5f;  // red = beat + this
static constexpr float kTintTop = 1.5f;   // blue = this - beat
static constexpr float kGreen = 0.5f;

static constexpr float kRiseSpeed = 0.1f;  // units per motion step, with the lift
static constexpr float kRiseSpin = 2.0f;   // degrees of yaw per motion step
static constexpr float kLandingHeight = 7.0f;
static constexpr std::uint32_t kStandMs = 5000;

// One call in eight throws a ring of nine puffs, 40 degrees apart, 6 units out.
static constexpr int kRingChanceMask = 7;
static constexpr int kRingPuffs = 9;
static constexpr float kRingStep = 40.0f;
static constexpr float kRingRadius = 6.0f;
static constexpr float kPuffSpeed = 0.5f;
static constexpr float kPuffAlpha = 0.4f;
static constexpr float kPuffHeight = -2.0f;
static constexpr float kPuffGrowth = 0.1f;
static constexpr float kPuffRise = 1.0f;

static constexpr std::uint32_t kRestMs = 10000;
static constexpr int kRestJitterMask = 0xfff;  // 0 to 4095 ms more

static constexpr float kRiseViewPitch = 30.0f;
static constexpr float kRiseViewDistance = 30.0f;
static constexpr float kWalkViewPitch = -25.0f;
static constexpr float kWalkViewDistance = 10.0f;
static constexpr float kViewAngleStep = 1.0f;

static constexpr float kSpawnOrigin[3] = {0.0f, -17.0f, 0.0f};
static constexpr float kFirstGoal[3] = {30.0f, 7.0f, 30.0f};
static constexpr float kWalkSpeed = 1.2f;
static constexpr float kScale = 0.3f;

// The lift's climb; nothing when world setup could not keep a lift.
static void SetLiftSpeed(float speed) {
  if (g_level.kept.lift) g_level.kept.lift->velocity[1] = speed;
}

static void PlayLoop(Edict* self, const ZumlinLoop& loop) {
  self->loop_frame = loop.first;
  self->next_frame = loop.first;
  self->end_frame = loop.last;
}

void ZumlinTint(Edict* self, VisModule* module) {
  (void)module;
  self->color[0] = g_level.beat_level + kTintBase;
  self->color[2] = kTintTop - g_level.beat_level;
}

void ZumlinRise(Edict* self) {
  self->velocity[0] = 0.0f;
  self->velocity[1] = kRiseSpeed;
  self->velocity[2] = 0.0f;
  self->spin[1] = kRiseSpin;
  self->on_draw = ZumlinRisingDraw;
  self->on_view = ZumlinRiseView;
  PlayLoop(self, kDanceLoop);
  SetLiftSpeed(kRiseSpeed);
  self->on_timer = ZumlinWalk;
}

// Nine puffs round Zumlin, each rising straight up from under the floor.
static void ThrowSmokeRing(const Edict* self) {
  for (int i = 0; i < kRingPuffs; ++i) {
    const float angles[3] = {0.0f, kRingStep * static_cast<float>(i), 0.0f};
    float f[3];
    DirectionsFromAngles(angles, f, nullptr, nullptr);
    float at[3];
    VectorMA(self->origin, kRingRadius, f, at);
    Edict* puff = SpawnSmoke(at, kPuffSpeed, g_level.disco_colour, kPuffAlpha);
    if (!puff) continue;
    puff->origin[1] = kPuffHeight;
    puff->speed = kPuffGrowth;
    puff->velocity[0] = 0.0f;
    puff->velocity[1] = kPuffRise;
    puff->velocity[2] = 0.0f;
  }
}

void ZumlinRisingDraw(Edict* self) {
  // The draw pass has placed the figure already: the call that lands still
  // draws it at the height it rose to.
  if (self->origin[1] >= kLandingHeight) {
    self->origin[1] = kLandingHeight;
    self->velocity[1] = 0.0f;
    self->spin[1] = 0.0f;
    self->on_draw = DrawMD2EdictWithShadow;
    self->timer_at = WorldTimeIn(kStandMs);
    SetLiftSpeed(0.0f);
  }
  if ((Random() & kRingChanceMask) == 0) ThrowSmokeRing(self);
  DrawMD2Edict(self);  // no shadow while rising
}

void ZumlinRiseView(Edict* self) {
  ZumlinKind& k = g_zumlin;
  const float angles[3] = {kRiseViewPitch, k.rise_view_angle, 0.0f};
  k.rise_view_angle += kViewAngleStep;
  const float landing[3] = {self->origin[0], kLandingHeight, self->origin[2]};
  OrbitCamera(landing, angles, kRiseViewDistance);
  LoadView();
}

void ZumlinWalk(Edict* self) {
  self->on_draw = DrawMD2EdictWithShadow;
  self->on_view = ZumlinWalkView;
  PlayLoop(self, kWalkLoop);
  SeekGoal(self);
}

void ZumlinNextGoal(Edict* self) {
  const Corner& c = kTriangle[self->state];
  VectorCopy(c.goal, self->goal);
  self->state = c.next_state;
  const int r = Random();
  self->end_frame = kDanceLoop.last;
  self->timer_at = WorldTimeIn(kRestMs + static_cast<std::uint32_t>(r & kRestJitterMask));
  self->loop_frame = kDanceLoop.first;
  self->next_frame = kDanceLoop.first;
}

void ZumlinWalkView(Edict* self) {
  ZumlinKind& k = g_zumlin;
  const float angles[3] = {kWalkViewPitch, k.walk_view_angle, 0.0f};
  k.walk_view_angle += kViewAngleStep;
  OrbitCamera(self->origin, angles, kWalkViewDistance);
  LoadView();
}

Edict* SpawnZumlin() {
  ZumlinKind& k = g_zumlin;
  Edict* e = SpawnMD2Figure(k.md2);
  if (!e) return nullptr;
  e->color[0] = e->color[2] = e->color[3] = 1.0f;
  e->frame = kDanceLoop.first;
  e->loop_frame = kDanceLoop.first;
  e->flags = kEdictSpawned | kEdictVisible | kEdictBallistic;
  e->goal[0] = kFirstGoal[0];
  e->goal[2] = kFirstGoal[2];
  VectorCopy(kSpawnOrigin, e->origin);
  e->color[1] = kGreen;
  e->end_frame = kDanceLoop.last;
  e->scale = kScale;
  e->on_frame = ZumlinTint;
  e->on_timer = ZumlinRise;
  e->on_arrive = ZumlinNextGoal;
  e->speed = kWalkSpeed;
  e->goal[1] = kFirstGoal[1];
  return e;
}
