// The centre lift: its platform and the sheen that moves with the camera.
#include "hall/lift.h"

#include <cstdint>

#include "assets/kind_texture.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "entities/vecmath.h"
#include "hall/strip.h"
#include "platform/gl.h"
#include "shell/camera.h"
#include "shell/level.h"
#include "shell/persistent.h"

// Makes the edict of a square platform and draws it in two layers. The spawner sets DrawLift as
// the edict's draw operation, which takes only the texture name from it. The upper layer shows the
// room's chrome texture at coordinates worked out from the view origin at each draw.
LiftKind g_lift = kLiftAtLoad;

static constexpr const char* kLiftPath = "c:/Glimmerax/gfx/floor2.tga";
static constexpr int kLiftAlphaMode = 255;
static constexpr std::uint32_t kLiftFlags = kEdictSpawned | kEdictVisible | kEdictBallistic;
static constexpr float kRestingOrigin[3] = {0.0f, -24.0f, 0.0f};
static constexpr float kScale = 0.4f;

// Sheen texture per world unit of the camera's place: 1/330 as single precision.
static constexpr float kSheenPerUnit = 0.003030303f;
static constexpr float kSheenWindow = 0.1f;  // of the chrome texture shown over the platform
static constexpr float kSheenAlpha = 0.22f;
static constexpr float kHalfSide = 20.0f;    // local units: 8 world units, the opening's half-width
static constexpr float kSheenHeight = 1.0f;  // above the platform

static constexpr KindTexture kLiftTexture = {kLiftPath, kLiftAlphaMode, GL_CLAMP, kMissingSkinMessage, nullptr};

static constexpr Strip kPlatform = {
    {0, 0, -kHalfSide, 0, kHalfSide}, {1, 0, kHalfSide, 0, kHalfSide}, {0, 1, -kHalfSide, 0, -kHalfSide},
    {1, 1, kHalfSide, 0, -kHalfSide}};

Edict* SpawnLift() {
  Edict* e = AllocEdict();
  if (!e) return nullptr;
  e->texture = TextureForKind(kLiftTexture, g_lift.texture_cache, e->skin);
  e->flags = kLiftFlags;
  for (float& c : e->color) c = 1.0f;
  VectorCopy(kRestingOrigin, e->origin);
  e->scale = kScale;
  e->on_draw = DrawLift;
  return e;
}

void DrawLift(Edict* self) {
  // A camera at x = 33, z = -66 gives s0 = 0.1 and t0 = 0.2, so the sheen shows 0.1 to 0.2 by 0.2
  // to 0.3 of the chrome image. Negative values wrap, as the room loads that image with GL_REPEAT.
  const float s0 = g_level.view_origin[0] * kSheenPerUnit;
  const float t0 = g_level.view_origin[2] * -kSheenPerUnit;
  if (static_cast<int>(self->texture) != g_persistent.last_bound_texture) glBindTexture(GL_TEXTURE_2D, self->texture);
  glEnable(GL_DEPTH_TEST);
  DrawStrip(kPlatform);

  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(g_level.chrome_texture));
  // Must name what is really bound: the stage piece, for one, skips its own bind when this equals
  // its texture.
  g_persistent.last_bound_texture = g_level.chrome_texture;
  glColor4f(1.0f, 1.0f, 1.0f, kSheenAlpha);
  glDepthMask(GL_FALSE);
  const float s1 = s0 + kSheenWindow, t1 = t0 + kSheenWindow;
  const Strip sheen = {{s0, t1, -kHalfSide, kSheenHeight, kHalfSide},
                       {s1, t1, kHalfSide, kSheenHeight, kHalfSide},
                       {s0, t0, -kHalfSide, kSheenHeight, -kHalfSide},
                       {s1, t0, kHalfSide, kSheenHeight, -kHalfSide}};
  DrawStrip(sheen);

  // Writes must be back on before the next frame, since glClear leaves the depth buffer as it is
  // while the mask is off.
  glDepthMask(GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
}
