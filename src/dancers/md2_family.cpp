// The MD2 spawn procedure and the shared MD2 draws.
#include "dancers/md2_family.h"

#include "assets/md2.h"
#include "assets/skin.h"
#include "assets/tga.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "platform/gl.h"
#include "shell/display.h"
#include "shell/settings.h"

static constexpr int kSkinAlphaMode = 255;
static constexpr float kShadowTurn = 30.0f;

// The model of the path from the CMD2 library, or a new one read and added
// under it. False when the library is full: the edict then has no model.
static bool GiveModel(Edict* e, const MD2Kind& kind) {
  const int found = FindCMD2(kind.model_path);
  if (found != -1) {
    e->model = g_cmd2_library[found].model;
    return true;
  }
  CMD2* model = new CMD2();
  if (SpawnCMD2(kind.model_path, model) == -1) {
    delete model;  // not taken by the library
    return false;
  }
  e->model = model;
  if (e->model->LoadMD2(kind.model_path) != 1) ReportFatalError(kind.model_message, kind.model_path);
  return true;
}

// The kind's skin: its cached name, a record of the skin library, or a new
// record loaded, uploaded and attached to the model.
static void GiveTexture(Edict* e, MD2Kind& kind) {
  const int cached = CachedTexture(kind.texture_cache);
  if (cached != kNoTexture) {
    e->texture = static_cast<std::uint32_t>(cached);
    return;
  }
  e->skin = FindSkin(kind.skin_path);
  if (e->skin != -1) {
    e->texture = static_cast<std::uint32_t>(g_skin_library[e->skin].skin->gl_name);
    return;
  }
  Skin* record = new Skin();
  e->skin = SpawnSkin(kind.skin_path, record);
  if (LoadTGA(kind.skin_path, &record->pixels, &record->width, &record->height) != 1)
    ReportFatalError("TGA LOAD: Skin '%s' could not be loaded.\n", kind.skin_path);
  const int name = Texture_Upload(record, kSkinAlphaMode, GL_CLAMP);
  e->texture = static_cast<std::uint32_t>(name);
  KeepTexture(kind.texture_cache, name);
  AttachSkin(e->model, record);
  ApplyDefaultGLState();
  if (e->skin == -1) FreeSkin(record);  // the full library did not take it; nothing reads it again
}

Edict* SpawnMD2Model(const MD2Kind& kind) {
  Edict* e = AllocEdict();
  if (!e) return nullptr;
  if (!GiveModel(e, kind)) return nullptr;
  return e;
}

Edict* SpawnMD2Figure(MD2Kind& kind) {
  Edict* e = SpawnMD2Model(kind);
  if (!e) return nullptr;
  GiveTexture(e, kind);
  return e;
}

static void BindEdictTexture(const Edict* self) {
  const int texture = static_cast<int>(self->texture);
  if (texture != g_last_bound_texture) {
    glBindTexture(GL_TEXTURE_2D, self->texture);
    g_last_bound_texture = texture;
  }
}

void DrawMD2Edict(Edict* self) {
  BindEdictTexture(self);
  glEnable(GL_DEPTH_TEST);
  DrawCMD2(self);
  glDisable(GL_DEPTH_TEST);
}

void DrawMD2EdictWithShadow(Edict* self) {
  BindEdictTexture(self);
  glEnable(GL_DEPTH_TEST);
  DrawCMD2(self);
  glRotatef(kShadowTurn, 0.0f, 1.0f, 0.0f);
  DrawCMD2Shadow(self);
  glDisable(GL_DEPTH_TEST);
}
