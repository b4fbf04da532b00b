// Small art files written by the tests: Targa and MD2 writers, and a folder
// with every file world setup opens, standing for "c:/Glimmerax/", so that
// the unit tests run without the generated gfx pack.
#pragma once

#include "fake_platform.h"
#include "glrec.h"
#include "shell/settings.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/posix.h"

namespace world_art {

struct Rgba {
  std::uint8_t r, g, b, a;
};

// An uncompressed (type 2) Targa of 24 or 32 bits. `pixels` holds width x
// height colours from the top row down; the file stores them bottom-up.
inline void WriteTGA(const std::string& path, int width, int height, const std::vector<Rgba>& pixels, int bits = 32) {
  std::vector<std::uint8_t> out(18, 0);
  out[2] = 2;
  out[12] = static_cast<std::uint8_t>(width & 0xFF);
  out[13] = static_cast<std::uint8_t>(width >> 8);
  out[14] = static_cast<std::uint8_t>(height & 0xFF);
  out[15] = static_cast<std::uint8_t>(height >> 8);
  out[16] = static_cast<std::uint8_t>(bits);
  for (int row = height - 1; row >= 0; --row)
    for (int x = 0; x < width; ++x) {
      const Rgba& c = pixels[static_cast<std::size_t>(row) * width + x];
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
      if (bits == 32) out.push_back(c.a);
    }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

inline void WriteSolidTGA(const std::string& path, int width, int height, Rgba colour, int bits = 32) {
  WriteTGA(path, width, height, std::vector<Rgba>(static_cast<std::size_t>(width) * height, colour), bits);
}

// An MD2 model in the section order the reader takes. Vertices are stored as
// bytes with scale 1 and translate 0 per frame.
struct MD2File {
  int skin_width = 0, skin_height = 0;
  std::vector<std::array<std::int16_t, 2>> texcoords;  // s, t in skin pixels
  struct Triangle {
    std::array<std::int16_t, 3> vertex;
    std::array<std::int16_t, 3> texcoord;
  };
  std::vector<Triangle> triangles;
  std::vector<std::vector<std::array<std::uint8_t, 3>>> frames;  // per frame, per vertex: file x, y, z
};

inline void WriteMD2(const std::string& path, const MD2File& m) {
  std::vector<std::uint8_t> out;
  auto i32 = [&](std::int32_t v) {
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>((u >> (8 * k)) & 0xFF));
  };
  auto i16 = [&](std::int16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((static_cast<std::uint16_t>(v) >> 8) & 0xFF));
  };
  auto f32 = [&](float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    i32(static_cast<std::int32_t>(u));
  };
  const int verts = m.frames.empty() ? 0 : static_cast<int>(m.frames[0].size());
  i32(0x32504449);  // "IDP2"
  i32(8);
  i32(m.skin_width);
  i32(m.skin_height);
  i32(40 + 4 * verts);
  i32(0);  // no skin names
  i32(verts);
  i32(static_cast<std::int32_t>(m.texcoords.size()));
  i32(static_cast<std::int32_t>(m.triangles.size()));
  i32(0);
  i32(static_cast<std::int32_t>(m.frames.size()));
  for (int k = 0; k < 6; ++k) i32(0);
  for (const auto& st : m.texcoords) {
    i16(st[0]);
    i16(st[1]);
  }
  for (const auto& t : m.triangles) {
    for (auto v : t.vertex) i16(v);
    for (auto v : t.texcoord) i16(v);
  }
  for (const auto& frame : m.frames) {
    for (int k = 0; k < 3; ++k) f32(1.0f);
    for (int k = 0; k < 3; ++k) f32(0.0f);
    for (int k = 0; k < 16; ++k) out.push_back(0);
    for (const auto& v : frame) {
      out.push_back(v[0]);
      out.push_back(v[1]);
      out.push_back(v[2]);
      out.push_back(0);
    }
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

// The colours of the world's pictures, one each, so a test can tell by its
// uploaded pixels which picture a texture name holds.
constexpr Rgba kFloorColour = {200, 40, 40, 255};
constexpr Rgba kWallColour = {40, 200, 40, 255};
constexpr Rgba kBobaFettColour = {40, 40, 200, 255};
constexpr int kFigureFrames = 140;  // BobaFett's frame tables reach frame 134
constexpr int kFigureSkinSide = 8;

// The disco light: a white cross on black, 4 x 4.
inline std::vector<Rgba> DiscoLightPixels() {
  std::vector<Rgba> p(16, Rgba{0, 0, 0, 255});
  for (int i = 0; i < 4; ++i) {
    p[1 * 4 + i] = {255, 255, 255, 255};
    p[i * 4 + 1] = {255, 255, 255, 255};
  }
  return p;
}

// One triangle whose corners move with the frame number: corner 0 stands at
// file (frame, 0, 0) so a drawn vertex tells the frame. Texture coordinates
// name skin pixels (0, 0), (8, 0) and (0, 8).
inline MD2File FigureModel() {
  MD2File m;
  m.skin_width = m.skin_height = kFigureSkinSide;
  m.texcoords = {{0, 0}, {8, 0}, {0, 8}};
  m.triangles = {{{0, 1, 2}, {0, 1, 2}}};
  for (int f = 0; f < kFigureFrames; ++f)
    m.frames.push_back({{static_cast<std::uint8_t>(f), 0, 0}, {0, 10, 0}, {0, 0, 20}});
  return m;
}

// Writes every file world setup opens under `root` (the folder standing for
// "c:/Glimmerax/").
inline void WriteWorldArt(const std::string& root) {
  const std::string gfx = root + "/gfx/";
  WriteSolidTGA(gfx + "floor7.tga", 4, 4, kFloorColour, 24);
  WriteSolidTGA(gfx + "wall.tga", 2, 2, kWallColour, 32);
  WriteTGA(gfx + "discolight.tga", 4, 4, DiscoLightPixels(), 24);
  WriteMD2(gfx + "BobaFett/tris.md2", FigureModel());
  WriteSolidTGA(gfx + "BobaFett/ESB_Fett.tga", kFigureSkinSide, kFigureSkinSide, kBobaFettColour, 32);
}

// A fresh folder of its own under /tmp, removed when the tests end.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/glimmerax-art-XXXXXX";
    if (::mkdtemp(pattern)) path_ = pattern;
  }
  ~TempFolder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The world's art, written once per test process.
inline const std::string& WorldArtRoot() {
  static TempFolder folder;
  static bool written = false;
  if (!written) {
    WriteWorldArt(folder.path());
    written = true;
  }
  return folder.path();
}

// Points "c:/Glimmerax/" at the world's art.
inline void UseWorldArt() { plat::posix::SetRoot(WorldArtRoot()); }

// A fresh plug-in for a test: the fake platform installed anew, the world
// art as its files, nothing recorded by GL, and no report shown yet.
inline fake::State& FreshPlugin() {
  fake::State& state = fake::Install();
  UseWorldArt();
  glrec::Reset();
  g_report_guard = 0;
  return state;
}

}  // namespace world_art
