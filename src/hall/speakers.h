// Speakers: open-backed boxes in the corners of the hall whose woofers pump
// with the beat level.
#pragma once

#include "assets/skin.h"

struct Edict;
struct VisModule;

// The speaker kind's statics; world setup leaves them alone. Each texture
// name counts only in the run that uploaded it.
struct SpeakerKind {
  TextureCache texture_cache;   // the box image
  TextureCache front_texture;   // the front panel
  TextureCache woofer_texture;  // the woofer disc, pure black transparent
  float woofer_scale;           // of every woofer disc; 0.12 to 0.3 once set
};

constexpr SpeakerKind kSpeakerAtLoad = {
    .texture_cache = {},
    .front_texture = {},
    .woofer_texture = {},
    .woofer_scale = 0.0f,
};

extern SpeakerKind g_speaker;

// A new speaker standing on its origin, front towards local +z; the first
// one of a run makes the three textures. None when the edict list is full.
Edict* SpawnSpeaker();
// Frees the pixel buffers of the front and woofer records.
void ReleaseSpeakerImages();
// on_draw: top, two sides and front with the box textures, then the woofer
// half a unit in front at the shared woofer scale.
void DrawSpeaker(Edict* self);
// on_frame: the woofer scale from the beat level; the arguments are unused.
void UpdateWoofer(Edict* self, VisModule* module);
