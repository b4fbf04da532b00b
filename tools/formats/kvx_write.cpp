// Writer of the articulated-model file.
#include "kvx_write.h"

#include <algorithm>

namespace formats {

namespace {

constexpr std::size_t kMagicBytes = 6;
constexpr std::size_t kVersionBytes = 3;
constexpr std::size_t kUnusedBytes = 3;
constexpr std::size_t kLongestName = 255;  // a name's length is one byte

// Resizing both cuts and pads, so exactly `size` bytes are written whatever the text's length.
// "KoVEX" in 6 bytes gets one closing NUL; a text that fills its field gets none.
void Field(ByteWriter& w, const char* text, std::size_t size) {
  std::string field(text);
  field.resize(size, '\0');
  w.Raw(field.data(), size);
}

void Name(ByteWriter& w, const std::string& s) {
  // The name is cut before its length is written, so the length byte and the characters after it
  // agree. Uncut, a 256-character name would announce 0.
  const std::size_t n = std::min(s.size(), kLongestName);
  w.U8(static_cast<int>(n));
  w.Raw(s.data(), n);
}

template <std::size_t N>
void Floats(ByteWriter& w, const float (&f)[N]) {
  for (float v : f) w.F32(v);
}

}  // namespace

Bytes EncodeKVXHeader(std::int32_t part_count, const char* magic, const char* version) {
  ByteWriter w;
  Field(w, magic, kMagicBytes);
  Field(w, version, kVersionBytes);
  w.Zeros(kUnusedBytes);
  w.I32(part_count);
  return w.bytes;
}

void AppendKVXPart(ByteWriter& w, const KVXPart& p) {
  Name(w, p.name);
  w.U8(p.link);
  if (p.link == kKVXFatherTag) Name(w, p.father);
  w.U8(p.brother_tag);
  if (p.brother_tag == kKVXBrotherTag) Name(w, p.brother);
  Floats(w, p.offset);
  Floats(w, p.rotation_min);
  Floats(w, p.rotation_max);
  w.U8(p.mesh_tag);
  if (p.mesh_tag == kKVXMeshTag) {
    Name(w, p.mesh);
    // An explicit count changes only the number written. With a count of 5 and two triangles, the
    // file says 5 and two records follow.
    w.I32(p.triangle_count.value_or(static_cast<std::int32_t>(p.triangles.size())));
    for (const KVXTriangle& t : p.triangles) Floats(w, t.v);
  }
  w.U8(p.track_count.value_or(static_cast<int>(p.tracks.size())));
  for (const auto& track : p.tracks) {
    w.U8(static_cast<int>(track.size()));
    for (const KVXKey& key : track)
      for (float f : key) w.F32(f);
  }
}

Bytes EncodeKVX(const std::vector<KVXPart>& parts) {
  ByteWriter w;
  // This replaces the writer's whole buffer, so it has to come before the first Part is appended.
  w.bytes = EncodeKVXHeader(static_cast<std::int32_t>(parts.size()));
  for (const KVXPart& p : parts) AppendKVXPart(w, p);
  return w.bytes;
}

}  // namespace formats
