// The Snorks: six dancers of one model in five costumes, dancing sequences
// drawn at random; the lone Snork in costume 0 puffs smoke in sequence 0.
#pragma once

#include "entities/md2_family.h"

struct Edict;
struct VisModule;

constexpr int kSnorkCostumes = 5;
// Costume order: Disco first (also every value outside 1 to 4), MrPants last.
constexpr const char* kSnorkCostumePaths[kSnorkCostumes] = {
    "c:/Glimmerax/gfx/Snork/Disco.tga",   "c:/Glimmerax/gfx/Snork/Tuxedo.tga",
    "c:/Glimmerax/gfx/Snork/DukeS.tga",   "c:/Glimmerax/gfx/Snork/Harryit.tga",
    "c:/Glimmerax/gfx/Snork/MrPants.tga",
};

// The Snorks' kind statics. They last as long as the library is loaded; no
// world setup returns them to their values at load. The Snorks keep no
// texture cache (`md2.texture_cache` stays empty): their costumes are found
// through the skin library by the Disco path, which `md2.skin_path` names.
struct SnorkKind {
  MD2Kind md2;
  unsigned current_sequence;  // the last drawn by any Snork's timer, shared by all
  int orbit_angle;            // degrees; advanced by every Snork view call
  // The texture names of the costume records, in costume order, as the first
  // Snork spawn of a run uploaded them.
  int costume_textures[kSnorkCostumes];
};

constexpr SnorkKind kSnorkAtLoad = {
    .md2 = {.model_path = "c:/Glimmerax/gfx/Snork/tris.md2",
            .skin_path = "c:/Glimmerax/gfx/Snork/Disco.tga",
            .model_message = "SpawnSnork: Error reading Alis md2 '%s'",
            .texture_cache = {}},
    .current_sequence = 1,
    .orbit_angle = 0,
    .costume_textures = {kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture},
};

extern SnorkKind g_snork;

// The skin path of a costume; any value other than 1 to 4 wears Disco.
const char* SnorkCostumePath(int costume);

// on_timer: a sequence drawn at random, its frames and its timer; the puffs
// for costume 0 in sequence 0.
void SnorkNextSequence(Edict* self);
// on_frame of the costume-0 Snork in sequence 0: one smoke puff above its
// head per Render call, rising the faster the louder the beat.
void SnorkPuff(Edict* self, VisModule* module);
// on_draw: the costume's texture, the figure, and its shadow in one fixed
// direction of the hall.
void DrawSnork(Edict* self);
// on_view: circles the camera round the Snork, 10 degrees above it.
void SnorkOrbitView(Edict* self);

// A Snork at the kind's spawn origin, facing the back of the hall, its
// costume left for world setup to write. The first spawn of a run loads the
// five costumes. None when no edict or CMD2 slot could be had.
Edict* SpawnSnork();
