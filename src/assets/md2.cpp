// MD2 models: the reader and the CMD2 library.
#include "assets/md2.h"

#include <new>

#include "assets/file_reader.h"
#include "assets/md2_decode.h"
#include "assets/skin.h"
#include "shell/fatal.h"

// Decodes an MD2 file into float vertices per key frame and texture coordinates per triangle
// corner, and keeps the models in a fixed table. LoadMD2 reads the whole file, ReadLayout checks
// the counts against its size, and Load then walks one cursor through skin names, texture
// coordinates, triangles and frames in that order. AttachSkin comes later, once the skin's size is
// known, and rescales the coordinates in place.
Library<CMD2Slot, kMaxCMD2s> g_cmd2_library;

namespace {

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
  // These two have no fixed cap; the size check below bounds them by what the file can hold.
  if (l.triangles < 0 || l.frames < 0) return false;
  const std::int64_t frame_bytes = kMD2FrameHeaderBytes + 4 * std::int64_t(l.vertices);
  // In 64 bits, since the counts can overflow 32. With 1 skin, 100 vertices, 120 texture
  // coordinates, 200 triangles and 2 frames: 68 + 64 + 480 + 2400 + 2 * 440 = 3892 bytes. A longer
  // file is accepted.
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
      // A triangle record holds three 16-bit vertex indices at bytes 0, 2 and 4, then three
      // texture indices at 6, 8 and 10. They are read signed, so values from 32768 up turn
      // negative and are refused.
      const int vertex = LittleInt16(at + 2 * k);
      const int texcoord = LittleInt16(at + 6 + 2 * k);
      if (vertex < 0 || vertex >= l.vertices || texcoord < 0 || texcoord >= l.texcoords) return false;
      tri.vertex[k] = vertex;
      tri.st[2 * k] = texcoords[2 * texcoord];
      tri.st[2 * k + 1] = texcoords[2 * texcoord + 1];
    }
  }

  // Must come before the loop, which decodes through the frame pointers set up here.
  model.AllocateFrames(l.frames, l.vertices);
  for (MD2Frame& frame : model.frames) {
    float scale[3];
    float translate[3];
    for (int i = 0; i < 3; ++i) {
      scale[i] = LittleFloat(at + 4 * i);
      // Bytes 0 to 11 are the scale and 12 to 23 the translation; the 16-byte frame name after
      // them is skipped.
      translate[i] = LittleFloat(at + 12 + 4 * i);
    }
    DecodeMD2Vertices(at + kMD2FrameHeaderBytes, l.vertices, scale, translate, frame.verts);
    at += l.frame_bytes;
  }
  return true;
}

}  // namespace

void CMD2::AllocateFrames(std::int32_t frame_count, std::int32_t vertex_count) {
  const std::size_t floats_per_frame = static_cast<std::size_t>(vertex_count) * 3;
  // Plain new leaves the floats unset, as the decode overwrites them. For 2 frames of 100 vertices
  // the block has 600 floats and frame 1 starts at float 300.
  vertex_block.reset(new float[static_cast<std::size_t>(frame_count) * floats_per_frame]);
  blended.reset(new float[floats_per_frame]);
  bounds.assign(static_cast<std::size_t>(frame_count), MD2Bounds{{1, 1, 1}, {0, 0, 0}});
  frames.resize(static_cast<std::size_t>(frame_count));
  for (std::size_t f = 0; f < frames.size(); ++f) frames[f].verts = vertex_block.get() + f * floats_per_frame;
  num_frames = frame_count;
  num_verts = vertex_count;
}

int CMD2::LoadMD2(const char* path) {
  FileBytes file;
  if (!ReadWholeFile(path, &file)) return 0;
  // Filled aside, so a file that Load refuses halfway leaves no partial model behind. Moving it
  // hands over the same heap block, so the frame pointers stay valid.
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

// On -1 the model was not taken and still belongs to the caller.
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
  // Without a size the division would give infinities or NaN, so the coordinates stay in pixels.
  if (width == 0.0f || height == 0.0f) return;
  for (MD2Triangle& tri : model->triangles) {
    for (int k = 0; k < 3; ++k) {
      // Each corner has its own copy of its coordinates, so none is divided twice in one call: s =
      // 64 on a skin 256 wide becomes 0.25.
      tri.st[2 * k] /= width;
      tri.st[2 * k + 1] /= height;
    }
  }
}

// Frees the models themselves, so CMD2 pointers obtained earlier are dead after this.
void ResetCMD2Library() {
  g_cmd2_library.Reset([](CMD2Slot& slot) { delete slot.model; });
}
