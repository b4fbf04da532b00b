// The MD2 spawn procedure that every MD2 figure shares, driven by its kind's
// data, and the two draws the kinds take as their on_draw.
#pragma once

#include "assets/skin.h"

struct Edict;

// What an MD2 kind hands the spawn procedure. The cache outlives a run, but
// names the kind's skin only in the run that uploaded it (texture names start
// from 0 in each new GL context).
struct MD2Kind {
  const char* model_path;
  const char* skin_path;
  const char* model_message;   // formatted with the model path when it cannot be read
  TextureCache texture_cache;  // GL name of the kind's skin, once uploaded
};

// One dance sequence of a kind: the key frame where it starts, the one where
// its short move ends, and the last one of its full move.
struct DanceSequence {
  int first;
  int hit;
  int last;
};

// Allocates an edict and gives it the kind's model, shared by path (read
// and added under it the first time). None when no edict or no CMD2 slot can
// be had. For a kind that finds its textures its own way.
Edict* SpawnMD2Model(const MD2Kind& kind);

// A dancer's level of the beat above which it dances its moves.
constexpr float kOnTheBeat = 0.5f;

// One beat step of a dance sequence, for the kinds that dance on the beat:
// on a beat the short move (first to hit frame) starts once, then the full
// move loops while the beat lasts; when it ends, the move plays out to its
// last frame and holds. The beat state (1 waiting, -1 dancing) is the kind's.
void DanceOnTheBeat(Edict* self, const DanceSequence& sequence, int& beat_state);

// Allocates an edict and gives it the kind's model (shared by path) and
// texture (through the cache or the skin library, else loaded and uploaded).
// A cache of an earlier run counts as empty.
// Returns the edict for the kind to fill, or none when no edict or no CMD2
// slot can be had.
Edict* SpawnMD2Figure(MD2Kind& kind);

// Binds the edict's texture unless it is the last bound, and draws its model
// with the depth test on.
void DrawMD2Edict(Edict* self);
// The same, with the flat shadow turned 30 degrees from the figure's facing.
void DrawMD2EdictWithShadow(Edict* self);
