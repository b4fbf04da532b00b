// The Martian: at each stop of its circuit one of six moves, one of them
// breathing smoke; a grey that follows the beat; a camera that circles it
// without pause.
#include "dancers/martian.h"

#include <cstdint>
#include <iterator>

#include "entities/edict.h"
#include "entities/motion.h"
#include "entities/orbit.h"
#include "entities/random.h"
#include "entities/smoke.h"
#include "entities/vecmath.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/level.h"

MartianKind g_martian = kMartianAtLoad;

namespace {

// A stop of the circuit, by the `state` it arrives with: where it runs
// next and the state afterwards.
struct Waypoint {
  float goal[3];
  int next_state;
};

// A move played at a stop, looping from its first frame to its end frame,
// and the on_frame it has while it lasts.
struct Move {
  int first;
  int end;
  void (*on_frame)(Edict* self, VisModule* module);
};

}  // namespace

static constexpr Waypoint kCircuit[] = {
    {.goal = {0.0f, 7.0f, -124.0f}, .next_state = 1},
    {.goal = {0.0f, 7.0f, -70.0f}, .next_state = 2},
    {.goal = {127.2f, 7.0f, 0.0f}, .next_state = 0},
};
static constexpr int kWaypointCount = static_cast<int>(std::size(kCircuit));

// By the low three bits of a draw of the generator.
static constexpr Move kMoves[] = {
    {.first = 99, .end = 110, .on_frame = MartianGlow},
    {.first = 60, .end = 70, .on_frame = MartianGlow},
    {.first = 71, .end = 87, .on_frame = MartianGlow},
    {.first = 88, .end = 98, .on_frame = MartianGlow},
    {.first = 54, .end = 59, .on_frame = MartianGlow},
    {.first = 0, .end = 39, .on_frame = MartianPuff},
    {.first = 0, .end = 39, .on_frame = MartianPuff},
    {.first = 0, .end = 39, .on_frame = MartianPuff},
};
static constexpr int kMoveBits = 0x7;
static_assert(std::size(kMoves) == kMoveBits + 1);

static constexpr int kRunFirst = 40;
static constexpr int kRunLast = 45;
static constexpr std::uint32_t kStopMs = 5000;

static constexpr float kGlowFloor = 0.3f;       // the grey in silence
static constexpr float kMouthDistance = 3.8f;   // where a puff leaves, in front of its origin
static constexpr float kPuffAlpha = 1.0f;
static constexpr float kPuffRise = 0.5f;        // of the beat, for the puff's upward speed

static constexpr float kCameraPitch = 30.0f;
static constexpr float kCameraDistance = 25.0f;
static constexpr float kOrbitStep = 0.3f;  // degrees of orbit yaw per view call

static constexpr float kSpawnOrigin[3] = {0.0f, 7.0f, -70.0f};
static constexpr int kSpawnMove = 0;
static constexpr float kFirstGoal[3] = {127.2f, 7.0f, 0.0f};
static constexpr float kScale = 0.3f;
static constexpr float kSpeed = 0.75f;

void MartianGlow(Edict* self, VisModule* module) {
  (void)module;
  const float grey = g_level.beat_level + kGlowFloor;
  for (int c = 0; c < 3; ++c) self->color[c] = grey;
}

void MartianPuff(Edict* self, VisModule* module) {
  MartianGlow(self, module);
  float forward[3];
  DirectionsFromAngles(self->angles, forward, nullptr, nullptr);
  float mouth[3];
  VectorMA(self->origin, kMouthDistance, forward, mouth);
  Edict* puff = SpawnSmoke(mouth, 0.0f, g_level.disco_colour, kPuffAlpha);
  if (!puff) return;
  puff->velocity[0] = forward[0] * g_level.beat_level;
  puff->velocity[1] = forward[1] * g_level.beat_level * kPuffRise;
  puff->velocity[2] = forward[2] * g_level.beat_level;
}

void MartianSetOff(Edict* self) {
  self->spin[1] = 0.0f;
  self->loop_frame = self->next_frame = kRunFirst;
  self->end_frame = kRunLast;
  self->on_frame = MartianGlow;
  self->on_view = MartianOrbitView;
  SeekGoal(self);
}

void MartianNextWaypoint(Edict* self) {
  if (self->state >= 0 && self->state < kWaypointCount) {
    const Waypoint& w = kCircuit[self->state];
    VectorCopy(w.goal, self->goal);
    self->state = w.next_state;
  }
  const Move& m = kMoves[Random() & kMoveBits];
  self->loop_frame = self->next_frame = m.first;
  self->end_frame = m.end;
  self->on_frame = m.on_frame;
  self->on_view = MartianOrbitView;
  for (float& v : self->velocity) v = 0.0f;
  self->timer_at = WorldTimeIn(kStopMs);
}

void MartianOrbitView(Edict* self) {
  const float yaw = g_martian.orbit_yaw;
  g_martian.orbit_yaw += kOrbitStep;
  const float camera_angles[3] = {kCameraPitch, yaw, 0.0f};
  OrbitCamera(self->origin, camera_angles, kCameraDistance);
  LoadView();
}

Edict* SpawnMartian() {
  MartianKind& k = g_martian;
  Edict* e = SpawnMD2Figure(k.md2);
  if (!e) return nullptr;
  const Move& first = kMoves[kSpawnMove];
  for (float& c : e->color) c = 1.0f;
  e->flags = kEdictSpawned | kEdictVisible | kEdictBallistic;
  VectorCopy(kSpawnOrigin, e->origin);
  e->frame = e->loop_frame = first.first;
  e->end_frame = first.end;
  // next_frame stays 0 from allocation: the first step goes to frame 0.
  e->scale = kScale;
  e->on_draw = DrawMD2EdictWithShadow;
  e->on_frame = MartianGlow;
  e->on_timer = MartianSetOff;
  e->on_view = MartianOrbitView;
  e->on_arrive = MartianNextWaypoint;
  e->timer_at = WorldTimeIn(kStopMs);
  e->state = 0;
  e->speed = kSpeed;
  VectorCopy(kFirstGoal, e->goal);
  return e;
}
