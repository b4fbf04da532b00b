// Jupiter: the walker of the cast, running a circuit of three points and
// gesturing at each; he does not hear the music.
#pragma once

#include "entities/md2_family.h"

struct Edict;

// Jupiter's kind statics. They last as long as the library is loaded; every
// spawn turns the follow camera back to 180 degrees.
struct JupiterKind {
  MD2Kind md2;
  float follow_yaw;  // world yaw of the camera direction, degrees; turned only by the circling view
};

constexpr JupiterKind kJupiterAtLoad = {
    .md2 = {.model_path = "c:/Glimmerax/gfx/Jupiter/tris.md2",
            .skin_path = "c:/Glimmerax/gfx/Jupiter/Jupiter0.tga",
            .model_message = "SpawnJupiter: Error reading Alias md2 '%s'",
            .texture_cache = {}},
    .follow_yaw = 180.0f,
};

extern JupiterKind g_jupiter;

// on_timer: the run cycle, seeking the goal of the next stop.
void JupiterSetOff(Edict* self);
// on_arrive: the next point of the circuit and a gesture drawn at random,
// played until the timer sends him on.
void JupiterNextWaypoint(Edict* self);
// on_view: the camera 35 units from him, 30 degrees above, at the follow yaw.
void JupiterFollowView(Edict* self);
// on_view of one leg: the follow camera, circling him at 0.8 degrees a call.
void JupiterCircleView(Edict* self);

// The first edict of the hall, running off towards the back wall; none when
// no edict or CMD2 slot could be had.
Edict* SpawnJupiter();
