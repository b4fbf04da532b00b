// Textures and the skin library.
#include "assets/skin.h"

#include <cstddef>
#include <cstring>

#include "assets/names.h"
#include "shell/settings.h"

std::int32_t g_texture_name_counter = 0;
SkinSlot g_skin_library[kMaxSkins];
int g_skin_count = 0;

int UploadSide(int side) {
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
      return static_cast<std::uint8_t>(rgba[3] + alpha_mode);
  }
}

void Texture_Resize(Skin* skin, int alpha_mode, int* upload_width, int* upload_height) {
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
  if (alignment > 0)
    gluScaleImage(GL_RGBA, width, height, GL_UNSIGNED_BYTE, work, out_width, out_height, GL_UNSIGNED_BYTE,
                  skin->upload);

  *upload_width = out_width;
  *upload_height = out_height;
  delete[] work;
  delete[] skin->pixels;
  skin->pixels = nullptr;
}

int Texture_Upload(Skin* skin, int alpha_mode, GLint wrap) {
  const int name = g_texture_name_counter++;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
  int width = 0;
  int height = 0;
  Texture_Resize(skin, alpha_mode, &width, &height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, skin->upload);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_DONT_CARE);
  skin->gl_name = name;
  return name;
}

int SpawnSkin(const char* path, Skin* skin) {
  int index = 0;
  while (index < kMaxSkins && g_skin_library[index].used) ++index;
  if (index == kMaxSkins) {
    ReportFatalError("Maximum number of skins [%i] reached. Engine resources are low. Shutting down.\n", kMaxSkins);
    return -1;
  }
  SkinSlot& slot = g_skin_library[index];
  slot.used = true;
  slot.path = path ? path : "";
  slot.skin = skin;
  if (index >= g_skin_count) g_skin_count = index + 1;
  return index;
}

int FindSkin(const char* path) {
  if (!path) return -1;
  for (int i = 0; i < g_skin_count; ++i)
    if (g_skin_library[i].used && SameNameIgnoringCase(g_skin_library[i].path.c_str(), path)) return i;
  return -1;
}

void ResetSkinLibrary() {
  // Slots from the count up have never been used since the last reset.
  for (int i = 0; i < g_skin_count; ++i) {
    SkinSlot& slot = g_skin_library[i];
    FreeSkin(slot.skin);
    slot = SkinSlot{};
  }
  g_skin_count = 0;
}

void FreeSkin(Skin* skin) {
  if (!skin) return;
  delete[] skin->pixels;
  delete[] skin->upload;
  delete skin;
}

void ResetTextureNameCounter() { g_texture_name_counter = 0; }
