// Ginny: the articulated dancer. Her pieces sway by the random walk of the
// articulated drawing; the beat brings her nearer and bends one joint.
#include "dancers/ginny.h"

#include "assets/kvx.h"
#include "entities/kvx_draw.h"
#include "entities/edict.h"
#include "entities/vecmath.h"
#include "platform/gl.h"
#include "shell/fatal.h"
#include "shell/level.h"

static constexpr const char* kGinnyPath = "c:/Glimmerax/gfx/ginny.kvx";
static constexpr float kRestDepth = -100.0f;      // eye-space z at silence
static constexpr float kDepthPerBeat = -20.0f;    // subtracted per unit of beat level
static constexpr float kGlowAlpha = 0.1f;
static constexpr float kJointXPerBeat = 20.0f;    // degrees about x
static constexpr float kJointYPerBeat = -10.0f;   // degrees about y
static constexpr float kStandUp = -90.0f;         // the file's +z up the screen

// The beat joint: child slot 0 of the root, its child slot 0, then slot 2.
static constexpr int kBeatJointPath[] = {0, 0, 2};

static Part* BeatJoint(Part* root) {
  Part* p = root;
  for (int slot : kBeatJointPath) {
    if (!p) return nullptr;
    p = p->children[slot];
  }
  return p;
}

void GinnyBeat(Edict* self, VisModule* module) {
  (void)module;
  const float b = g_level.beat_level;
  self->origin[2] = kRestDepth - b * kDepthPerBeat;
  VectorCopy(g_level.disco_colour, self->color);
  if (Part* joint = BeatJoint(self->root_part)) {
    joint->rotation[kAboutX] = kJointXPerBeat * b;
    joint->rotation[kAboutY] = kJointYPerBeat * b;
  }
}

void DrawGinny(Edict* self) {
  glShadeModel(GL_FLAT);
  glDisable(GL_POLYGON_SMOOTH);
  glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, self->origin[2]);
  glRotatef(kStandUp, 1.0f, 0.0f, 0.0f);
  glDisable(GL_TEXTURE_2D);
  DrawPart(self, self->root_part);
  glEnable(GL_TEXTURE_2D);
  glPopMatrix();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_POLYGON_SMOOTH);
}

Edict* SpawnGinny() {
  Edict* e = AllocEdict();
  if (!e) return nullptr;
  if (LoadKVX(kGinnyPath, e) != 1) {
    ReportFatalError("SpawnGinny: Cannot load file %s!", kGinnyPath);
    return e;
  }
  e->flags = kEdictSpawned;
  e->origin[2] = kRestDepth;
  e->color[3] = kGlowAlpha;
  e->on_frame = GinnyBeat;
  e->on_draw = DrawGinny;
  return e;
}
