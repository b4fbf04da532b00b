// The Ninja: a lone dancer in the corner opposite BobaFett, whose view opens
// the show.
#pragma once

#include "entities/md2_family.h"

struct Edict;

// The Ninja's kind statics. They last as long as the library is loaded; no
// world setup returns them to their values at load.
struct NinjaKind {
  MD2Kind md2;
  // The camera's swing below him, kept between stanzas; degrees.
  float camera_yaw;
  float camera_yaw_step;  // its sign flips past the bounds
};

constexpr NinjaKind kNinjaAtLoad = {
    .md2 = {.model_path = "c:/Glimmerax/gfx/ninja.md2",
            .skin_path = "c:/Glimmerax/gfx/ninja1.tga",
            .model_message = "SpawnNinja: Error reading Alias md2 '%s'",
            .texture_cache = {}},
    .camera_yaw = 135.0f,
    .camera_yaw_step = 0.3f,
};

extern NinjaKind g_ninja;

// on_timer: starts the dance loop again from its first frame and sets the
// next restart 10 to a little over 14 seconds ahead.
void NinjaRestart(Edict* self);
// on_view: swings the camera from side to side, 25 units away and 30 degrees
// below him, looking up at him.
void NinjaView(Edict* self);

// The Ninja in his corner, dancing one long loop; he takes the view until
// the first stanza. None when no edict or CMD2 slot could be had.
Edict* SpawnNinja();
