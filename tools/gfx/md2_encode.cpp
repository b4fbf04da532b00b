// The pack's MD2 files.
#include "md2_encode.h"

#include "formats/md2_write.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {

namespace {

// Turns a model of float vertices into the formats::MD2File structure and lets formats::EncodeMD2
// make the bytes. Header fields, texture coordinates and triangles are copied over with narrowing,
// each frame is quantized on its own with normals worked out from its float positions, and the
// triangles are chained into strips for the GL commands. Vertex and texture-coordinate indices are
// used without a range test, so the model must be consistent, with as many vertices in each frame
// as in the first.
constexpr int kByteSteps = 255;  // a stored coordinate is 0..255

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Area-weighted vertex normals. Triangles run clockwise seen from outside, as
// in every MD2 file, so the outward normal is the negated cross product.
std::vector<Vec3> VertexNormals(const Md2Model& model, const Md2Frame& frame) {
  std::vector<Vec3> n(frame.verts.size());
  for (const Md2Triangle& t : model.tris) {
    const Vec3 a = frame.verts[t.vert[0]], b = frame.verts[t.vert[1]], c = frame.verts[t.vert[2]];
    // Left at its full length, which is twice the triangle's area; that is the weighting. Legs of
    // 2 and 3 at a right angle give length 6.
    const Vec3 f = Cross(Sub(b, a), Sub(c, a));
    for (int k = 0; k < 3; ++k) {
      Vec3& v = n[t.vert[k]];
      v.x -= f.x, v.y -= f.y, v.z -= f.z;
    }
  }
  for (Vec3& v : n) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vertex in no triangle, or one whose faces cancel out, has length 0 and gets straight up
    // instead of a division by zero.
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
  // The modulo lets callers count past the third corner, as k + 1 and rot + 2 do below.
  auto corner = [&](int t, int k) { return std::pair<int, int>(model.tris[t].vert[k % 3], model.tris[t].st[k % 3]); };
  for (int start = 0; start < n; ++start) {
    if (used[start]) continue;
    used[start] = true;
    std::vector<std::pair<int, int>> strip = {corner(start, 0), corner(start, 1), corner(start, 2)};
    for (;;) {
      // Every second triangle of a strip is wound the other way, so the shared edge is looked up
      // with its ends swapped for odd j. After A B C, j is 1 and the neighbour must hold the edge
      // C to B; after A B C D, j is 2 and it must hold C to D.
      const std::size_t j = strip.size() - 2;  // index of the triangle to add
      const auto p = strip[strip.size() - 2], q = strip[strip.size() - 1];
      const auto first = (j % 2) ? q : p;
      const auto second = (j % 2) ? p : q;
      int found = -1, rot = 0;
      // Triangles before start are all used by now, so the search begins after it.
      for (int t = start + 1; t < n && found < 0; ++t) {
        if (used[t]) continue;
        for (int k = 0; k < 3; ++k)
          if (corner(t, k) == first && corner(t, k + 1) == second) {
            found = t, rot = k;
            break;
          }
      }
      if (found < 0) break;
      used[found] = true;
      // The corner off the shared edge: with rot 1 the edge is corners 1 and 2, and rot + 2 wraps
      // to corner 0.
      strip.push_back(corner(found, rot + 2));
    }
    strips.push_back(std::move(strip));
  }
  return strips;
}

// One frame's vertices quantized to bytes over their bounding box.
formats::MD2FileFrame PackFrame(const Md2Model& model, const Md2Frame& f) {
  // Seeded from a real vertex, so the box does not stretch to the origin. An empty frame gets a
  // zero box.
  Vec3 lo = f.verts.empty() ? Vec3{} : f.verts[0], hi = lo;
  for (const Vec3& v : f.verts) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  // A flat axis gets a nonzero step, so pack does not divide by zero; all its bytes become 0.
  auto step = [](float a, float b) { return b > a ? (b - a) / kByteSteps : 1.0f / kByteSteps; };
  const Vec3 scale = {step(lo.x, hi.x), step(lo.y, hi.y), step(lo.z, hi.z)};
  formats::MD2FileFrame out;
  out.scale[0] = scale.x, out.scale[1] = scale.y, out.scale[2] = scale.z;
  out.translate[0] = lo.x, out.translate[1] = lo.y, out.translate[2] = lo.z;
  out.name = f.name;
  const std::vector<Vec3> normals = VertexNormals(model, f);
  auto pack = [](float v, float o, float s) {
    // A reader gets back byte * scale + translate. With x from -10 to 41 the step is 0.2, so x = 0
    // is stored as 50 and read as 50 * 0.2 - 10 = 0.
    const long q = std::lround((v - o) / s);
    return static_cast<std::uint8_t>(std::clamp(q, 0L, static_cast<long>(kByteSteps)));
  };
  for (std::size_t i = 0; i < f.verts.size(); ++i) {
    const Vec3 v = f.verts[i];
    out.verts.push_back({pack(v.x, lo.x, scale.x), pack(v.y, lo.y, scale.y), pack(v.z, lo.z, scale.z),
                         static_cast<std::uint8_t>(NearestNormal(normals[i]))});
  }
  return out;
}

// The GL command list: per strip its length, then per corner s, t (fractions
// of the skin) and the vertex index; a 0 closes it.
std::vector<std::int32_t> GLCommands(const Md2Model& model) {
  auto bits = [](float f) {
    // The list holds floats and integers in the same 32-bit slots, so a float's bits are copied,
    // not its value converted.
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return static_cast<std::int32_t>(u);
  };
  const float sw = model.skin_width > 0 ? static_cast<float>(model.skin_width) : 1.0f;
  const float sh = model.skin_height > 0 ? static_cast<float>(model.skin_height) : 1.0f;
  std::vector<std::int32_t> cmds;
  for (const auto& s : Strips(model)) {
    // The positive count marks a strip; the format uses negative counts for fans.
    cmds.push_back(static_cast<std::int32_t>(s.size()));
    for (const auto& [vert, st] : s) {
      // Pixel 64 on a skin 256 wide becomes 0.25.
      cmds.push_back(bits(static_cast<float>(model.st[st][0]) / sw));
      cmds.push_back(bits(static_cast<float>(model.st[st][1]) / sh));
      cmds.push_back(vert);
    }
  }
  cmds.push_back(0);
  return cmds;
}

}  // namespace

std::vector<std::uint8_t> EncodeMD2(const Md2Model& model) {
  formats::MD2File file;
  file.skin_width = model.skin_width;
  file.skin_height = model.skin_height;
  file.skins = {model.skin_name};
  // One count serves the whole file, so it is taken from the first frame.
  file.vertex_count = model.frames.empty() ? 0 : static_cast<int>(model.frames[0].verts.size());
  for (const auto& st : model.st)
    file.texcoords.push_back({static_cast<std::int16_t>(st[0]), static_cast<std::int16_t>(st[1])});
  for (const Md2Triangle& t : model.tris) {
    // Stored order is three vertex indices, then the three texture-coordinate indices.
    std::array<std::int16_t, 6> stored;
    for (int k = 0; k < 3; ++k) {
      stored[k] = static_cast<std::int16_t>(t.vert[k]);
      stored[3 + k] = static_cast<std::int16_t>(t.st[k]);
    }
    file.triangles.push_back(stored);
  }
  for (const Md2Frame& f : model.frames) file.frames.push_back(PackFrame(model, f));
  file.glcmds = GLCommands(model);
  return formats::EncodeMD2(file);
}

}  // namespace gfx
