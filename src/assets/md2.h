// MD2 models: the CMD2 object and its reader, and the CMD2 library that
// shares models by path. The drawing of an edict's model is in
// entities/md2_draw.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/library.h"

struct Skin;

// Sizes of the reader's scratch tables; files beyond them are refused.
constexpr int kMD2MaxSkins = 32;
constexpr int kMD2MaxTexCoords = 2048;
constexpr int kMD2MaxVerts = 2070;
constexpr int kMD2HeaderBytes = 68;
constexpr int kMD2SkinNameBytes = 64;
constexpr int kMD2TexCoordBytes = 4;
constexpr int kMD2TriangleBytes = 12;
constexpr int kMD2FrameNameBytes = 16;
constexpr int kMD2FrameHeaderBytes = 40;  // scale, translate, name
constexpr int kMD2VertexBytes = 4;        // x, y, z, normal index

// Header fields, by byte offset.
enum MD2HeaderField : int {
  kMD2SkinCountAt = 20,
  kMD2VertexCountAt = 24,
  kMD2TexCoordCountAt = 28,
  kMD2TriangleCountAt = 32,
  kMD2FrameCountAt = 40,
};

constexpr int kMaxCMD2s = 256;

struct MD2Triangle {
  std::int32_t vertex[3];  // indices into each frame's vertices
  float st[6];             // s0 t0 s1 t1 s2 t2: skin pixels, fractions after AttachSkin
};

struct MD2Frame {
  float* verts;  // num_verts x (x, y, z), model units, y up; in the model's block
};

// The box a key frame's vertices fill, in model units: found by the drawing
// the first time it draws that frame (until then lo[0] > hi[0]).
struct MD2Bounds {
  float lo[3];
  float hi[3];
};

// One model, decoded once: float vertices per key frame, float texture
// coordinates per triangle corner. Empty after construction.
struct CMD2 {
  std::vector<MD2Triangle> triangles;
  std::vector<MD2Frame> frames;
  std::int32_t num_frames = 0;
  std::int32_t num_verts = 0;
  std::int32_t num_tris = 0;
  std::unique_ptr<float[]> vertex_block;  // every frame's vertices, frame after frame
  std::unique_ptr<float[]> blended;       // num_verts x (x, y, z): the drawing's blend, made once per draw
  std::vector<MD2Bounds> bounds;          // per key frame, not yet known after the read

  // Makes room for frame_count frames of vertex_count vertices in one block,
  // not yet filled, for one blended frame and for the frames' boxes, not yet
  // known; points each frame into the block and sets both counts.
  void AllocateFrames(std::int32_t frame_count, std::int32_t vertex_count);
  // Fills the object from the file at a fixed path. Returns 1, or 0 when the
  // file cannot be opened or cannot be taken (counts beyond the scratch
  // tables or beyond the file, indices out of range), leaving it empty.
  int LoadMD2(const char* path);
};

struct CMD2Slot {
  bool inuse;
  std::string name;  // owned copy of the path
  CMD2* model;       // owned by the library
};

extern Library<CMD2Slot, kMaxCMD2s> g_cmd2_library;

// Adds path and model to the first empty slot; the library owns the model
// from then on. Returns the index, or -1 (after the report) when full.
int SpawnCMD2(const char* path, CMD2* model);
// Index of the first slot whose path equals this one ignoring ASCII case, or -1.
int FindCMD2(const char* path);
// Turns the texture coordinates from skin pixels into fractions of the
// skin's size as read. Once per model: a second call divides again.
void AttachSkin(CMD2* model, const Skin* skin);

// World reset: empty the library, freeing the models.
void ResetCMD2Library();
