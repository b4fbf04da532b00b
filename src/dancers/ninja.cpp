// The Ninja: one long dance loop restarted on a randomised timer, and the
// camera that swings along an arc below him.
#include "dancers/ninja.h"

#include <cstdint>

#include "entities/edict.h"
#include "entities/orbit.h"
#include "entities/random.h"
#include "entities/vecmath.h"
#include "platform/gl.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/level.h"

NinjaKind g_ninja = kNinjaAtLoad;

namespace {

// The Ninja's one dance: its first key frame, which is also its loop frame,
// and its last.
struct NinjaLoop {
  int first;
  int last;
};

}  // namespace

static constexpr NinjaLoop kLoop = {.first = 6, .last = 68};

static constexpr std::uint32_t kFirstTimerMs = 5000;
static constexpr std::uint32_t kRestartMs = 10000;
static constexpr int kRestartJitterMask = 0xfff;  // 0 to 4095 ms more

static constexpr float kCameraPitch = -30.0f;
static constexpr float kCameraDistance = 25.0f;
static constexpr float kCameraYawLow = 90.0f;
static constexpr float kCameraYawHigh = 180.0f;

static constexpr float kSpawnOrigin[3] = {142.0f, 19.0f, -140.0f};
static constexpr float kSpawnYaw = 90.0f;
static constexpr float kScale = 0.3f;

void NinjaRestart(Edict* self) {
  const int r = Random();
  self->timer_at = WorldTimeIn(kRestartMs + static_cast<std::uint32_t>(r & kRestartJitterMask));
  self->loop_frame = kLoop.first;
  self->next_frame = kLoop.first;
  self->end_frame = kLoop.last;
}

void NinjaView(Edict* self) {
  NinjaKind& k = g_ninja;
  const float camera_angles[3] = {kCameraPitch, k.camera_yaw, 0.0f};
  k.camera_yaw += k.camera_yaw_step;
  if (k.camera_yaw < kCameraYawLow || k.camera_yaw > kCameraYawHigh) k.camera_yaw_step = -k.camera_yaw_step;

  OrbitCamera(self->origin, camera_angles, kCameraDistance);

  // The roll first; it is always 0 here.
  glLoadIdentity();
  glRotatef(-g_level.view_angles[2], 0.0f, 0.0f, 1.0f);
  glRotatef(-g_level.view_angles[0], 1.0f, 0.0f, 0.0f);
  glRotatef(-g_level.view_angles[1], 0.0f, 1.0f, 0.0f);
  glTranslatef(-g_level.view_origin[0], -g_level.view_origin[1], -g_level.view_origin[2]);
}

Edict* SpawnNinja() {
  NinjaKind& k = g_ninja;
  Edict* e = SpawnMD2Figure(k.md2);
  if (!e) return nullptr;
  for (float& c : e->color) c = 1.0f;
  e->flags = kEdictSpawned | kEdictVisible;
  VectorCopy(kSpawnOrigin, e->origin);
  e->angles[1] = kSpawnYaw;
  e->frame = kLoop.first;
  e->next_frame = kLoop.first + 1;
  e->loop_frame = kLoop.first;
  e->end_frame = kLoop.last;
  e->scale = kScale;
  e->on_draw = DrawMD2Edict;
  e->on_timer = NinjaRestart;
  e->timer_at = WorldTimeIn(kFirstTimerMs);
  e->on_view = NinjaView;
  g_level.camera_edict = e;
  return e;
}
