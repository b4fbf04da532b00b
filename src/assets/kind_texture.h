// A texture read from its Targa and uploaded; the texture of a kind: kept in
// the kind's cache, shared through the skin library by path, or read,
// uploaded and added to the library the first time.
#pragma once

#include <cstdint>

#include "assets/skin.h"
#include "platform/gl.h"

struct CMD2;

// The report of a skin image that cannot be read.
constexpr const char* kMissingSkinMessage = "TGA LOAD: Skin '%s' could not be loaded.\n";

// What a kind's texture is made from, and how.
struct KindTexture {
  const char* path;
  int alpha_mode;              // of Texture_Resize
  GLint wrap;                  // GL_CLAMP or GL_REPEAT
  const char* message;         // reported, formatted with the path, when the image cannot be read
  void (*before_new)();        // none, or what the kind uploads before a new record of its own
};

// Reads the Targa at `path` into `record`, emptied first (a record of an
// earlier run is read again), reports `message` with the path through the
// fatal error report when it cannot be read, and uploads it; returns the GL
// name. The upload of an empty record still makes a (useless) texture.
int Texture_Load(Skin& record, const char* path, const char* message, int alpha_mode, GLint wrap);

// The GL name of the kind's texture: the name its cache keeps in this
// generation, else that of the skin library's record of the path (its slot
// written to `skin`), else a new record read, uploaded, kept in the cache and
// added to the library (its slot, or -1 when the library is full, written to
// `skin`). A new record's size fits `model`'s texture coordinates (none for a
// piece without one); the default GL state is put back after the upload.
std::uint32_t TextureForKind(const KindTexture& kind, TextureCache& cache, std::int32_t& skin, CMD2* model = nullptr);
