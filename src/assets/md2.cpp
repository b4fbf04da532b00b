// MD2 models: reader, library and drawing.
#include "assets/md2.h"

#include <cstring>
#include <new>

#include "assets/file_reader.h"
#include "assets/names.h"
#include "assets/skin.h"
#include "entities/edict.h"
#include "platform/gl.h"
#include "shell/plugin.h"
#include "shell/settings.h"

CMD2Slot g_cmd2_library[kMaxCMD2s];
int g_cmd2_count = 0;

namespace {

constexpr float kShadowPlaneY = -23.0f;
constexpr float kShadowShift = 24.0f;
constexpr float kShadowAlpha = 0.3f;

// One frame's stored vertices (x, y, z, normal index bytes) into the
// system's axes: file z is up, file x points along -z, file y along x.
void DecodeVertices(const std::uint8_t* stored, int count, const float scale[3], const float translate[3], float* out) {
  int i = 0;
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Four vertices at a time: each is one little-endian word x | y << 8 | z << 16.
  using Words = std::int32_t __attribute__((vector_size(16)));
  using Floats = float __attribute__((vector_size(16)));
  for (; i + 4 <= count; i += 4, stored += 16, out += 12) {
    Words w;
    std::memcpy(&w, stored, sizeof w);
    const Floats x = __builtin_convertvector((w >> 8) & 0xFF, Floats) * scale[1] + translate[1];
    const Floats y = __builtin_convertvector((w >> 16) & 0xFF, Floats) * scale[2] + translate[2];
    const Floats z = (-__builtin_convertvector(w & 0xFF, Floats)) * scale[0] - translate[0];
    // Interleave to x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
    const Floats xy01 = __builtin_shufflevector(x, y, 0, 4, 1, 5);
    const Floats xy23 = __builtin_shufflevector(x, y, 2, 6, 3, 7);
    const Floats yz1 = __builtin_shufflevector(y, z, 1, 5, 1, 5);
    const Floats first = __builtin_shufflevector(xy01, z, 0, 1, 4, 2);
    const Floats second = __builtin_shufflevector(yz1, xy23, 0, 1, 4, 5);
    const Floats third = __builtin_shufflevector(z, xy23, 2, 6, 7, 3);
    std::memcpy(out, &first, sizeof first);
    std::memcpy(out + 4, &second, sizeof second);
    std::memcpy(out + 8, &third, sizeof third);
  }
#endif
  for (; i < count; ++i, stored += 4, out += 3) {
    const float x = stored[0];
    const float y = stored[1];
    const float z = stored[2];
    out[0] = y * scale[1] + translate[1];
    out[1] = z * scale[2] + translate[2];
    out[2] = (-x) * scale[0] - translate[0];
  }
}

bool Load(FileReader& in, CMD2& model) {
  std::uint8_t header[kMD2HeaderBytes];
  if (in.Read(header, sizeof header) != sizeof header) return false;
  const std::int32_t skin_count = LittleInt32(header + kMD2SkinCountAt);
  const std::int32_t vertex_count = LittleInt32(header + kMD2VertexCountAt);
  const std::int32_t texcoord_count = LittleInt32(header + kMD2TexCoordCountAt);
  const std::int32_t triangle_count = LittleInt32(header + kMD2TriangleCountAt);
  const std::int32_t frame_count = LittleInt32(header + kMD2FrameCountAt);
  if (skin_count < 0 || skin_count > kMD2MaxSkins) return false;
  if (vertex_count < 0 || vertex_count > kMD2MaxVerts) return false;
  if (texcoord_count < 0 || texcoord_count > kMD2MaxTexCoords) return false;
  if (triangle_count < 0 || frame_count < 0) return false;

  // Everything the header announces must be in the file before anything is
  // allocated for it.
  const std::int64_t frame_size = kMD2FrameHeaderBytes + 4 * std::int64_t(vertex_count);
  const std::int64_t needed = std::int64_t(skin_count) * kMD2SkinNameBytes +
                              std::int64_t(texcoord_count) * kMD2TexCoordBytes +
                              std::int64_t(triangle_count) * kMD2TriangleBytes + std::int64_t(frame_count) * frame_size;
  const std::int64_t remaining = in.Remaining();
  if (remaining < 0 || needed > remaining) return false;

  model.num_verts = vertex_count;
  model.num_frames = frame_count;
  model.num_tris = triangle_count;
  model.triangles.resize(static_cast<std::size_t>(triangle_count));
  model.frames.resize(static_cast<std::size_t>(frame_count));

  in.Skip(static_cast<std::size_t>(skin_count) * kMD2SkinNameBytes);

  std::uint8_t texcoords[kMD2MaxTexCoords * kMD2TexCoordBytes];
  in.Read(texcoords, static_cast<std::size_t>(texcoord_count) * kMD2TexCoordBytes);

  for (MD2Triangle& tri : model.triangles) {
    std::uint8_t triangle_scratch[kMD2TriangleBytes];
    const std::uint8_t* bytes = in.Take(kMD2TriangleBytes, triangle_scratch);
    if (!bytes) return false;
    for (int k = 0; k < 3; ++k) {
      const int vertex = LittleInt16(bytes + 2 * k);
      const int texcoord = LittleInt16(bytes + 6 + 2 * k);
      if (vertex < 0 || vertex >= vertex_count || texcoord < 0 || texcoord >= texcoord_count) return false;
      tri.vertex[k] = vertex;
      tri.st[2 * k] = static_cast<float>(LittleInt16(texcoords + kMD2TexCoordBytes * texcoord));
      tri.st[2 * k + 1] = static_cast<float>(LittleInt16(texcoords + kMD2TexCoordBytes * texcoord + 2));
    }
  }

  std::uint8_t scratch[kMD2FrameScratchBytes];
  for (MD2Frame& frame : model.frames) {
    const std::uint8_t* bytes = in.Take(static_cast<std::size_t>(frame_size), scratch);
    if (!bytes) return false;
    float scale[3];
    float translate[3];
    for (int i = 0; i < 3; ++i) {
      scale[i] = LittleFloat(bytes + 4 * i);
      translate[i] = LittleFloat(bytes + 12 + 4 * i);
    }
    frame.verts.resize(static_cast<std::size_t>(vertex_count) * 3);
    DecodeVertices(bytes + kMD2FrameHeaderBytes, vertex_count, scale, translate, frame.verts.data());
  }
  return !in.PastEnd();
}

// The frame a frame number shows: the nearest one the model has.
const float* FrameVerts(const CMD2& model, std::int32_t frame) {
  if (frame < 0) frame = 0;
  if (frame >= model.num_frames) frame = model.num_frames - 1;
  return model.frames[static_cast<std::size_t>(frame)].verts.data();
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

int CMD2::LoadMD2(const char* path) {
  FileReader in(path);
  if (!in.IsOpen()) return 0;
  CMD2 loaded;
  bool ok = false;
  try {
    ok = Load(in, loaded);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  *this = ok ? std::move(loaded) : CMD2{};
  return ok ? 1 : 0;
}

int SpawnCMD2(const char* path, CMD2* model) {
  int index = 0;
  while (index < kMaxCMD2s && g_cmd2_library[index].used) ++index;
  if (index == kMaxCMD2s) {
    ReportFatalError("SpawnCMD2: CMD2 library is full. Quitting.\n");
    return -1;
  }
  CMD2Slot& slot = g_cmd2_library[index];
  slot.used = true;
  slot.path = path ? path : "";
  slot.model = model;
  if (index >= g_cmd2_count) g_cmd2_count = index + 1;
  return index;
}

int FindCMD2(const char* path) {
  if (!path) return -1;
  for (int i = 0; i < g_cmd2_count; ++i)
    if (g_cmd2_library[i].used && SameNameIgnoringCase(g_cmd2_library[i].path.c_str(), path)) return i;
  return -1;
}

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
  // Slots from the count up have never been used since the last reset.
  for (int i = 0; i < g_cmd2_count; ++i) {
    delete g_cmd2_library[i].model;
    g_cmd2_library[i] = CMD2Slot{};
  }
  g_cmd2_count = 0;
}

void DrawCMD2(Edict* edict) {
  if (edict->skin == -1 || !edict->model) return;
  float w = g_animation_phase;
  if (w >= 1.0f) {
    AdvanceFrames(edict);
    w = 0.0f;  // Render resets the phase itself after the frame
  }
  const CMD2& model = *edict->model;
  if (model.num_frames <= 0) return;
  const float* a = FrameVerts(model, edict->frame);
  const float* b = FrameVerts(model, edict->next_frame);
  const float k = 1.0f - w;

  glBegin(GL_TRIANGLES);
  for (const MD2Triangle& tri : model.triangles) {
    for (int c = 0; c < 3; ++c) {
      glTexCoord2f(tri.st[2 * c], tri.st[2 * c + 1]);
      const float* va = a + 3 * tri.vertex[c];
      const float* vb = b + 3 * tri.vertex[c];
      glVertex3f(k * va[0] + w * vb[0], k * va[1] + w * vb[1], k * va[2] + w * vb[2]);
    }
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
    for (int c = 0; c < 3; ++c) {
      const float* v = verts + 3 * tri.vertex[c];
      glVertex3f(v[0], kShadowPlaneY, v[1] + v[2] + kShadowShift);
    }
  }
  glEnd();
  glEnable(GL_TEXTURE_2D);
}
