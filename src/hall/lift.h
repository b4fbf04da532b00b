// The centre lift: the platform under the floor's opening that carries
// Zumlin up into the hall.
#pragma once

#include "assets/skin.h"

struct Edict;

// The lift kind's statics; world setup leaves them alone.
struct LiftKind {
  TextureCache texture_cache;  // the lift image
};

constexpr LiftKind kLiftAtLoad = {.texture_cache = {}};

extern LiftKind g_lift;

// The lift resting 24 units under the opening; it moves only by its velocity,
// which Zumlin's act sets. None when the edict list is full.
Edict* SpawnLift();
// on_draw: the platform's tile picture under a faint chrome sheen that
// slides with the camera's place.
void DrawLift(Edict* self);
