// The pack's articulated-model file.
#include "kvx_encode.h"

#include <algorithm>

#include "assets/kvx.h"
#include "formats/kvx_write.h"

namespace gfx {

namespace {

// Turns the generator's parts into the records of the formats library, which then makes the bytes.
// EncodeKVX runs ToFile over the parts in their given order; ToFile flattens vectors to plain
// floats, picks the link tags and trims tracks and keys to fixed limits.
constexpr std::size_t kMostKeys = 255;  // a track's key count is one byte

void Put(float (&to)[3], Vec3 v) { to[0] = v.x, to[1] = v.y, to[2] = v.z; }

formats::KVXPart ToFile(const KvxPart& p) {
  formats::KVXPart out;
  out.name = p.name;
  // An empty string means absence, here and for the brother and mesh below, so each tag must come
  // from the same string that is stored beside it.
  out.link = p.father.empty() ? formats::kKVXRootTag : formats::kKVXFatherTag;
  out.father = p.father;
  out.brother_tag = p.brother.empty() ? formats::kKVXNoBrotherTag : formats::kKVXBrotherTag;
  out.brother = p.brother;
  Put(out.offset, p.offset);
  Put(out.rotation_min, p.rotation_min);
  Put(out.rotation_max, p.rotation_max);
  out.mesh_tag = p.mesh.empty() ? formats::kKVXNoMeshTag : formats::kKVXMeshTag;
  out.mesh = p.mesh;
  for (const KvxTriangle& t : p.tris) {
    formats::KVXTriangle stored;
    float* f = stored.v;
    // The nine corner floats leave f at v[9], so the texture coordinates land in v[9] to v[14].
    for (const Vec3& c : t.corner) *f++ = c.x, *f++ = c.y, *f++ = c.z;
    std::copy(t.st.begin(), t.st.end(), f);
    out.triangles.push_back(stored);
  }
  // The reader keeps at most kPartTracks tracks.
  const std::size_t tracks = std::min(p.tracks.size(), static_cast<std::size_t>(kPartTracks));
  for (std::size_t t = 0; t < tracks; ++t) {
    std::vector<formats::KVXKey> keys;
    // Surplus keys are dropped from the end: of 300, keys 0 to 254 stay.
    for (std::size_t k = 0; k < std::min(p.tracks[t].size(), kMostKeys); ++k) {
      formats::KVXKey key;
      float* f = key.data();
      for (const Vec3& v : p.tracks[t][k].v) *f++ = v.x, *f++ = v.y, *f++ = v.z;
      keys.push_back(key);
    }
    out.tracks.push_back(std::move(keys));
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeKVX(const std::vector<KvxPart>& parts) {
  std::vector<formats::KVXPart> stored;
  for (const KvxPart& p : parts) stored.push_back(ToFile(p));
  return formats::EncodeKVX(stored);
}

}  // namespace gfx
