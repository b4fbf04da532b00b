// Writer of the articulated-model file ("KoVEX", version "0A"): the 16-byte
// header and each Part's records, every tag and count as given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "byte_writer.h"

namespace formats {

constexpr std::uint8_t kKVXFatherTag = 'N';
constexpr std::uint8_t kKVXRootTag = 'R';
constexpr std::uint8_t kKVXBrotherTag = 'S';
constexpr std::uint8_t kKVXNoBrotherTag = 0;
constexpr std::uint8_t kKVXMeshTag = 'M';
constexpr std::uint8_t kKVXNoMeshTag = 'E';

struct KVXTriangle {
  float v[15];  // corners 0, 1, 2 (x, y, z), then s0 t0 s1 t1 s2 t2
};

using KVXKey = std::array<float, 9>;  // three vectors

// One Part's records. A father name follows only the father tag, a brother
// name only the brother tag, a mesh only the mesh tag.
struct KVXPart {
  std::string name;
  std::uint8_t link = kKVXRootTag;
  std::string father;
  std::uint8_t brother_tag = kKVXNoBrotherTag;
  std::string brother;
  float offset[3] = {0, 0, 0};
  float rotation_min[3] = {0, 0, 0};  // about x, about z, about y
  float rotation_max[3] = {0, 0, 0};
  std::uint8_t mesh_tag = kKVXNoMeshTag;
  std::string mesh;
  std::vector<KVXTriangle> triangles;
  std::optional<std::int32_t> triangle_count;  // written instead of the number of triangles
  std::vector<std::vector<KVXKey>> tracks;     // key counts are written as bytes
  std::optional<int> track_count;              // written instead of the number of tracks
};

// The header: magic and version, each cut to its field and padded with NULs.
Bytes EncodeKVXHeader(std::int32_t part_count, const char* magic = "KoVEX", const char* version = "0A");
void AppendKVXPart(ByteWriter& w, const KVXPart& p);
// A whole file: the header announcing the Parts given, then their records.
Bytes EncodeKVX(const std::vector<KVXPart>& parts);

}  // namespace formats
