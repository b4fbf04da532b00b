// Textures and the skin library: the skin record, the texture name counter,
// the resize and upload sequence, and the library that shares textures by path.
#pragma once

#include <cstdint>
#include <string>

#include "assets/library.h"
#include "platform/gl.h"

// One texture. Callers create it zero-filled and hand its pixels, width and
// height to LoadTGA.
struct Skin {
  std::int32_t gl_name;   // texture name given by Texture_Upload
  std::int32_t height;    // as read, not the uploaded height
  std::int32_t width;     // as read, not the uploaded width
  std::uint8_t* pixels;   // RGBA as read (new[]); freed by Texture_Resize
  std::uint8_t* upload;   // power-of-two RGBA given to GL (new[]); lives with the record
};

// Alpha modes of Texture_Resize: 0 or more adds the value to the alpha as
// read (modulo 256); these two make alpha from the colour.
enum AlphaMode : int {
  kAlphaFromBrightness = -1,  // (red + green + blue) / 3: dark is transparent
  kAlphaCutBlack = -2,        // 0 for pure black, else 255
};

constexpr int kMaxSkins = 256;
constexpr int kMaxUploadSide = 1024;

// A texture cache that names no texture of this context.
constexpr int kNoTexture = -1;

// A texture name a kind keeps between its spawns. A name means something only
// in the generation of names it was made in, so the cache keeps that too.
struct TextureCache {
  int name = kNoTexture;
  std::uint32_t generation = 0;
};

// The cached name, or kNoTexture when none was kept in this generation.
int CachedTexture(const TextureCache& cache);
// Keeps the name as one of this generation.
void KeepTexture(TextureCache& cache, int name);

struct SkinSlot {
  bool inuse;
  std::string name;  // owned copy of the path
  Skin* skin;        // owned by the library
};

extern Library<SkinSlot, kMaxSkins> g_skin_library;

// The power-of-two side a picture side is uploaded at, capped at 1024.
int UploadSide(int side);

// Makes the record's upload pixels: alpha by the mode, scaled by
// gluScaleImage to power-of-two sides, which it returns; frees the pixels as
// read. An empty record gives a 1 x 1 upload of zeroes.
void Texture_Resize(Skin* skin, int alpha_mode, int* upload_width, int* upload_height);

// Names, binds, resizes and uploads the record (wrap GL_REPEAT or GL_CLAMP),
// linear filters, no mipmaps. Returns the name, also stored in gl_name.
int Texture_Upload(Skin* skin, int alpha_mode, GLint wrap);

// Adds path and record to the first empty slot; the library owns the record
// from then on. Returns the index, or -1 (after the report) when full.
int SpawnSkin(const char* path, Skin* skin);
// Index of the first slot whose path equals this one ignoring ASCII case, or -1.
int FindSkin(const char* path);

// World reset: empty the library, freeing what it owns.
void ResetSkinLibrary();
// Frees a skin record with its pixel buffers.
void FreeSkin(Skin* skin);
// World reset: start the texture names from 0 again, in a new generation, so
// that every texture cache names nothing until it is filled anew.
void ResetTextureNameCounter();
