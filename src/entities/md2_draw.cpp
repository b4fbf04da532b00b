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

// Where the eye stands to the figure: the rows of projection x model-view,
// which give a model point's clip coordinates, and the model-view itself.
struct View {
  double clip[4][4];  // x, y, z, w: clip = row . (x, y, z, 1)
  double mv[16];      // column-major, as GL keeps it
  bool perspective;   // a frustum: the near plane is where z = -w
};

View ReadView() {
  GLfloat m[16], p[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  View v;
  for (int i = 0; i < 16; ++i) v.mv[i] = m[i];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += double(p[4 * k + r]) * double(m[4 * c + k]);
      v.clip[r][c] = sum;
    }
  v.perspective = p[11] == -1.0f && p[15] == 0.0f;
  return v;
}

double Apply(const double row[4], const float* q) { return row[0] * q[0] + row[1] * q[1] + row[2] * q[2] + row[3]; }

// Above 0 where a point lies nearer to the eye than the near plane (with no
// frustum: behind the eye, z > 0 in eye space).
double Nearer(const View& v, const float* q) {
  if (v.perspective) return -(Apply(v.clip[2], q) + Apply(v.clip[3], q));
  const double row[4] = {v.mv[2], v.mv[6], v.mv[10], v.mv[14]};
  return Apply(row, q);
}

// A triangle corner as the five sides of the room between the eye and the
// near plane: [0] nearer than the plane, [1..4] within the sides of the
// view (w - x, w + x, w - y, w + y); inside where every one is >= 0.
struct Sides {
  double v[5];
};

Sides SidesOf(const View& view, const float* q) {
  const double x = Apply(view.clip[0], q), y = Apply(view.clip[1], q), w = Apply(view.clip[3], q);
  return {{Nearer(view, q), w - x, w + x, w - y, w + y}};
}

// Whether some part of the triangle lies strictly nearer than the near plane
// within the view: there the plane cuts the figure where it is seen. The
// triangle is clipped by the five sides in turn (at most one corner more per
// side).
bool CutByTheNearPlane(const Sides (&corner)[3]) {
  if (corner[0].v[0] <= 0 && corner[1].v[0] <= 0 && corner[2].v[0] <= 0) return false;
  for (int k = 1; k < 5; ++k)
    if (corner[0].v[k] < 0 && corner[1].v[k] < 0 && corner[2].v[k] < 0) return false;
  Sides a[8], b[8];
  int n = 3;
  std::copy(corner, corner + 3, a);
  for (int k = 0; k < 5; ++k) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const Sides& p = a[i];
      const Sides& q = a[(i + 1) % n];
      const bool p_in = p.v[k] >= 0, q_in = q.v[k] >= 0;
      if (p_in) b[m++] = p;
      if (p_in != q_in) {
        const double t = p.v[k] / (p.v[k] - q.v[k]);
        Sides& c = b[m++];
        for (int j = 0; j < 5; ++j) c.v[j] = p.v[j] + t * (q.v[j] - p.v[j]);
      }
    }
    if (m == 0) return false;
    std::copy(b, b + m, a);
    n = m;
  }
  for (int i = 0; i < n; ++i)
    if (a[i].v[0] > 0) return true;
  return false;
}

// The eye's point in the model's space: M takes p to the eye's origin when
// A p + t = 0, A its 3 x 3 part and t its translation; p = -A^-1 t by the
// adjugate. False when A is singular (the figure scaled to nothing).
bool EyeInModel(const double* m, double p[3]) {
  const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  if (det == 0.0) return false;
  const double t0 = -m[12], t1 = -m[13], t2 = -m[14];
  p[0] = ((e * i - f * h) * t0 + (c * h - b * i) * t1 + (b * f - c * e) * t2) / det;
  p[1] = ((f * g - d * i) * t0 + (a * i - c * g) * t1 + (c * d - a * f) * t2) / det;
  p[2] = ((d * h - e * g) * t0 + (b * g - a * h) * t1 + (a * e - b * d) * t2) / det;
  return true;
}

// Whether the eye is inside the drawn figure: strictly inside the box of its
// vertices, and wound about by its triangles (the solid angles they span
// seen from the eye add up to more than half the sphere, which holds for
// figures that are not quite closed).
bool EyeInside(const CMD2& model, const float* verts, const double eye[3]) {
  double lo[3], hi[3];
  for (int k = 0; k < 3; ++k) lo[k] = hi[k] = verts[k];
  for (std::int32_t i = 1; i < model.num_verts; ++i)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], double(verts[3 * i + k]));
      hi[k] = std::max(hi[k], double(verts[3 * i + k]));
    }
  for (int k = 0; k < 3; ++k)
    if (!(lo[k] < eye[k] && eye[k] < hi[k])) return false;
  double solid_angle = 0.0;
  for (const MD2Triangle& tri : model.triangles) {
    double r[3][3], len[3];
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k) r[c][k] = verts[3 * tri.vertex[c] + k] - eye[k];
      len[c] = std::sqrt(r[c][0] * r[c][0] + r[c][1] * r[c][1] + r[c][2] * r[c][2]);
    }
    const auto dot = [&](int u, int v) { return r[u][0] * r[v][0] + r[u][1] * r[v][1] + r[u][2] * r[v][2]; };
    const double triple = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                          r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                          r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    const double under = len[0] * len[1] * len[2] + dot(0, 1) * len[2] + dot(0, 2) * len[1] + dot(1, 2) * len[0];
    solid_angle += 2.0 * std::atan2(triple, under);
  }
  constexpr double kHalfSphere = 2.0 * 3.14159265358979323846;
  return std::fabs(solid_angle) > kHalfSphere;
}

// The box of a key frame, found from its vertices the first time it is asked for.
const MD2Bounds& FrameBounds(CMD2& model, std::size_t frame) {
  MD2Bounds& box = model.bounds[frame];
  if (box.lo[0] > box.hi[0]) {
    const float* v = model.frames[frame].verts;
    for (int k = 0; k < 3; ++k) box.lo[k] = box.hi[k] = v[k];
    for (std::int32_t i = 1; i < model.num_verts; ++i)
      for (int k = 0; k < 3; ++k) {
        box.lo[k] = std::min(box.lo[k], v[3 * i + k]);
        box.hi[k] = std::max(box.hi[k], v[3 * i + k]);
      }
  }
  return box;
}

// Whether the box that both key frames fill (and so every blend of them)
// lies wholly beyond the near plane, wholly behind the eye or wholly beside
// one side of the view: then nothing of the figure is cut where it is seen,
// nor is it around the eye.
bool ClearOfTheEye(CMD2& model, std::size_t a, std::size_t b, const View& view) {
  if (model.bounds.size() != model.frames.size() || model.num_verts <= 0) return false;
  const MD2Bounds& u = FrameBounds(model, a);
  const MD2Bounds& v = FrameBounds(model, b);
  float lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::min(u.lo[k], v.lo[k]);
    hi[k] = std::max(u.hi[k], v.hi[k]);
  }
  bool beyond = true, behind = true;
  int outside_all = 0x1E;
  for (int c = 0; c < 8; ++c) {
    const float q[3] = {c & 1 ? hi[0] : lo[0], c & 2 ? hi[1] : lo[1], c & 4 ? hi[2] : lo[2]};
    beyond = beyond && Nearer(view, q) <= 0.0;
    if (!view.perspective) continue;
    behind = behind && Apply(view.clip[3], q) <= 0.0;
    const Sides sides = SidesOf(view, q);
    int outside = 0;
    for (int k = 1; k < 5; ++k) outside |= sides.v[k] < 0 ? 1 << k : 0;
    outside_all &= outside;
  }
  return beyond || (view.perspective && (behind || outside_all));
}

// Each vertex's sides, for a figure that comes nearer than the near plane
// (a model made in code with more vertices than a file may hold has its
// corners' sides found one by one).
Sides g_sides[kMD2MaxVerts];

// Whether the figure, as blended, is left out: the eye is inside it, or
// (unless it is the camera's own figure, which its camera watches from a
// chosen distance) the near plane would cut it where it is seen. The box of
// its two key frames decides for most figures; then one pass over the
// vertices for a figure that lies wholly beyond the near plane or behind the
// eye, a second for one wholly beside the view; only one that comes nearer
// within the view is looked at triangle by triangle.
bool LeftOut(CMD2& model, const float* verts, std::size_t a, std::size_t b, bool camera_edict) {
  const View view = ReadView();
  if (ClearOfTheEye(model, a, b, view)) return false;
  double nearest = -1.0, ahead = -1.0;  // the largest Nearer, and the largest w: a frustum's depth ahead of the eye
  for (std::int32_t i = 0; i < model.num_verts; ++i) {
    nearest = std::max(nearest, Nearer(view, verts + 3 * i));
    if (view.perspective) ahead = std::max(ahead, Apply(view.clip[3], verts + 3 * i));
  }
  if (nearest <= 0.0) return false;
  if (view.perspective && ahead <= 0.0) return false;  // wholly behind the eye: not seen, not around it
  double eye[3];
  if (!EyeInModel(view.mv, eye)) return false;  // scaled to nothing: nothing to cut or be inside
  const bool stored = model.num_verts <= kMD2MaxVerts;
  if (view.perspective) {
    // Every vertex beyond one side of the view (whose planes meet at the eye):
    // none of the figure is seen, nor can it be around the eye.
    int outside_all = 0x1E;
    for (std::int32_t i = 0; i < model.num_verts; ++i) {
      const Sides sides = SidesOf(view, verts + 3 * i);
      if (stored) g_sides[i] = sides;
      int outside = 0;
      for (int k = 1; k < 5; ++k) outside |= sides.v[k] < 0 ? 1 << k : 0;
      outside_all &= outside;
    }
    if (outside_all) return false;
  }
  if (EyeInside(model, verts, eye)) return true;
  if (camera_edict || !view.perspective) return false;
  for (const MD2Triangle& tri : model.triangles) {
    Sides corner[3];
    for (int c = 0; c < 3; ++c)
      corner[c] = stored ? g_sides[tri.vertex[c]] : SidesOf(view, verts + 3 * tri.vertex[c]);
    if (CutByTheNearPlane(corner)) return true;
  }
  return false;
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
  CMD2& model = *edict->model;
  if (model.num_frames <= 0) return;
  const std::size_t from = FrameIndex(model, edict->frame), to = FrameIndex(model, edict->next_frame);
  const float* a = model.frames[from].verts;
  const float* b = model.frames[to].verts;
  const float k = 1.0f - w;

  // Each vertex blended once, component by component; the corners then
  // name the blended vertices.
  float* blend = model.blended.get();
  BlendFrames(a, b, k, w, 3 * static_cast<std::size_t>(model.num_verts), blend);
  if (LeftOut(model, blend, from, to, edict == g_level.camera_edict)) return;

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
