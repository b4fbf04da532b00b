// The picture frame: a motionless MD2 prop on the back wall, with the camera
// that sweeps in front of it.
#pragma once

#include "entities/md2_family.h"

struct Edict;

// The picture frame's statics; world setup leaves them alone, so the sweep
// goes on where the frame's last stanza left it.
struct PictureFrameKind {
  MD2Kind md2;
  float sweep_yaw;   // degrees
  float sweep_step;  // degrees per view call; its sign flips past a bound
};

constexpr PictureFrameKind kPictureFrameAtLoad = {
    .md2 = {.model_path = "c:/Glimmerax/gfx/Frame/tris.md2",
            .skin_path = "c:/Glimmerax/gfx/Frame/frame0.tga",
            .model_message = "SpawnFrame: Error reading Alias md2 '%s'",
            .texture_cache = {}},
    .sweep_yaw = 180.0f,
    .sweep_step = 0.3f,
};

extern PictureFrameKind g_picture_frame;

// The picture frame on the back wall; none when no edict or no CMD2 slot can
// be had.
Edict* SpawnFrame();
// on_view of the frame: looks down at it from 35 units away, swinging from
// side to side by the sweep step each call.
void FrameSweepView(Edict* self);
