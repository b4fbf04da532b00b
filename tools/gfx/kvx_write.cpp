// Writer of the articulated-model file.
#include "kvx_write.h"

#include <cstring>

namespace gfx {

namespace {

// Serialises parts into one byte vector, front to back. EncodeKVX writes a header and the part
// count, then walks the parts in order, and Writer appends each field. Names and lists vary in
// length, so a field's place depends on those before it: tags, lengths and counts must match
// exactly what follows them.
constexpr std::uint8_t kTagFather = 'N';
constexpr std::uint8_t kTagRoot = 'R';
constexpr std::uint8_t kTagBrother = 'S';
constexpr std::uint8_t kTagNone = 0;
constexpr std::uint8_t kTagMesh = 'M';
constexpr std::uint8_t kTagNoMesh = 'E';

struct Writer {
  std::vector<std::uint8_t> out;
  void Byte(std::uint8_t b) { out.push_back(b); }
  void I32(std::int32_t v) {
    // Lowest byte first, whatever the host's byte order: 258 gives 02 01 00 00.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF));
  }
  void F32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    I32(static_cast<std::int32_t>(u));
  }
  void V(Vec3 v) { F32(v.x), F32(v.y), F32(v.z); }
  void Name(const std::string& s) {
    // A longer name is cut to fit its length byte; a father or brother link holding the same name
    // is cut alike and still matches.
    const std::size_t n = s.size() > 255 ? 255 : s.size();
    Byte(static_cast<std::uint8_t>(n));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<long>(n));
  }
};

}  // namespace

std::vector<std::uint8_t> EncodeKVX(const std::vector<KvxPart>& parts) {
  Writer w;
  static constexpr char kMagic[6] = {'K', 'o', 'V', 'E', 'X', 0};
  static constexpr char kVersion[3] = {'0', 'A', 0};
  w.out.insert(w.out.end(), kMagic, kMagic + 6);
  w.out.insert(w.out.end(), kVersion, kVersion + 3);
  // With the six and three bytes above, these put the part count at offset 12.
  for (int k = 0; k < 3; ++k) w.Byte(0);
  w.I32(static_cast<std::int32_t>(parts.size()));
  for (const KvxPart& p : parts) {
    w.Name(p.name);
    if (p.father.empty()) {
      w.Byte(kTagRoot);
    } else {
      w.Byte(kTagFather);
      w.Name(p.father);
    }
    if (p.brother.empty()) {
      w.Byte(kTagNone);
    } else {
      w.Byte(kTagBrother);
      w.Name(p.brother);
    }
    w.V(p.offset);
    w.V(p.rotation_min);
    w.V(p.rotation_max);
    if (p.mesh.empty()) {
      // Without a mesh name the part's triangles are left out, their count included.
      w.Byte(kTagNoMesh);
    } else {
      w.Byte(kTagMesh);
      w.Name(p.mesh);
      w.I32(static_cast<std::int32_t>(p.tris.size()));
      for (const KvxTriangle& t : p.tris) {
        for (const Vec3& c : t.corner) w.V(c);
        for (float s : t.st) w.F32(s);
      }
    }
    // Clamped before the byte cast, as are the keys below: 300 would otherwise be stored as 44 and
    // disagree with the loop.
    const std::size_t tracks = p.tracks.size() > 64 ? 64 : p.tracks.size();
    w.Byte(static_cast<std::uint8_t>(tracks));
    for (std::size_t t = 0; t < tracks; ++t) {
      const auto& keys = p.tracks[t];
      const std::size_t n = keys.size() > 255 ? 255 : keys.size();
      w.Byte(static_cast<std::uint8_t>(n));
      for (std::size_t k = 0; k < n; ++k)
        for (const Vec3& v : keys[k].v) w.V(v);
    }
  }
  return w.out;
}

}  // namespace gfx
