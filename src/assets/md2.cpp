// MD2 models: reader, library and drawing.
#include "assets/md2.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "assets/file_reader.h"
#include "assets/md2_decode.h"
#include "assets/skin.h"
#include "entities/edict.h"
#include "platform/gl.h"
#include "shell/clock.h"
#include "shell/fatal.h"
#include "shell/level.h"

Library<CMD2Slot, kMaxCMD2s> g_cmd2_library;

namespace {

constexpr float kShadowPlaneY = -23.0f;
constexpr float kShadowShift = 24.0f;
constexpr float kShadowAlpha = 0.3f;

// Byte counts of the file's sections, with everything the header announces
// checked against the file before anything is allocated for it.
struct Layout {
  std::int32_t skins, vertices, texcoords, triangles, frames;
  std::size_t frame_bytes;
};

bool ReadLayout(const std::uint8_t* header, std::size_t file_size, Layout* out) {
  Layout l;
  l.skins = LittleInt32(header + kMD2SkinCountAt);
  l.vertices = LittleInt32(header + kMD2VertexCountAt);
  l.texcoords = LittleInt32(header + kMD2TexCoordCountAt);
  l.triangles = LittleInt32(header + kMD2TriangleCountAt);
  l.frames = LittleInt32(header + kMD2FrameCountAt);
  if (l.skins < 0 || l.skins > kMD2MaxSkins) return false;
  if (l.vertices < 0 || l.vertices > kMD2MaxVerts) return false;
  if (l.texcoords < 0 || l.texcoords > kMD2MaxTexCoords) return false;
  if (l.triangles < 0 || l.frames < 0) return false;
  const std::int64_t frame_bytes = kMD2FrameHeaderBytes + 4 * std::int64_t(l.vertices);
  const std::int64_t needed = kMD2HeaderBytes + std::int64_t(l.skins) * kMD2SkinNameBytes +
                              std::int64_t(l.texcoords) * kMD2TexCoordBytes +
                              std::int64_t(l.triangles) * kMD2TriangleBytes + std::int64_t(l.frames) * frame_bytes;
  if (static_cast<std::uint64_t>(needed) > file_size) return false;
  l.frame_bytes = static_cast<std::size_t>(frame_bytes);
  *out = l;
  return true;
}

bool Load(const FileBytes& file, CMD2& model) {
  if (file.size < static_cast<std::size_t>(kMD2HeaderBytes)) return false;
  const std::uint8_t* at = file.data.get();
  Layout l;
  if (!ReadLayout(at, file.size, &l)) return false;
  at += kMD2HeaderBytes + std::size_t(l.skins) * kMD2SkinNameBytes;  // skin names: not kept
  // Texture coordinates as floats, s and t of each pair.
  float texcoords[2 * kMD2MaxTexCoords];
  for (std::int32_t i = 0; i < 2 * l.texcoords; ++i) texcoords[i] = static_cast<float>(LittleInt16(at + 2 * i));
  at += std::size_t(l.texcoords) * kMD2TexCoordBytes;

  model.num_tris = l.triangles;
  model.triangles.reserve(static_cast<std::size_t>(l.triangles));
  for (std::int32_t t = 0; t < l.triangles; ++t, at += kMD2TriangleBytes) {
    MD2Triangle& tri = model.triangles.emplace_back();
    for (int k = 0; k < 3; ++k) {
      const int vertex = LittleInt16(at + 2 * k);
      const int texcoord = LittleInt16(at + 6 + 2 * k);
      if (vertex < 0 || vertex >= l.vertices || texcoord < 0 || texcoord >= l.texcoords) return false;
      tri.vertex[k] = vertex;
      tri.st[2 * k] = texcoords[2 * texcoord];
      tri.st[2 * k + 1] = texcoords[2 * texcoord + 1];
    }
  }

  model.AllocateFrames(l.frames, l.vertices);
  for (MD2Frame& frame : model.frames) {
    float scale[3];
    float translate[3];
    for (int i = 0; i < 3; ++i) {
      scale[i] = LittleFloat(at + 4 * i);
      translate[i] = LittleFloat(at + 12 + 4 * i);
    }
    DecodeMD2Vertices(at + kMD2FrameHeaderBytes, l.vertices, scale, translate, frame.verts);
    at += l.frame_bytes;
  }
  model.ComputeBounds();
  return true;
}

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

void CMD2::AllocateFrames(std::int32_t frame_count, std::int32_t vertex_count) {
  const std::size_t floats_per_frame = static_cast<std::size_t>(vertex_count) * 3;
  vertex_block.reset(new float[static_cast<std::size_t>(frame_count) * floats_per_frame]);
  blended.reset(new float[floats_per_frame]);
  frames.resize(static_cast<std::size_t>(frame_count));
  for (std::size_t f = 0; f < frames.size(); ++f) frames[f].verts = vertex_block.get() + f * floats_per_frame;
  num_frames = frame_count;
  num_verts = vertex_count;
}

void CMD2::ComputeBounds() {
  bounds.assign(frames.size(), MD2Bounds{{0, 0, 0}, {0, 0, 0}});
  for (std::size_t f = 0; f < frames.size(); ++f) {
    MD2Bounds& box = bounds[f];
    for (std::int32_t v = 0; v < num_verts; ++v)
      for (int k = 0; k < 3; ++k) {
        const float x = frames[f].verts[3 * v + k];
        if (v == 0 || x < box.lo[k]) box.lo[k] = x;
        if (v == 0 || x > box.hi[k]) box.hi[k] = x;
      }
  }
}

int CMD2::LoadMD2(const char* path) {
  FileBytes file;
  if (!ReadWholeFile(path, &file)) return 0;
  CMD2 loaded;
  bool ok = false;
  try {
    ok = Load(file, loaded);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  *this = ok ? std::move(loaded) : CMD2{};
  return ok ? 1 : 0;
}

int SpawnCMD2(const char* path, CMD2* model) {
  const int index = g_cmd2_library.Add(path);
  if (index == -1) {
    ReportFatalError("SpawnCMD2: CMD2 library is full. Quitting.\n");
    return -1;
  }
  g_cmd2_library[index].model = model;
  return index;
}

int FindCMD2(const char* path) { return g_cmd2_library.Find(path); }

void AttachSkin(CMD2* model, const Skin* skin) {
  if (!model || !skin) return;
  const float width = static_cast<float>(skin->width);
  const float height = static_cast<float>(skin->height);
  if (width == 0.0f || height == 0.0f) return;
  for (MD2Triangle& tri : model->triangles) {
    for (int k = 0; k < 3; ++k) {
      tri.st[2 * k] /= width;
      tri.st[2 * k + 1] /= height;
    }
  }
}

void ResetCMD2Library() {
  g_cmd2_library.Reset([](CMD2Slot& slot) { delete slot.model; });
}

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
