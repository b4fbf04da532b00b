// Smoke puffs: spawned by the dancers that blow smoke, moved as ballistic
// effects and drawn facing the camera with depth writes off.
#include "entities/smoke.h"

#include <bit>
#include <cstdint>

#include "assets/kind_texture.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "entities/vecmath.h"
#include "platform/gl.h"
#include "shell/clock.h"
#include "shell/level.h"
#include "shell/persistent.h"

// Fills slots of the effect list with puffs and draws them as textured squares. SpawnSmoke sets
// velocity, spin, gravity and expiry once; after that the motion pass moves the puff and frees it,
// while DrawSmoke, reached through on_draw, changes its alpha and scale. The texture cache in this
// record is shared by all puffs.
SmokeKind g_smoke = kSmokeAtLoad;

static constexpr const char* kSmokePath = "c:/Glimmerax/gfx/smoke0.tga";
static constexpr std::uint32_t kPuffFlags = kEdictSpawned | kEdictVisible | kEdictBallistic | kEdictFaceCamera;
// The largest draw, 32767, rounds to exactly 1.0, so both ends of the range can occur.
static constexpr float kRandomScale = std::bit_cast<float>(0x38000100u);  // 1/32767 as single precision
static constexpr float kSpinRate = -5.0f;
static constexpr float kFullTurn = 360.0f;
// BallisticStep subtracts gravity from the y velocity, so a negative value speeds the puff upwards
// by 0.015 a step.
static constexpr float kGravity = -0.015f;
static constexpr float kStartScale = 0.18f;
static constexpr float kGrowth = 0.04f;  // of the scale, per drawn frame
static constexpr std::uint32_t kLifetimeMs = 1000;
static constexpr float kAlphaPerMs = 0.001f;
static constexpr float kHalfSide = 5.0f;
static constexpr int kSmokeAlphaMode = 0;

// A fraction 0..1 from the next draw of the generator.
static float RandomFraction() { return static_cast<float>(Random() & kRandomMax) * kRandomScale; }

static constexpr KindTexture kSmokeTexture = {
    kSmokePath, kSmokeAlphaMode, GL_CLAMP, "TGA LOAD: Marble '%s' could not be loaded.\n", nullptr};

Edict* SpawnSmoke(const float position[3], float speed, const float colour[3], float alpha) {
  Edict* e = AllocEffect();
  if (!e) return nullptr;
  e->texture = TextureForKind(kSmokeTexture, g_smoke.texture_cache, e->skin);
  e->flags = kPuffFlags;
  VectorCopy(position, e->origin);
  e->velocity[0] = speed;
  e->velocity[1] = speed;
  e->velocity[2] = 0.0f;
  const float u1 = RandomFraction();
  e->spin[2] = kSpinRate * (1.0f - u1);
  const float u2 = RandomFraction();
  e->angles[2] = kFullTurn * u2;
  VectorCopy(colour, e->color);
  e->color[3] = alpha;
  e->gravity = kGravity;
  e->scale = kStartScale;
  // The motion pass does not steer effects, so speed is free to carry the growth that DrawSmoke
  // adds to the scale.
  e->speed = kGrowth;
  e->free_at = WorldTimeIn(kLifetimeMs);
  e->on_draw = DrawSmoke;
  return e;
}

void DrawSmoke(Edict* self) {
  const int texture = static_cast<int>(self->texture);
  if (texture != g_persistent.last_bound_texture) {
    glBindTexture(GL_TEXTURE_2D, self->texture);
    g_persistent.last_bound_texture = texture;
  }
  // With 250 ms left the alpha is 0.25. The fade follows the world clock, but the growth below
  // follows the number of draws.
  self->color[3] = static_cast<float>(self->free_at - g_level.world_time) * kAlphaPerMs;
  self->scale += self->speed;
  glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-kHalfSide, -kHalfSide, 0.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(kHalfSide, -kHalfSide, 0.0f);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-kHalfSide, kHalfSide, 0.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(kHalfSide, kHalfSide, 0.0f);
  glEnd();
  // The blend function is global GL state, so ordinary translucency is put back for whatever is
  // drawn next.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
