// MD2 writer: a complete model as player-model tools write it (identifier
// "IDP2", version 8, one skin name, texture coordinates, triangles, frames with
// names and normal indices, the GL command list, and the section offsets), in
// the section order skins, texture coordinates, triangles, frames, GL commands.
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

// Limits of the plug-in's reader.
constexpr int kMd2MaxVerts = 2070;
constexpr int kMd2MaxSt = 2048;

std::vector<std::uint8_t> EncodeMD2(const Md2Model& model);

// The 162 vertex normals of the format, indexed by the normal byte.
extern const float kMd2Normals[162][3];
int NearestNormal(Vec3 n);

}  // namespace gfx
