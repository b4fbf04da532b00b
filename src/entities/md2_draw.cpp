// The drawing of an edict's MD2 model: key-frame blending, the frame
// advance, the figure skip and the flat shadow.
#include "entities/md2_draw.h"

#include <algorithm>
#include <cmath>

#include "assets/md2.h"
#include "entities/edict.h"
#include "platform/gl.h"
#include "shell/level.h"

namespace {

constexpr float kShadowPlaneY = -23.0f;
constexpr float kShadowShift = 24.0f;
constexpr float kShadowAlpha = 0.3f;

// The key frame a frame number shows: the nearest one the model has.
std::size_t FrameIndex(const CMD2& model, std::int32_t frame) {
  if (frame < 0) frame = 0;
  if (frame >= model.num_frames) frame = model.num_frames - 1;
  return static_cast<std::size_t>(frame);
}

const float* FrameVerts(const CMD2& model, std::int32_t frame) { return model.frames[FrameIndex(model, frame)].verts; }

// The distance of the near clipping plane of a perspective projection, or
// 0 for any other: for glFrustum, m[10] = -(f + n) / (f - n), m[14] =
// -2 f n / (f - n), so n = m[14] / (m[10] - 1).
double NearPlane() {
  GLfloat m[16];
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  if (m[11] != -1.0f || m[10] == 1.0f) return 0.0;
  return m[14] / (m[10] - 1.0f);
}

// Whether the eye stands strictly inside the box that both blended key
// frames fill, with `grown` that box grown on every side by the near
// plane's distance (in world units, so by that over the scale in the
// model's). The model-view
// matrix M (view, placement, scale) takes the model's point p to the eye's
// origin when A p + t = 0, A its 3 x 3 part and t its translation; p = -A^-1 t
// by the adjugate. Two matrix reads, nothing allocated.
bool EyeInside(const CMD2& model, std::int32_t frame, std::int32_t next, bool grown) {
  if (model.bounds.size() != model.frames.size()) return false;
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  if (det == 0.0) return false;  // scaled to nothing: nothing shows anyway
  // The margin in the model's units: the placement's scale is uniform.
  const double margin = grown ? NearPlane() / std::cbrt(std::fabs(det)) : 0.0;
  const double t0 = -m[12], t1 = -m[13], t2 = -m[14];
  const double p[3] = {((e * i - f * h) * t0 + (c * h - b * i) * t1 + (b * f - c * e) * t2) / det,
                       ((f * g - d * i) * t0 + (a * i - c * g) * t1 + (c * d - a * f) * t2) / det,
                       ((d * h - e * g) * t0 + (b * g - a * h) * t1 + (a * e - b * d) * t2) / det};
  const MD2Bounds& u = model.bounds[FrameIndex(model, frame)];
  const MD2Bounds& v = model.bounds[FrameIndex(model, next)];
  for (int k = 0; k < 3; ++k) {
    const double lo = std::min(u.lo[k], v.lo[k]), hi = std::max(u.hi[k], v.hi[k]);
    if (!(lo - margin < p[k] && p[k] < hi + margin)) return false;
  }
  return true;
}

// out = k * a + w * b, float by float. Four at a time where it can, so that
// the compiler may use vector operations (each lane rounds as the scalar
// operation does).
void BlendFrames(const float* __restrict a, const float* __restrict b, float k, float w, std::size_t floats,
                 float* __restrict out) {
  std::size_t i = 0;
  for (; i + 4 <= floats; i += 4) {
    out[i] = k * a[i] + w * b[i];
    out[i + 1] = k * a[i + 1] + w * b[i + 1];
    out[i + 2] = k * a[i + 2] + w * b[i + 2];
    out[i + 3] = k * a[i + 3] + w * b[i + 3];
  }
  for (; i < floats; ++i) out[i] = k * a[i] + w * b[i];
}

void AdvanceFrames(Edict* e) {
  e->frame = e->next_frame;
  e->next_frame = e->frame + 1;
  if (e->next_frame > e->end_frame) e->next_frame = e->loop_frame >= 0 ? e->loop_frame : e->end_frame;
  if (e->frame > e->end_frame) {
    // The sequence was shortened under the current frame.
    if (e->loop_frame >= 0) {
      e->frame = e->loop_frame;
      e->next_frame = e->loop_frame + 1;
    } else {
      e->frame = e->next_frame = e->end_frame;
    }
  }
}

}  // namespace

void DrawCMD2(Edict* edict) {
  if (edict->skin == -1 || !edict->model) return;
  float w = g_level.animation_phase;
  if (w >= 1.0f) {
    AdvanceFrames(edict);
    w = 0.0f;  // Render resets the phase itself after the frame
  }
  const CMD2& model = *edict->model;
  if (model.num_frames <= 0) return;
  // Nearer than the near plane to a figure's box, the plane would slice the
  // figure: any figure but the one the camera follows is left out there. The
  // camera's own figure, watched from a chosen distance, only from inside.
  if (EyeInside(model, edict->frame, edict->next_frame, edict != g_level.camera_edict)) return;
  const float* a = FrameVerts(model, edict->frame);
  const float* b = FrameVerts(model, edict->next_frame);
  const float k = 1.0f - w;

  // Each vertex blended once, component by component; the corners then
  // name the blended vertices.
  float* blend = model.blended.get();
  BlendFrames(a, b, k, w, 3 * static_cast<std::size_t>(model.num_verts), blend);

  glBegin(GL_TRIANGLES);
  for (const MD2Triangle& tri : model.triangles) {
    const float* v0 = blend + 3 * tri.vertex[0];
    const float* v1 = blend + 3 * tri.vertex[1];
    const float* v2 = blend + 3 * tri.vertex[2];
    glTexCoord2f(tri.st[0], tri.st[1]);
    glVertex3f(v0[0], v0[1], v0[2]);
    glTexCoord2f(tri.st[2], tri.st[3]);
    glVertex3f(v1[0], v1[1], v1[2]);
    glTexCoord2f(tri.st[4], tri.st[5]);
    glVertex3f(v2[0], v2[1], v2[2]);
  }
  glEnd();
}

void DrawCMD2Shadow(Edict* edict) {
  if (edict->skin == -1 || !edict->model) return;
  const CMD2& model = *edict->model;
  if (model.num_frames <= 0) return;
  const float* verts = FrameVerts(model, edict->frame);

  glDisable(GL_TEXTURE_2D);
  glColor4f(0.0f, 0.0f, 0.0f, kShadowAlpha);
  glBegin(GL_TRIANGLES);
  for (const MD2Triangle& tri : model.triangles) {
    const float* v0 = verts + 3 * tri.vertex[0];
    const float* v1 = verts + 3 * tri.vertex[1];
    const float* v2 = verts + 3 * tri.vertex[2];
    glVertex3f(v0[0], kShadowPlaneY, v0[1] + v0[2] + kShadowShift);
    glVertex3f(v1[0], kShadowPlaneY, v1[1] + v1[2] + kShadowShift);
    glVertex3f(v2[0], kShadowPlaneY, v2[1] + v2[2] + kShadowShift);
  }
  glEnd();
  glEnable(GL_TEXTURE_2D);
}
