// Zumlin: the dancer with an entrance, carried up through the floor's
// opening on the centre lift, then walking a triangle of the hall.
#pragma once

#include "entities/md2_family.h"

struct Edict;
struct VisModule;

// Zumlin's kind statics. They last as long as the library is loaded; no
// world setup returns them to their values at load.
struct ZumlinKind {
  MD2Kind md2;
  // The two circling cameras, each raised by 1 per call and kept between
  // stanzas; degrees.
  float walk_view_angle;
  float rise_view_angle;
};

constexpr ZumlinKind kZumlinAtLoad = {
    .md2 = {.model_path = "c:/Glimmerax/gfx/zumlin.md2",
            .skin_path = "c:/Glimmerax/gfx/zumlin0.tga",
            .model_message = "SpawnZumlin: Error reading Alias md2 '%s'",
            .texture_cache = {}},
    .walk_view_angle = 0.0f,
    .rise_view_angle = 0.0f,
};

extern ZumlinKind g_zumlin;

// on_frame: the colour shifts from blue to red as the beat rises.
void ZumlinTint(Edict* self, VisModule* module);
// First on_timer, run by the director: Zumlin and the kept centre lift start
// rising, Zumlin turning and dancing.
void ZumlinRise(Edict* self);
// on_draw while rising: lands at height 7 (stopping the lift), throws rings
// of smoke now and then, and draws the figure without its shadow.
void ZumlinRisingDraw(Edict* self);
// on_view while rising and standing: circles the landing point from 30
// units, 30 degrees above it.
void ZumlinRiseView(Edict* self);
// on_timer after the landing and after every rest: walks to the goal.
void ZumlinWalk(Edict* self);
// on_arrive: the next corner of the triangle, and a dance until the timer.
void ZumlinNextGoal(Edict* self);
// on_view from the first walk on: circles Zumlin from 10 units, 25 degrees
// below it.
void ZumlinWalkView(Edict* self);

// Zumlin under the floor's opening, on the lift, neither drawn nor timed
// until the director starts it. None when no edict or CMD2 slot could be had.
Edict* SpawnZumlin();
