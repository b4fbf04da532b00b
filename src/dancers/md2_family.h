// The MD2 spawn procedure that every MD2 figure shares, driven by its kind's
// data, and the two draws the kinds take as their on_draw.
#pragma once

struct Edict;

// A texture cache that names no texture of this context.
constexpr int kNoTexture = -1;

// What an MD2 kind hands the spawn procedure. The cache outlives a run; world
// setup returns it to kNoTexture, as texture names start from 0 in each new
// GL context.
struct MD2Kind {
  const char* model_path;
  const char* skin_path;
  const char* model_message;  // formatted with the model path when it cannot be read
  int texture_cache;          // GL name of the kind's skin; kNoTexture until uploaded
};

// Allocates an edict and gives it the kind's model (shared by path) and
// texture (through the cache or the skin library, else loaded and uploaded).
// Returns the edict for the kind to fill, or none when no edict or no CMD2
// slot can be had.
Edict* SpawnMD2Figure(MD2Kind& kind);

// Binds the edict's texture unless it is the last bound, and draws its model
// with the depth test on.
void DrawMD2Edict(Edict* self);
// The same, with the flat shadow turned 30 degrees from the figure's facing.
void DrawMD2EdictWithShadow(Edict* self);
