// Jupiter: runs from point to point of his circuit, gestures at each stop
// for a few seconds, and is followed by a camera from a fixed direction that
// circles him on one leg.
#include "dancers/jupiter.h"

#include <cstdint>
#include <iterator>

#include "entities/edict.h"
#include "entities/motion.h"
#include "entities/orbit.h"
#include "entities/random.h"
#include "entities/vecmath.h"
#include "shell/camera.h"
#include "shell/clock.h"

JupiterKind g_jupiter = kJupiterAtLoad;

namespace {

// A stop of the circuit, by the `state` he arrives with: where he runs next,
// the camera of that stop and leg, and the state afterwards.
struct Waypoint {
  float goal[3];
  void (*on_view)(Edict* self);
  int next_state;
};

// A gesture played at a stop, looping, and how long he stays.
struct Gesture {
  int first;
  int last;
  std::uint32_t ms;
};

}  // namespace

static constexpr Waypoint kCircuit[] = {
    {.goal = {-30.0f, 7.0f, -55.0f}, .on_view = JupiterFollowView, .next_state = 1},
    {.goal = {-127.2f, 7.0f, 0.0f}, .on_view = JupiterCircleView, .next_state = 2},
    {.goal = {-132.0f, 7.0f, 130.0f}, .on_view = JupiterFollowView, .next_state = 0},
};
static constexpr int kWaypointCount = static_cast<int>(std::size(kCircuit));

static constexpr Gesture kGestures[] = {
    {.first = 123, .last = 134, .ms = 7000},
    {.first = 95, .last = 111, .ms = 7000},
    {.first = 84, .last = 94, .ms = 5000},
};
static constexpr int kGestureCount = static_cast<int>(std::size(kGestures));

static constexpr int kRunFirst = 40;
static constexpr int kRunLast = 45;

static constexpr float kCameraPitch = 30.0f;
static constexpr float kCameraDistance = 35.0f;
static constexpr float kCircleStep = 0.8f;  // degrees of follow yaw per view call

static constexpr float kFollowYawAtSpawn = 180.0f;
static constexpr float kSpawnOrigin[3] = {-15.0f, 7.0f, 50.0f};
static constexpr float kSpawnVelocity[3] = {-0.3f, 0.0f, -0.95f};
static constexpr float kFirstGoal[3] = {-132.0f, 7.0f, 130.0f};
static constexpr std::uint32_t kFirstTimerMs = 10500;
static constexpr float kScale = 0.3f;
static constexpr float kSpeed = 1.1f;

static void PlayLoop(Edict* self, int first, int last) {
  self->frame = self->loop_frame = self->next_frame = first;
  self->end_frame = last;
}

void JupiterSetOff(Edict* self) {
  PlayLoop(self, kRunFirst, kRunLast);
  SeekGoal(self);
}

void JupiterNextWaypoint(Edict* self) {
  if (self->state >= 0 && self->state < kWaypointCount) {
    const Waypoint& w = kCircuit[self->state];
    self->on_view = w.on_view;
    VectorCopy(w.goal, self->goal);
    self->state = w.next_state;
  }
  const Gesture& g = kGestures[Random() % kGestureCount];
  PlayLoop(self, g.first, g.last);
  self->timer_at = WorldTimeIn(g.ms);
}

// The camera at `yaw`, 30 degrees above him, looking at his origin.
static void ViewFrom(const Edict* self, float yaw) {
  const float camera_angles[3] = {kCameraPitch, yaw, 0.0f};
  OrbitCamera(self->origin, camera_angles, kCameraDistance);
  LoadView();
}

void JupiterFollowView(Edict* self) { ViewFrom(self, g_jupiter.follow_yaw); }

void JupiterCircleView(Edict* self) {
  const float yaw = g_jupiter.follow_yaw;
  g_jupiter.follow_yaw += kCircleStep;
  ViewFrom(self, yaw);
}

Edict* SpawnJupiter() {
  JupiterKind& k = g_jupiter;
  k.follow_yaw = kFollowYawAtSpawn;
  Edict* e = SpawnMD2Figure(k.md2);
  if (!e) return nullptr;
  for (float& c : e->color) c = 1.0f;
  e->flags = kEdictSpawned | kEdictVisible | kEdictBallistic;
  VectorCopy(kSpawnOrigin, e->origin);
  e->frame = e->next_frame = e->loop_frame = kRunFirst;
  e->end_frame = kRunLast;
  VectorCopy(kSpawnVelocity, e->velocity);
  e->angles[1] = YawOfVector(e->velocity);
  e->scale = kScale;
  e->on_draw = DrawMD2EdictWithShadow;
  e->on_timer = JupiterSetOff;
  e->on_view = JupiterFollowView;
  e->timer_at = WorldTimeIn(kFirstTimerMs);
  e->on_arrive = JupiterNextWaypoint;
  e->speed = kSpeed;
  VectorCopy(kFirstGoal, e->goal);
  return e;
}
