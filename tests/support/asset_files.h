// Small helpers over the format writers for tests, benchmarks and fuzz seeds:
// Targa (raw and run-length), MD2 and KoVEX files made in code, broken ones
// too, and a temporary folder that stands for "c:/Glimmerax/".
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "assets/md2.h"
#include "formats/kvx_write.h"
#include "formats/md2_write.h"
#include "formats/tga_write.h"
#include "platform/posix/posix.h"

namespace assetfiles {

using formats::ByteWriter;
using formats::Bytes;

inline void PutInt32(Bytes& bytes, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}
inline void PutInt16(Bytes& bytes, std::size_t at, int v) {
  bytes.at(at) = static_cast<std::uint8_t>(v & 0xFF);
  bytes.at(at + 1) = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// ---- Targa

using TGAHeaderFields = formats::TGAHeader;

inline Bytes TGAHeader(const TGAHeaderFields& h) { return formats::EncodeTGAHeader(h); }

// An image as LoadTGA gives it: RGBA, row 0 the top row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  std::uint8_t* At(int row, int column) { return &rgba[(static_cast<std::size_t>(row) * width + column) * 4]; }
};

// A whole Targa file of the image: type 2, or type 10 with packets that run
// across row ends.
inline Bytes EncodeTGA(const Image& image, int depth, bool run_length) {
  TGAHeaderFields h;
  h.image_type = run_length ? kTGARunLength : kTGAUncompressed;
  h.width = image.width;
  h.height = image.height;
  h.depth = depth;
  return formats::EncodeTGA(h, image.rgba.data());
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

using MD2FrameData = formats::MD2FileFrame;

// A model's records; skin and frame names are made up when written.
struct MD2Data {
  int skin_count = 0;
  std::vector<std::array<std::int16_t, 2>> texcoords;   // s, t
  std::vector<std::array<std::int16_t, 6>> triangles;   // 3 vertex, then 3 texcoord indices
  std::vector<MD2FrameData> frames;
  int vertex_count = 0;
};

// Header field offsets, for tests that tamper with a file.
enum MD2Offset : std::size_t {
  kMD2SkinCount = kMD2SkinCountAt,
  kMD2VertexCount = kMD2VertexCountAt,
  kMD2TexCoordCount = kMD2TexCoordCountAt,
  kMD2TriangleCount = kMD2TriangleCountAt,
  kMD2FrameCount = kMD2FrameCountAt,
};

inline Bytes EncodeMD2(const MD2Data& m) {
  formats::MD2File file;
  for (int i = 0; i < m.skin_count; ++i) file.skins.push_back("skin" + std::to_string(i) + ".pcx");
  file.vertex_count = m.vertex_count;
  file.texcoords = m.texcoords;
  file.triangles = m.triangles;
  file.frames = m.frames;
  constexpr int kNamedFrames = 1000;
  for (std::size_t n = 0; n < file.frames.size(); ++n) {
    char name[kMD2FrameNameBytes];
    std::snprintf(name, sizeof name, "frame%03d", static_cast<int>(n % kNamedFrames));
    file.frames[n].name = name;
  }
  return formats::EncodeMD2(file);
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

using KVXTriangle = formats::KVXTriangle;
using KVXPart = formats::KVXPart;

inline void WriteKVXPart(ByteWriter& w, const KVXPart& p) { formats::AppendKVXPart(w, p); }

inline Bytes KVXHeader(std::int32_t part_count, const char* magic = "KoVEX", const char* version = "0A") {
  return formats::EncodeKVXHeader(part_count, magic, version);
}

inline Bytes EncodeKVX(const std::vector<KVXPart>& parts) { return formats::EncodeKVX(parts); }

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
