// Textures and the skin library.
#include "assets/skin.h"

#include <cstddef>
#include <cstring>

#include "shell/fatal.h"
#include "shell/level.h"
#include "shell/persistent.h"

// Turns pixels as read into GL textures and shares their records by path. Texture_Upload takes the
// next name from the level's counter and has Texture_Resize build the upload buffer, which
// consumes the pixels as read. Names restart at each world reset, so a cached name is matched
// against the persistent generation before it is used.
Library<SkinSlot, kMaxSkins> g_skin_library;

int UploadSide(int side) {
  // Doubles until the side is covered or the cap is met: 300 gives 512, 1500 gives 1024, and 0
  // gives 1.
  int upload = 1;
  while (upload < side && upload < kMaxUploadSide) upload *= 2;
  return upload;
}

static std::uint8_t MakeAlpha(const std::uint8_t* rgba, int alpha_mode) {
  switch (alpha_mode) {
    case kAlphaFromBrightness:
      return static_cast<std::uint8_t>((rgba[0] + rgba[1] + rgba[2]) / 3);
    case kAlphaCutBlack:
      return (rgba[0] != 0 || rgba[1] != 0 || rgba[2] != 0) ? 255 : 0;
    default:
      // The cast wraps: a stored alpha of 250 with mode 10 makes 260, kept as 4.
      return static_cast<std::uint8_t>(rgba[3] + alpha_mode);
  }
}

void Texture_Resize(Skin* skin, int alpha_mode, int* upload_width, int* upload_height) {
  // Missing pixels or a side of zero or less count as 0, so the copy loop below never touches a
  // null source.
  const int width = (skin->pixels && skin->width > 0) ? skin->width : 0;
  const int height = (skin->pixels && skin->height > 0) ? skin->height : 0;

  // One spare row and column, as the upload buffer has.
  std::uint8_t* work = new std::uint8_t[static_cast<std::size_t>(height + 1) * (width + 1) * 4]();
  const std::size_t count = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* src = skin->pixels + i * 4;
    std::uint8_t* dst = work + i * 4;
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = MakeAlpha(src, alpha_mode);
  }

  const int out_width = UploadSide(width);
  const int out_height = UploadSide(height);
  delete[] skin->upload;
  skin->upload = new std::uint8_t[static_cast<std::size_t>(out_height + 1) * (out_width + 1) * 4]();
  // gluScaleImage takes the pixel store modes from the current context; with
  // none (the fatal report has released it) it would read them as garbage.
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // When this is skipped, the upload buffer keeps the zeroes it was allocated with.
  if (alignment > 0)
    gluScaleImage(GL_RGBA, width, height, GL_UNSIGNED_BYTE, work, out_width, out_height, GL_UNSIGNED_BYTE,
                  skin->upload);

  *upload_width = out_width;
  *upload_height = out_height;
  delete[] work;
  delete[] skin->pixels;
  // Without the null, FreeSkin would delete the buffer again. A second resize of the same record
  // therefore sees an empty picture.
  skin->pixels = nullptr;
}

int Texture_Upload(Skin* skin, int alpha_mode, GLint wrap) {
  const int name = g_level.texture_name_counter++;
  // The bind must come first, since the parameters and image below go to the bound texture.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
  int width = 0;
  int height = 0;
  Texture_Resize(skin, alpha_mode, &width, &height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, skin->upload);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // GL's default minifying filter needs mipmaps; with only level 0 given, the texture would be
  // incomplete.
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_DONT_CARE);
  skin->gl_name = name;
  return name;
}

int SpawnSkin(const char* path, Skin* skin) {
  const int index = g_skin_library.Add(path);
  if (index == -1) {
    ReportFatalError("Maximum number of skins [%i] reached. Engine resources are low. Shutting down.\n", kMaxSkins);
    return -1;
  }
  g_skin_library[index].skin = skin;
  return index;
}

int FindSkin(const char* path) { return g_skin_library.Find(path); }

void ResetSkinLibrary() {
  g_skin_library.Reset([](SkinSlot& slot) { FreeSkin(slot.skin); });
}

void FreeSkin(Skin* skin) {
  if (!skin) return;
  delete[] skin->pixels;
  delete[] skin->upload;
  delete skin;
}

void ResetTextureNameCounter() {
  g_level.texture_name_counter = 0;
  // Caches filled earlier hold numbers that will soon be given out again; the new generation makes
  // CachedTexture refuse them.
  ++g_persistent.texture_generation;
}

int CachedTexture(const TextureCache& cache) {
  return cache.generation == g_persistent.texture_generation ? cache.name : kNoTexture;
}

void KeepTexture(TextureCache& cache, int name) {
  cache.name = name;
  cache.generation = g_persistent.texture_generation;
}
