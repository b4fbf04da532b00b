// The chairs: motionless MD2 props around the table.
#pragma once

#include "entities/md2_family.h"

struct Edict;

// The chair kind's statics; world setup leaves them alone.
struct ChairKind {
  MD2Kind md2;
};

constexpr ChairKind kChairAtLoad = {
    .md2 = {.model_path = "c:/Glimmerax/gfx/Chair/tris.md2",
            .skin_path = "c:/Glimmerax/gfx/Chair/chair0.tga",
            .model_message = "SpawnChair: Error reading Alias md2 '%s'",
            .texture_cache = {}},
};

extern ChairKind g_chair;

// A chair at the origin for world setup to place; none when no edict or no
// CMD2 slot can be had.
Edict* SpawnChair();
