// Smoke puffs: short-lived camera-facing sprites in the effect list that
// rise, grow, turn and fade within a second.
#pragma once

#include "assets/skin.h"

struct Edict;

// The smoke kind's statics; world setup leaves them alone.
struct SmokeKind {
  TextureCache texture_cache;  // the smoke image, once the first puff has made it
};
constexpr SmokeKind kSmokeAtLoad = {};
extern SmokeKind g_smoke;

// One puff at the position, moving by (speed, speed, 0) per motion step, in
// the colour and alpha given, living 1000 ms. None when the effect list is
// full.
Edict* SpawnSmoke(const float position[3], float speed, const float colour[3], float alpha);
// on_draw: fades by the time left, grows, and adds its colour to what lies behind.
void DrawSmoke(Edict* self);
