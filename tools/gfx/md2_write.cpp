// MD2 writer.
#include "md2_write.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {

namespace {

// Writes a whole MD2 file into one byte buffer, front to back. The header comes first but holds
// the counts and offsets of everything after it, so the strips are built and all section sizes
// added up before the first byte is written. The body must then follow in just that order and
// size: skin name, texture coordinates, triangles, frames, GL commands. Nothing is patched
// afterwards, so a change to what a section writes needs the same change in the size sums.
constexpr std::int32_t kIdent = 'I' | ('D' << 8) | ('P' << 16) | ('2' << 24);
constexpr std::int32_t kVersion = 8;
// Seventeen 32-bit fields of 4 bytes each.
constexpr int kHeaderSize = 68;
constexpr int kSkinNameSize = 64;
constexpr int kFrameNameSize = 16;

// Appends values in little-endian order whatever the host's byte order is, by shifting instead of
// copying memory. I16 keeps the low 16 bits and Byte the low 8, so callers must pass values that
// fit.
struct Writer {
  std::vector<std::uint8_t> out;
  void I32(std::int32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF));
  }
  void I16(int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  void F32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    I32(static_cast<std::int32_t>(u));
  }
  void Text(const std::string& s, std::size_t size) {
    // Fills exactly size bytes: the text, then zeros. The last byte stays 0 even for a text that
    // is too long, so a 16-byte field keeps at most 15 characters.
    for (std::size_t k = 0; k < size; ++k) out.push_back(k < s.size() && k + 1 < size ? static_cast<std::uint8_t>(s[k]) : 0);
  }
  void Byte(int v) { out.push_back(static_cast<std::uint8_t>(v)); }
};

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Area-weighted vertex normals. Triangles run clockwise seen from outside, as
// in every MD2 file, so the outward normal is the negated cross product.
std::vector<Vec3> VertexNormals(const Md2Model& model, const Md2Frame& frame) {
  std::vector<Vec3> n(frame.verts.size());
  for (const Md2Triangle& t : model.tris) {
    const Vec3 a = frame.verts[t.vert[0]], b = frame.verts[t.vert[1]], c = frame.verts[t.vert[2]];
    // The length grows with the triangle's area, so large faces pull the vertex normal harder than
    // small ones.
    const Vec3 f = Cross(Sub(b, a), Sub(c, a));
    for (int k = 0; k < 3; ++k) {
      Vec3& v = n[t.vert[k]];
      v.x -= f.x, v.y -= f.y, v.z -= f.z;
    }
  }
  for (Vec3& v : n) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Zero length means no face touched the vertex or their sums cancelled; up stands in, as there
    // is no direction to scale.
    if (len > 0) v = {v.x / len, v.y / len, v.z / len};
    else v = {0, 0, 1};
  }
  return n;
}

// Triangle strips for the GL command list, grown greedily across edges whose
// two corners agree in vertex and texture coordinate.
std::vector<std::vector<std::pair<int, int>>> Strips(const Md2Model& model) {
  const int n = static_cast<int>(model.tris.size());
  std::vector<bool> used(n, false);
  std::vector<std::vector<std::pair<int, int>>> strips;
  // A corner is the pair of vertex and texture coordinate. At a skin seam the vertices agree but
  // the pairs differ, and the strip ends there.
  auto corner = [&](int t, int k) { return std::pair<int, int>(model.tris[t].vert[k % 3], model.tris[t].st[k % 3]); };
  for (int start = 0; start < n; ++start) {
    if (used[start]) continue;
    used[start] = true;
    std::vector<std::pair<int, int>> strip = {corner(start, 0), corner(start, 1), corner(start, 2)};
    for (;;) {
      const std::size_t j = strip.size() - 2;  // index of the triangle to add
      const auto p = strip[strip.size() - 2], q = strip[strip.size() - 1];
      // The swap on odd j follows the alternating winding of a strip, so a triangle is found only
      // if it runs the same way round as the strip needs at that place.
      const auto first = (j % 2) ? q : p;
      const auto second = (j % 2) ? p : q;
      int found = -1, rot = 0;
      for (int t = start + 1; t < n && found < 0; ++t) {
        if (used[t]) continue;
        for (int k = 0; k < 3; ++k)
          if (corner(t, k) == first && corner(t, k + 1) == second) {
            found = t, rot = k;
            break;
          }
      }
      // A strip grows only at its end; a triangle that finds no neighbour stays a strip of three
      // corners.
      if (found < 0) break;
      used[found] = true;
      strip.push_back(corner(found, rot + 2));
    }
    strips.push_back(std::move(strip));
  }
  return strips;
}

}  // namespace

std::vector<std::uint8_t> EncodeMD2(const Md2Model& model) {
  const int num_verts = model.frames.empty() ? 0 : static_cast<int>(model.frames[0].verts.size());
  const int num_st = static_cast<int>(model.st.size());
  const int num_tris = static_cast<int>(model.tris.size());
  const int num_frames = static_cast<int>(model.frames.size());
  // Six floats for scale and translation take 24 bytes and the name 16; each vertex adds three
  // coordinates and a normal index. Three vertices make 52 bytes. Every frame must have the vertex
  // count of the first, or the offsets after it are wrong.
  const int frame_size = 40 + 4 * num_verts;

  const auto strips = Strips(model);
  int num_glcmds = 1;  // the closing 0
  // Per strip one length and three values per corner. A square of two triangles in one strip has 4
  // corners: 1 + 1 + 3 * 4 = 14 values.
  for (const auto& s : strips) num_glcmds += 1 + 3 * static_cast<int>(s.size());

  const int ofs_skins = kHeaderSize;
  // There is one skin name, so the texture coordinates start at 68 + 64 = 132.
  const int ofs_st = ofs_skins + kSkinNameSize;
  const int ofs_tris = ofs_st + 4 * num_st;
  const int ofs_frames = ofs_tris + 12 * num_tris;
  const int ofs_glcmds = ofs_frames + frame_size * num_frames;
  const int ofs_end = ofs_glcmds + 4 * num_glcmds;

  Writer w;
  w.out.reserve(ofs_end);
  // The order of this list is the header layout readers expect; the 1 is the number of skins.
  for (int v : {kIdent, kVersion, model.skin_width, model.skin_height, frame_size, 1, num_verts, num_st, num_tris,
                num_glcmds, num_frames, ofs_skins, ofs_st, ofs_tris, ofs_frames, ofs_glcmds, ofs_end})
    w.I32(v);
  w.Text(model.skin_name, kSkinNameSize);
  for (const auto& st : model.st) w.I16(st[0]), w.I16(st[1]);
  for (const Md2Triangle& t : model.tris) {
    for (int k = 0; k < 3; ++k) w.I16(t.vert[k]);
    for (int k = 0; k < 3; ++k) w.I16(t.st[k]);
  }
  for (const Md2Frame& f : model.frames) {
    Vec3 lo = f.verts.empty() ? Vec3{} : f.verts[0], hi = lo;
    for (const Vec3& v : f.verts) {
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // If all vertices share a coordinate, the range is 0; the small step keeps the division in
    // pack defined.
    auto step = [](float a, float b) { return b > a ? (b - a) / 255.0f : 1.0f / 255.0f; };
    const Vec3 scale = {step(lo.x, hi.x), step(lo.y, hi.y), step(lo.z, hi.z)};
    w.F32(scale.x), w.F32(scale.y), w.F32(scale.z);
    w.F32(lo.x), w.F32(lo.y), w.F32(lo.z);
    w.Text(f.name, kFrameNameSize);
    const std::vector<Vec3> normals = VertexNormals(model, f);
    auto pack = [](float v, float o, float s) {
      const long q = std::lround((v - o) / s);
      // Float rounding could push the largest coordinate past the last step, and a value of 256
      // would be cut to 0 as a byte.
      return static_cast<int>(std::clamp(q, 0L, 255L));
    };
    for (std::size_t i = 0; i < f.verts.size(); ++i) {
      const Vec3 v = f.verts[i];
      w.Byte(pack(v.x, lo.x, scale.x));
      w.Byte(pack(v.y, lo.y, scale.y));
      w.Byte(pack(v.z, lo.z, scale.z));
      w.Byte(NearestNormal(normals[i]));
    }
  }
  const float sw = model.skin_width > 0 ? static_cast<float>(model.skin_width) : 1.0f;
  const float sh = model.skin_height > 0 ? static_cast<float>(model.skin_height) : 1.0f;
  // Uses the same strips that were counted for the header, so the number of values written matches
  // num_glcmds.
  for (const auto& s : strips) {
    w.I32(static_cast<std::int32_t>(s.size()));
    for (const auto& [vert, st] : s) {
      w.F32(static_cast<float>(model.st[st][0]) / sw);
      w.F32(static_cast<float>(model.st[st][1]) / sh);
      w.I32(vert);
    }
  }
  // The closing 0 was counted from the start, so a model without triangles still has a list of one
  // value.
  w.I32(0);
  return w.out;
}

}  // namespace gfx
