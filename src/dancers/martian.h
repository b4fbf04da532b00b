// The Martian: walks a circuit in the middle and right of the hall, glows
// with the beat and, in one of its moves, breathes out smoke.
#pragma once

#include "entities/md2_family.h"

struct Edict;
struct VisModule;

// The Martian's kind statics. They last as long as the library is loaded;
// neither world setup nor a spawn touches them.
struct MartianKind {
  MD2Kind md2;
  float orbit_yaw;  // of the orbit camera, degrees; only grows
};

constexpr MartianKind kMartianAtLoad = {
    .md2 = {.model_path = "c:/Glimmerax/gfx/martian.md2",
            .skin_path = "c:/Glimmerax/gfx/martian0.tga",
            .model_message = "SpawnMartian: Error reading Alias md2 '%s'",
            .texture_cache = {}},
    .orbit_yaw = 180.0f,
};

extern MartianKind g_martian;

// on_frame: a grey of beat level + 0.3.
void MartianGlow(Edict* self, VisModule* module);
// on_frame of the smoking move: the glow, and one puff in the disco colour
// shot forward as hard as the beat.
void MartianPuff(Edict* self, VisModule* module);
// on_timer: the run cycle, seeking the goal of the next stop.
void MartianSetOff(Edict* self);
// on_arrive: the next point of the circuit and one of six moves drawn at
// random, for five seconds.
void MartianNextWaypoint(Edict* self);
// on_view: circles it 25 units away and 30 degrees above, 0.3 degrees a call.
void MartianOrbitView(Edict* self);

// The edict in the middle of the hall, dancing; none when no edict or CMD2
// slot could be had.
Edict* SpawnMartian();
