// The drawing of an articulated model's Parts with their bounded random
// walk, and the loading of a file's Parts for an edict.
#include "entities/kvx_draw.h"

#include "assets/kvx.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "platform/gl.h"

namespace {

constexpr float kRandomScale = 1.0f / 32767.0f;
constexpr float kTurnChance = 0.01f;

const Model* MeshOf(const Part* part) {
  if (part->model < 0 || part->model >= g_model_library.count) return nullptr;
  const ModelSlot& slot = g_model_library[part->model];
  return slot.inuse ? slot.model : nullptr;
}

}  // namespace

int LoadKVX(const char* path, Edict* edict) { return ReadKVX(path, edict ? &edict->root_part : nullptr); }

// Draws the Part and its subtree while the budget of Parts to draw lasts.
static void DrawPartWithin(Edict* edict, Part* part, int* budget) {
  if (!part || *budget <= 0) return;
  --*budget;
  glPushMatrix();
  glTranslatef(part->offset[0], part->offset[1], part->offset[2]);
  const Model* model = MeshOf(part);
  if (!model) {
    glPopMatrix();  // no mesh: the subtree is hidden
    return;
  }
  if (part->brother)
    for (int axis = 0; axis < 3; ++axis) part->rotation[axis] = part->brother->rotation[axis];

  for (int axis : {kAboutX, kAboutZ, kAboutY})
    if (static_cast<float>(Random()) * kRandomScale < kTurnChance) part->rotation_step[axis] = -part->rotation_step[axis];

  // A step that leaves the limits is undone and turns back; a bound is within.
  for (int axis = 0; axis < 3; ++axis) {
    part->rotation[axis] += part->rotation_step[axis];
    if (part->rotation[axis] < part->rotation_min[axis] || part->rotation[axis] > part->rotation_max[axis]) {
      part->rotation[axis] -= part->rotation_step[axis];
      part->rotation_step[axis] = -part->rotation_step[axis];
    }
  }

  glRotatef(part->rotation[kAboutZ], 0.0f, 0.0f, 1.0f);
  glRotatef(part->rotation[kAboutY], 0.0f, 1.0f, 0.0f);
  glRotatef(part->rotation[kAboutX], 1.0f, 0.0f, 0.0f);

  glBegin(GL_TRIANGLES);
  for (const ModelTriangle& tri : model->triangles)
    for (const auto& corner : tri.corner) glVertex3fv(corner);
  glEnd();

  for (Part* child : part->children) {
    if (!child) break;
    DrawPartWithin(edict, child, budget);
  }
  glPopMatrix();
}

void DrawPart(Edict* edict, Part* part) {
  // A tree draws each of its Parts once; a subtree shared by several fathers
  // is drawn under each of them until the budget runs out.
  int budget = kMaxDrawnParts;
  DrawPartWithin(edict, part, &budget);
}
