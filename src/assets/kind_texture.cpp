// A texture read and uploaded; the texture of a kind, by cache, skin library
// or a new upload.
#include "assets/kind_texture.h"

#include "assets/md2.h"
#include "assets/tga.h"
#include "shell/display.h"
#include "shell/fatal.h"

int Texture_Load(Skin& record, const char* path, const char* message, int alpha_mode, GLint wrap) {
  delete[] record.pixels;
  delete[] record.upload;
  record = Skin{};
  if (LoadTGA(path, &record.pixels, &record.width, &record.height) != 1) ReportFatalError(message, path);
  return Texture_Upload(&record, alpha_mode, wrap);
}

std::uint32_t TextureForKind(const KindTexture& kind, TextureCache& cache, std::int32_t& skin, CMD2* model) {
  const int cached = CachedTexture(cache);
  if (cached != kNoTexture) return static_cast<std::uint32_t>(cached);
  skin = FindSkin(kind.path);
  if (skin != -1) return static_cast<std::uint32_t>(g_skin_library[skin].skin->gl_name);

  if (kind.before_new) kind.before_new();
  Skin* record = new Skin();
  skin = SpawnSkin(kind.path, record);
  const int name = Texture_Load(*record, kind.path, kind.message, kind.alpha_mode, kind.wrap);
  KeepTexture(cache, name);
  AttachSkin(model, record);
  ApplyDefaultGLState();
  if (skin == -1) FreeSkin(record);  // the full library did not take it; nothing reads it again
  return static_cast<std::uint32_t>(name);
}
