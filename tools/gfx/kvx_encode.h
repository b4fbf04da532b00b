// The pack's articulated-model file ("KoVEX", version "0A"): Parts with
// their links, limits, meshes and key tracks, fathers before their children.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "md2_encode.h"

namespace gfx {

struct KvxTriangle {
  std::array<Vec3, 3> corner;
  std::array<float, 6> st{};  // s0, t0, s1, t1, s2, t2
};

struct KvxKey {
  std::array<Vec3, 3> v;
};

struct KvxPart {
  std::string name;
  std::string father;         // empty for the root
  std::string brother;        // empty for none
  Vec3 offset;
  Vec3 rotation_min;          // about x, about z, about y
  Vec3 rotation_max;
  std::string mesh;           // empty for none
  std::vector<KvxTriangle> tris;
  std::vector<std::vector<KvxKey>> tracks;  // at most 64 tracks of at most 255 keys
};

std::vector<std::uint8_t> EncodeKVX(const std::vector<KvxPart>& parts);

}  // namespace gfx
