// BobaFett: the first dancer of the MD2 family, on the speaker in his corner.
#pragma once

#include "entities/md2_family.h"

struct Edict;
struct VisModule;

// BobaFett's kind statics. They last as long as the library is loaded; no
// world setup returns them to their values at load (the texture cache of
// `md2` names a texture of its own run only).
struct BobaFettKind {
  MD2Kind md2;
  unsigned current_sequence;   // advanced before use
  float camera_distance;       // of the orbit camera from BobaFett's origin
  float camera_distance_step;  // its sign flips at the bounds
  int beat_state;              // 1: waiting for a beat; -1: dancing on the beat
  int rock_direction;          // +1 or -1
  // The orbit camera, kept across calls and stanzas; degrees.
  bool orbit_started;          // yaw and yaw step are taken on the first call
  float camera_yaw;
  float yaw_step;
  float camera_pitch;
  float pitch_step;
};

constexpr BobaFettKind kBobaFettAtLoad = {
    .md2 = {.model_path = "c:/Glimmerax/gfx/BobaFett/tris.md2",
            .skin_path = "c:/Glimmerax/gfx/BobaFett/ESB_Fett.tga",
            .model_message = "SpawnBobaFett: Error reading Alias md2 '%s'",
            .texture_cache = {}},
    .current_sequence = 3,  // so that the first sequence played is 0
    .camera_distance = 16.0f,
    .camera_distance_step = 0.1f,
    .beat_state = 1,
    .rock_direction = 1,
    .orbit_started = false,
    .camera_yaw = 0.0f,
    .yaw_step = 0.0f,
    .camera_pitch = 0.0f,
    .pitch_step = 0.0f,
};

extern BobaFettKind g_bobafett;

// on_timer: the next dance sequence of the cycle, and its timer.
void BobaFettNextSequence(Edict* self);
// on_frame of sequences 0, 1 and 3: short move on a beat, full move while it lasts.
void BobaFettBeatStep(Edict* self, VisModule* module);
// on_frame of sequence 2: sways between its bounds on the beat.
void BobaFettRock(Edict* self, VisModule* module);
// on_view: flies the camera round a rectangle of yaw and pitch in front of
// him, at a breathing distance.
void BobaFettOrbitView(Edict* self);

// The edict in his corner, facing the middle of the hall; none when no edict
// or CMD2 slot could be had.
Edict* SpawnBobaFett();
