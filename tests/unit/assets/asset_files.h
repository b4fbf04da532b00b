// Small writers of the asset formats for tests, benchmarks and fuzz seeds:
// Targa (raw and run-length), MD2 and KoVEX files made in code, and a
// temporary folder that stands for "c:/Glimmerax/".
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/posix.h"

namespace assetfiles {

using Bytes = std::vector<std::uint8_t>;

struct ByteWriter {
  Bytes bytes;
  void U8(int v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void U16(int v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void I32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8(static_cast<int>((u >> (8 * i)) & 0xFF));
  }
  void F32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    I32(static_cast<std::int32_t>(u));
  }
  void Raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
  }
  void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  // A KoVEX name: a length byte, then the bytes.
  void Name(const std::string& s) {
    U8(static_cast<int>(s.size()));
    Raw(s.data(), s.size());
  }
};

inline void PutInt32(Bytes& bytes, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}
inline void PutInt16(Bytes& bytes, std::size_t at, int v) {
  bytes.at(at) = static_cast<std::uint8_t>(v & 0xFF);
  bytes.at(at + 1) = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// ---- Targa

struct TGAHeaderFields {
  int id_length = 0;
  int colormap_type = 0;
  int image_type = 2;
  int width = 0;
  int height = 0;
  int depth = 24;
  int descriptor = 0;
};

inline Bytes TGAHeader(const TGAHeaderFields& h) {
  ByteWriter w;
  w.U8(h.id_length);
  w.U8(h.colormap_type);
  w.U8(h.image_type);
  w.U16(0);  // colour-map first entry
  w.U16(0);  // colour-map length
  w.U8(0);   // colour-map entry size
  w.U16(0);  // x origin
  w.U16(0);  // y origin
  w.U16(h.width);
  w.U16(h.height);
  w.U8(h.depth);
  w.U8(h.descriptor);
  return w.bytes;
}

// An image as LoadTGA gives it: RGBA, row 0 the top row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  std::uint8_t* At(int row, int column) { return &rgba[(static_cast<std::size_t>(row) * width + column) * 4]; }
};

// Stored pixel (blue, green, red[, alpha]) of an image pixel.
inline void StorePixel(const std::uint8_t* rgba, int depth, ByteWriter& w) {
  w.U8(rgba[2]);
  w.U8(rgba[1]);
  w.U8(rgba[0]);
  if (depth == 32) w.U8(rgba[3]);
}

// A whole Targa file of the image: type 2, or type 10 with packets that run
// across row ends (runs of 2 or more equal pixels become run packets).
inline Bytes EncodeTGA(const Image& image, int depth, bool run_length) {
  TGAHeaderFields h;
  h.image_type = run_length ? 10 : 2;
  h.width = image.width;
  h.height = image.height;
  h.depth = depth;
  ByteWriter w;
  w.bytes = TGAHeader(h);
  // Stored order: bottom row (the image's last) first.
  std::vector<const std::uint8_t*> stream;
  for (int row = image.height - 1; row >= 0; --row)
    for (int column = 0; column < image.width; ++column)
      stream.push_back(&image.rgba[(static_cast<std::size_t>(row) * image.width + column) * 4]);
  const int bpp = depth / 8;
  auto same = [&](std::size_t a, std::size_t b) { return std::memcmp(stream[a], stream[b], bpp) == 0; };
  if (!run_length) {
    for (const auto* p : stream) StorePixel(p, depth, w);
    return w.bytes;
  }
  std::size_t i = 0;
  while (i < stream.size()) {
    std::size_t run = 1;
    while (i + run < stream.size() && run < 128 && same(i, i + run)) ++run;
    if (run >= 2) {
      w.U8(0x80 | static_cast<int>(run - 1));
      StorePixel(stream[i], depth, w);
      i += run;
      continue;
    }
    std::size_t raw = 1;
    while (i + raw < stream.size() && raw < 128 && !(i + raw + 1 < stream.size() && same(i + raw, i + raw + 1)))
      ++raw;
    w.U8(static_cast<int>(raw - 1));
    for (std::size_t k = 0; k < raw; ++k) StorePixel(stream[i + k], depth, w);
    i += raw;
  }
  return w.bytes;
}

// A picture with smooth areas, edges and noise, so that a run-length file has
// both kinds of packet. Same bytes for the same arguments.
inline Image PatternImage(int width, int height, bool with_alpha, std::uint32_t seed = 1) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  std::uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.At(y, x);
      state = state * 1664525u + 1013904223u;
      const bool flat = ((x / 16) + (y / 16)) % 2 == 0;
      p[0] = flat ? 200 : static_cast<std::uint8_t>(state >> 24);
      p[1] = flat ? 40 : static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
      p[2] = flat ? 90 : static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
      p[3] = with_alpha ? static_cast<std::uint8_t>(flat ? 128 : (state >> 16)) : 255;
    }
  }
  return image;
}

// ---- MD2

struct MD2FrameData {
  float scale[3] = {1, 1, 1};
  float translate[3] = {0, 0, 0};
  std::vector<std::array<std::uint8_t, 4>> verts;  // x, y, z, normal index
};

struct MD2Data {
  int skin_count = 0;
  std::vector<std::array<std::int16_t, 2>> texcoords;   // s, t
  std::vector<std::array<std::int16_t, 6>> triangles;   // 3 vertex, then 3 texcoord indices
  std::vector<MD2FrameData> frames;
  int vertex_count = 0;
};

// Header field offsets, for tests that tamper with a file.
enum MD2Offset : std::size_t {
  kMD2SkinCount = 20,
  kMD2VertexCount = 24,
  kMD2TexCoordCount = 28,
  kMD2TriangleCount = 32,
  kMD2FrameCount = 40,
};

inline Bytes EncodeMD2(const MD2Data& m) {
  ByteWriter w;
  const int frame_size = 40 + 4 * m.vertex_count;
  const int skins_at = 68;
  const int st_at = skins_at + 64 * m.skin_count;
  const int tris_at = st_at + 4 * static_cast<int>(m.texcoords.size());
  const int frames_at = tris_at + 12 * static_cast<int>(m.triangles.size());
  const int glcmds_at = frames_at + frame_size * static_cast<int>(m.frames.size());
  const int end_at = glcmds_at + 4;  // one GL command list: its terminator
  w.I32(0x32504449);  // "IDP2"
  w.I32(8);
  w.I32(256);
  w.I32(256);
  w.I32(frame_size);
  w.I32(m.skin_count);
  w.I32(m.vertex_count);
  w.I32(static_cast<std::int32_t>(m.texcoords.size()));
  w.I32(static_cast<std::int32_t>(m.triangles.size()));
  w.I32(1);
  w.I32(static_cast<std::int32_t>(m.frames.size()));
  w.I32(skins_at);
  w.I32(st_at);
  w.I32(tris_at);
  w.I32(frames_at);
  w.I32(glcmds_at);
  w.I32(end_at);
  for (int i = 0; i < m.skin_count; ++i) {
    char name[64] = {};
    std::snprintf(name, sizeof name, "skin%d.pcx", i);
    w.Raw(name, 64);
  }
  for (const auto& st : m.texcoords) {
    w.U16(st[0]);
    w.U16(st[1]);
  }
  for (const auto& t : m.triangles)
    for (int v : t) w.U16(v);
  int n = 0;
  for (const auto& f : m.frames) {
    for (float s : f.scale) w.F32(s);
    for (float t : f.translate) w.F32(t);
    char name[16] = {};
    std::snprintf(name, sizeof name, "frame%03d", n++ % 1000);
    w.Raw(name, 16);
    for (int i = 0; i < m.vertex_count; ++i) {
      const std::array<std::uint8_t, 4> v = i < static_cast<int>(f.verts.size()) ? f.verts[i]
                                                                                  : std::array<std::uint8_t, 4>{};
      w.Raw(v.data(), 4);
    }
  }
  w.I32(0);
  return w.bytes;
}

// A closed figure of about `vertex_count` vertices and twice as many
// triangles, in `frame_count` frames that move every vertex.
inline MD2Data FigureMD2(int frame_count, int rings, int segments) {
  MD2Data m;
  m.skin_count = 1;
  m.vertex_count = rings * segments;
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s)
      m.texcoords.push_back({static_cast<std::int16_t>(s * 256 / segments), static_cast<std::int16_t>(r * 256 / rings)});
  for (int r = 0; r + 1 < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const int a = r * segments + s;
      const int b = r * segments + (s + 1) % segments;
      const int c = a + segments;
      const int d = b + segments;
      m.triangles.push_back({static_cast<std::int16_t>(a), static_cast<std::int16_t>(c), static_cast<std::int16_t>(b),
                             static_cast<std::int16_t>(a), static_cast<std::int16_t>(c), static_cast<std::int16_t>(b)});
      m.triangles.push_back({static_cast<std::int16_t>(b), static_cast<std::int16_t>(c), static_cast<std::int16_t>(d),
                             static_cast<std::int16_t>(b), static_cast<std::int16_t>(c), static_cast<std::int16_t>(d)});
    }
  }
  for (int f = 0; f < frame_count; ++f) {
    MD2FrameData frame;
    frame.scale[0] = frame.scale[1] = 0.25f;
    frame.scale[2] = 0.22f;
    frame.translate[0] = frame.translate[1] = -32.0f;
    frame.translate[2] = -24.0f;
    for (int r = 0; r < rings; ++r) {
      for (int s = 0; s < segments; ++s) {
        const double angle = 6.283185307179586 * s / segments + 0.05 * f;
        const double radius = 60.0 + 40.0 * ((r + f) % 7) / 7.0;
        frame.verts.push_back({static_cast<std::uint8_t>(128 + radius * std::cos(angle)),
                               static_cast<std::uint8_t>(128 + radius * std::sin(angle)),
                               static_cast<std::uint8_t>(r * 255 / (rings > 1 ? rings - 1 : 1)),
                               static_cast<std::uint8_t>((r + s) % 162)});
      }
    }
    m.frames.push_back(frame);
  }
  return m;
}

// ---- KoVEX

struct KVXTriangle {
  float v[15];  // corners 0, 1, 2 (x, y, z), then s0 t0 s1 t1 s2 t2
};

struct KVXPart {
  std::string name;
  int link = 'R';          // 'N' (with father), 'R', or anything else
  std::string father;
  int brother_tag = '-';   // 'S' (with brother) or anything else
  std::string brother;
  float offset[3] = {0, 0, 0};
  float rotation_min[3] = {-30, -30, -30};
  float rotation_max[3] = {30, 30, 30};
  int mesh_tag = 'E';      // 'M' (with mesh), 'E', or anything else
  std::string mesh;
  std::vector<KVXTriangle> triangles;
  bool override_triangle_count = false;
  std::int32_t triangle_count = 0;  // written instead of the number of triangles when overridden
  std::vector<std::vector<std::array<float, 9>>> tracks;
  int track_count = -1;    // written instead of tracks.size() when 0 or more
};

inline void WriteKVXPart(ByteWriter& w, const KVXPart& p) {
  w.Name(p.name);
  w.U8(p.link);
  if (p.link == 'N') w.Name(p.father);
  w.U8(p.brother_tag);
  if (p.brother_tag == 'S') w.Name(p.brother);
  for (float f : p.offset) w.F32(f);
  for (float f : p.rotation_min) w.F32(f);
  for (float f : p.rotation_max) w.F32(f);
  w.U8(p.mesh_tag);
  if (p.mesh_tag == 'M') {
    w.Name(p.mesh);
    w.I32(p.override_triangle_count ? p.triangle_count : static_cast<std::int32_t>(p.triangles.size()));
    for (const auto& t : p.triangles)
      for (float f : t.v) w.F32(f);
  }
  w.U8(p.track_count >= 0 ? p.track_count : static_cast<int>(p.tracks.size()));
  for (const auto& track : p.tracks) {
    w.U8(static_cast<int>(track.size()));
    for (const auto& key : track)
      for (float f : key) w.F32(f);
  }
}

inline Bytes KVXHeader(std::int32_t part_count, const char* magic = "KoVEX", const char* version = "0A") {
  ByteWriter w;
  char m[6] = {};
  std::memcpy(m, magic, std::min<std::size_t>(std::strlen(magic), 6));
  w.Raw(m, 6);
  char v[3] = {};
  std::memcpy(v, version, std::min<std::size_t>(std::strlen(version), 3));
  w.Raw(v, 3);
  w.Zeros(3);
  w.I32(part_count);
  return w.bytes;
}

inline Bytes EncodeKVX(const std::vector<KVXPart>& parts) {
  ByteWriter w;
  w.bytes = KVXHeader(static_cast<std::int32_t>(parts.size()));
  for (const auto& p : parts) WriteKVXPart(w, p);
  return w.bytes;
}

// ---- Files

// A temporary folder that stands for "c:/Glimmerax/" while it lives.
class TempRoot {
 public:
  TempRoot() : previous_(plat::posix::Root()) {
    // A new folder of our own in the system's temporary folder.
    std::random_device seed;
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for (bool made = false; !made;) {
      dir_ = (temp / ("glimmerax-assets-" + std::to_string(seed()))).string();
      made = std::filesystem::create_directory(dir_);
    }
    std::filesystem::create_directories(dir_ + "/gfx");
    plat::posix::SetRoot(dir_);
  }
  ~TempRoot() {
    plat::posix::SetRoot(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  // Writes gfx/<name> and returns its fixed path.
  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::filesystem::path file = std::filesystem::path(dir_) / "gfx" / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return "c:/Glimmerax/gfx/" + name;
  }
  // The file behind a fixed path name under gfx/.
  std::string HostPath(const std::string& name) const { return dir_ + "/gfx/" + name; }
  const std::string& Dir() const { return dir_; }

 private:
  std::string previous_;
  std::string dir_;
};

}  // namespace assetfiles
