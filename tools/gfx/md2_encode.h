// The pack's MD2 files: a model of float vertices made into a complete file
// as player-model tools write it (one skin name, texture coordinates,
// triangles, frames quantized to bytes with names and normal indices, the GL
// command list of triangle strips).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Md2Frame {
  std::string name;           // at most 15 characters
  std::vector<Vec3> verts;    // file space: x forward, z up
};

struct Md2Triangle {
  std::array<int, 3> vert;    // vertex indices
  std::array<int, 3> st;      // texture-coordinate indices
};

struct Md2Model {
  std::string skin_name;      // at most 63 characters
  int skin_width = 0;
  int skin_height = 0;
  std::vector<std::array<int, 2>> st;  // skin pixels
  std::vector<Md2Triangle> tris;
  std::vector<Md2Frame> frames;
};

std::vector<std::uint8_t> EncodeMD2(const Md2Model& model);

// The 162 vertex normals of the format, indexed by the normal byte.
extern const float kMd2Normals[162][3];
int NearestNormal(Vec3 n);

}  // namespace gfx
