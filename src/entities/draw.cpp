// The world and effect draw passes: each visible edict placed, sized and
// coloured, then drawn by its own on_draw.
#include "entities/draw.h"

#include "entities/edict.h"
#include "platform/gl.h"
#include "shell/camera.h"
#include "shell/level.h"
#include "shell/persistent.h"


static bool Drawable(const Edict& e) { return e.inuse && (e.flags & kEdictVisible) && e.on_draw; }

// Size and colour, then the edict's own drawing in its local coordinates.
static void ScaleColourDraw(Edict* e) {
  glScalef(e->scale, e->scale, e->scale);
  glColor4fv(e->color);
  e->on_draw(e);
}

static void DrawWorldEdict(Edict* e) {
  glPushMatrix();
  glTranslatef(e->origin[0], e->origin[1], e->origin[2]);
  glRotatef(e->angles[1], 0.0f, 1.0f, 0.0f);
  glRotatef(e->angles[0], 1.0f, 0.0f, 0.0f);
  glRotatef(e->angles[2], 0.0f, 0.0f, 1.0f);
  ScaleColourDraw(e);
  glPopMatrix();
}

// In slot order, but the articulated dancer last: she glows over the hall,
// and nothing drawn after her may cover her.
void DrawWorldEdicts() {
  g_persistent.last_bound_texture = -1;
  glDisable(GL_DEPTH_TEST);
  Edict* const over = g_level.kept.ginny;
  for (int i = 0; i < g_edicts.count; ++i) {
    Edict* e = &g_edicts.slots[i];
    if (e != over && Drawable(*e)) DrawWorldEdict(e);
  }
  if (over && Drawable(*over)) DrawWorldEdict(over);
}

void DrawEffectEdicts() {
  g_persistent.last_bound_texture = -1;
  glDepthMask(GL_FALSE);
  glEnable(GL_DEPTH_TEST);
  for (int i = 0; i < g_effects.count; ++i) {
    Edict* e = &g_effects.slots[i];
    if (!Drawable(*e)) continue;
    glPushMatrix();
    glTranslatef(e->origin[0], e->origin[1], e->origin[2]);
    if (e->flags & kEdictFaceCamera) {
      glRotatef(g_level.view_angles[1], 0.0f, 1.0f, 0.0f);
      glRotatef(g_level.view_angles[0], 1.0f, 0.0f, 0.0f);
    } else {
      glRotatef(e->angles[0], 1.0f, 0.0f, 0.0f);
      glRotatef(e->angles[1], 0.0f, 1.0f, 0.0f);
    }
    glRotatef(e->angles[2], 0.0f, 0.0f, 1.0f);
    ScaleColourDraw(e);
    glPopMatrix();
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
}
