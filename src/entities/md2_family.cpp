// The MD2 spawn procedure and the shared MD2 draws.
#include "entities/md2_family.h"

#include "assets/kind_texture.h"
#include "assets/md2.h"
#include "entities/md2_draw.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "platform/gl.h"
#include "shell/fatal.h"
#include "shell/level.h"
#include "shell/persistent.h"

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

// The kind's skin, clamped with its alpha as read; a new record is fitted to
// the model's texture coordinates.
static void GiveTexture(Edict* e, MD2Kind& kind) {
  const KindTexture texture = {kind.skin_path, kSkinAlphaMode, GL_CLAMP, kMissingSkinMessage, nullptr};
  e->texture = TextureForKind(texture, kind.texture_cache, e->skin, e->model);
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
  if (texture != g_persistent.last_bound_texture) {
    glBindTexture(GL_TEXTURE_2D, self->texture);
    g_persistent.last_bound_texture = texture;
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

void DanceOnTheBeat(Edict* self, const DanceSequence& sequence, int& beat_state) {
  if (g_level.beat_level > kOnTheBeat) {
    if (beat_state > 0) {
      self->frame = sequence.first;
      self->end_frame = sequence.hit;
      beat_state = -1;
    } else {
      self->end_frame = sequence.last;
      self->loop_frame = sequence.first;
    }
  } else if (beat_state < 0) {
    self->loop_frame = -1;
    self->end_frame = sequence.last;
    beat_state = 1;
  }
}
