// MD2 writer: the 68-byte header with the counts and section offsets of what
// it is given, then skin names, texture coordinates, triangles, frames and the
// GL command list, in the order the plug-in's reader takes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_writer.h"

namespace formats {

constexpr std::int32_t kMD2Ident = 'I' | ('D' << 8) | ('P' << 16) | ('2' << 24);
constexpr std::int32_t kMD2Version = 8;

struct MD2FileFrame {
  float scale[3] = {1, 1, 1};
  float translate[3] = {0, 0, 0};
  std::string name;                                 // at most 15 characters
  std::vector<std::array<std::uint8_t, 4>> verts;   // x, y, z, normal index
};

// The file's records as stored. Every frame holds `vertex_count` vertices:
// missing ones are written as zeros, extra ones are left out.
struct MD2File {
  std::int32_t ident = kMD2Ident;
  std::int32_t version = kMD2Version;
  std::int32_t skin_width = 256;
  std::int32_t skin_height = 256;
  std::vector<std::string> skins;                       // each at most 63 characters
  int vertex_count = 0;
  std::vector<std::array<std::int16_t, 2>> texcoords;   // s, t in skin pixels
  std::vector<std::array<std::int16_t, 6>> triangles;   // 3 vertex, then 3 texture-coordinate indices
  std::vector<MD2FileFrame> frames;
  std::vector<std::int32_t> glcmds = {0};               // the GL command list, its closing 0 included
};

Bytes EncodeMD2(const MD2File& m);

}  // namespace formats
