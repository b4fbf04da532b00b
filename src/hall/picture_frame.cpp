// The picture frame: key frame 0 of its model for ever, and its sweeping
// camera.
#include "hall/picture_frame.h"

#include <cstdint>

#include "entities/edict.h"
#include "entities/orbit.h"
#include "entities/vecmath.h"
#include "shell/camera.h"

// Spawns a still MD2 figure that also carries a view operation, which swings the camera around it
// one step per composed frame while it is the camera edict.
PictureFrameKind g_picture_frame = kPictureFrameAtLoad;

static constexpr std::uint32_t kFrameFlags = kEdictSpawned | kEdictVisible;
static constexpr float kFrameScale = 1.0f;
// The back wall stands at z = -400 x 0.4 = -160, so the frame hangs 0.4 units in front of it.
static constexpr float kFrameOrigin[3] = {0.0f, 24.0f, -159.6f};
static constexpr float kFrameYaw = 90.0f;

static constexpr float kSweepLeast = 135.0f;
static constexpr float kSweepMost = 225.0f;
static constexpr float kSweepPitch = 30.0f;
static constexpr float kSweepDistance = 35.0f;

Edict* SpawnFrame() {
  Edict* e = SpawnMD2Figure(g_picture_frame.md2);
  if (!e) return nullptr;
  for (float& c : e->color) c = 1.0f;
  e->flags = kFrameFlags;
  e->scale = kFrameScale;
  e->on_draw = DrawMD2Edict;
  VectorCopy(kFrameOrigin, e->origin);
  e->angles[1] = kFrameYaw;
  e->on_view = FrameSweepView;
  return e;
}

void FrameSweepView(Edict* self) {
  PictureFrameKind& k = g_picture_frame;
  const float yaw = k.sweep_yaw;
  k.sweep_yaw += k.sweep_step;
  // The yaw is not clamped: 224.9 steps to 225.2 and turns the step, the next call views from
  // 225.2 and goes back to 224.9. A yaw starting more than a step outside the bounds would turn
  // the step at each call and never get back in.
  if (k.sweep_yaw < kSweepLeast || k.sweep_yaw > kSweepMost) k.sweep_step = -k.sweep_step;

  const float camera_angles[3] = {kSweepPitch, yaw, 0.0f};
  OrbitCamera(self->origin, camera_angles, kSweepDistance);
  LoadView();  // the roll is 0, so its turn is the free camera's
}
