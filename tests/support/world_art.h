// The art world setup opens, written by the tests into a folder standing for
// "c:/Glimmerax/" so that the unit tests run without the generated gfx pack,
// and a fresh plug-in on the fake platform with that art as its files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asset_files.h"
#include "assets/names.h"
#include "fake_platform.h"
#include "frame/cast.h"
#include "glrec.h"
#include "platform/posix/posix.h"
#include "shell/fatal.h"
#include "shell/persistent.h"
#include "shell/plugin.h"

namespace world_art {

struct Rgba {
  std::uint8_t r, g, b, a;
};

// An uncompressed Targa of 24 or 32 bits holding width x height colours
// from the top row down.
inline assetfiles::Bytes TGA(int width, int height, const std::vector<Rgba>& pixels, int bits = 32) {
  assetfiles::Image image;
  image.width = width;
  image.height = height;
  for (const Rgba& c : pixels) image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, c.a});
  return assetfiles::EncodeTGA(image, bits, false);
}

inline assetfiles::Bytes SolidTGA(int width, int height, Rgba colour, int bits = 32) {
  return TGA(width, height, std::vector<Rgba>(static_cast<std::size_t>(width) * height, colour), bits);
}

// The colours of the world's pictures, one each, so a test can tell by its
// uploaded pixels which picture a texture name holds.
constexpr Rgba kConsoleColour = {90, 90, 160, 255};
constexpr Rgba kFlowerColour = {250, 120, 200, 255};
constexpr Rgba kFloorColour = {200, 40, 40, 255};
constexpr Rgba kWallColour = {40, 200, 40, 255};
constexpr Rgba kBobaFettColour = {40, 40, 200, 255};
// The Snorks' costumes in costume order (Disco, Tuxedo, DukeS, Harryit,
// MrPants) and the smoke.
constexpr Rgba kSnorkCostumeColours[5] = {
    {220, 200, 20, 255}, {20, 20, 20, 255}, {200, 20, 200, 255}, {20, 200, 200, 255}, {120, 60, 10, 255}};
constexpr const char* kSnorkCostumeFiles[5] = {"Snork/Disco.tga", "Snork/Tuxedo.tga", "Snork/DukeS.tga",
                                               "Snork/Harryit.tga", "Snork/MrPants.tga"};
constexpr int kMrPantsSide = 16;  // the one costume of another size: the model's skin size
constexpr Rgba kSmokeColour = {90, 90, 90, 128};
constexpr Rgba kSlingShotColour = {240, 120, 40, 255};
constexpr Rgba kSpeakerBoxColour = {120, 60, 20, 255};
constexpr Rgba kSpeakerFrontColour = {60, 60, 60, 255};
constexpr Rgba kWoodColour = {160, 110, 50, 255};
constexpr Rgba kLiftColour = {90, 90, 160, 255};
constexpr Rgba kChairColour = {200, 200, 40, 255};
constexpr Rgba kFrameColour = {200, 40, 200, 255};
constexpr Rgba kNinjaColour = {30, 30, 90, 255};
constexpr Rgba kZumlinColour = {150, 220, 90, 255};
constexpr int kFigureFrames = 140;  // BobaFett's frame tables reach frame 134
constexpr Rgba kJupiterColour = {100, 220, 60, 255};
constexpr Rgba kMartianColour = {40, 200, 200, 255};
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

// The woofer disc: a grey ring on black, 4 x 4; the black corners turn
// transparent.
inline std::vector<Rgba> WooferPixels() {
  std::vector<Rgba> p(16, Rgba{0, 0, 0, 255});
  for (int i : {1, 2, 4, 7, 8, 11, 13, 14}) p[static_cast<std::size_t>(i)] = {180, 180, 180, 255};
  return p;
}

// The font: one pixel per glyph cell, its grey the character code, so an
// uploaded pixel tells the cell it came from.
inline std::vector<Rgba> FontPixels() {
  std::vector<Rgba> p;
  for (int code = 0; code < 256; ++code) {
    const auto v = static_cast<std::uint8_t>(code);
    p.push_back({v, v, v, 255});
  }
  return p;
}

// One triangle whose corners move with the frame number: corner 0 stands at
// file (frame, 0, 0) so a drawn vertex tells the frame. Texture coordinates
// name skin pixels (0, 0), (8, 0) and (0, 8).
inline assetfiles::MD2Data FigureModel() {
  assetfiles::MD2Data m;
  m.vertex_count = 3;
  m.texcoords = {{0, 0}, {8, 0}, {0, 8}};
  m.triangles = {{0, 1, 2, 0, 1, 2}};
  for (int f = 0; f < kFigureFrames; ++f) {
    assetfiles::MD2FrameData frame;
    frame.verts = {{static_cast<std::uint8_t>(f), 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 20, 0}};
    m.frames.push_back(frame);
  }
  return m;
}

// Ginny's hierarchy: a root with the beat joint's chain of children (child
// slot 0, its slot 0, then slot 2), each piece one triangle.
inline std::vector<assetfiles::KVXPart> GinnyParts() {
  auto piece = [](const std::string& name, const std::string& father) {
    assetfiles::KVXPart p;
    p.name = name;
    p.link = father.empty() ? 'R' : 'N';
    p.father = father;
    p.mesh_tag = 'M';
    p.mesh = "piece";
    p.triangles = {assetfiles::KVXTriangle{{0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}}};
    return p;
  };
  return {piece("Hips", ""),  piece("Chest", "Hips"), piece("Neck", "Chest"), piece("LeftArm", "Neck"),
          piece("RightArm", "Neck"), piece("Head", "Neck")};
}

// The skins of the cast with a colour of their own; any other skin of a
// cast member is a plain grey of kFigureSkinSide.
struct SkinPicture {
  const char* file;  // under gfx/
  Rgba colour;
  int side;
};
inline constexpr SkinPicture kSkinPictures[] = {
    {"BobaFett/ESB_Fett.tga", kBobaFettColour, kFigureSkinSide},
    {kSnorkCostumeFiles[0], kSnorkCostumeColours[0], kFigureSkinSide},
    {kSnorkCostumeFiles[1], kSnorkCostumeColours[1], kFigureSkinSide},
    {kSnorkCostumeFiles[2], kSnorkCostumeColours[2], kFigureSkinSide},
    {kSnorkCostumeFiles[3], kSnorkCostumeColours[3], kFigureSkinSide},
    {kSnorkCostumeFiles[4], kSnorkCostumeColours[4], kMrPantsSide},
    {"SlingShot/slingshot.tga", kSlingShotColour, kFigureSkinSide},
    {"Frame/frame0.tga", kFrameColour, kFigureSkinSide},
    {"Chair/chair0.tga", kChairColour, kFigureSkinSide},
    {"Jupiter/Jupiter0.tga", kJupiterColour, kFigureSkinSide},
    {"martian0.tga", kMartianColour, kFigureSkinSide},
    {"ninja1.tga", kNinjaColour, kFigureSkinSide},
    {"zumlin0.tga", kZumlinColour, kFigureSkinSide},
};
constexpr Rgba kAnySkinColour = {128, 128, 128, 255};

// The name under gfx/ of a fixed path of the cast's art.
inline std::string UnderGfx(const char* path) {
  const std::string p = path;
  const std::string prefix = "c:/glimmerax/gfx/";
  std::string folded = p.substr(0, prefix.size());
  for (char& c : folded) c = FoldAsciiCase(c);
  return folded == prefix ? p.substr(prefix.size()) : p;
}

// Writes every file world setup opens under `root`'s gfx/: the room's, the
// overlays' and the hall pieces' pictures, Ginny's hierarchy, and the model
// and skins of every row of the cast.
inline void WriteWorldArt(const assetfiles::TempRoot& root) {
  root.Write("conchars.tga", TGA(16, 16, FontPixels(), 24));
  root.Write("console.tga", SolidTGA(2, 2, kConsoleColour, 24));
  root.Write("flower.tga", SolidTGA(4, 4, kFlowerColour, 32));
  root.Write("floor7.tga", SolidTGA(4, 4, kFloorColour, 24));
  root.Write("wall.tga", SolidTGA(2, 2, kWallColour, 32));
  root.Write("discolight.tga", TGA(4, 4, DiscoLightPixels(), 24));
  root.Write("smoke0.tga", SolidTGA(4, 4, kSmokeColour, 32));
  root.Write("ginny.kvx", assetfiles::EncodeKVX(GinnyParts()));
  root.Write("Speaker/boxfront.tga", SolidTGA(2, 2, kSpeakerFrontColour, 24));
  root.Write("Speaker/sub.tga", TGA(4, 4, WooferPixels(), 32));
  root.Write("Speaker/box.tga", SolidTGA(2, 2, kSpeakerBoxColour, 24));
  root.Write("wood.tga", SolidTGA(4, 4, kWoodColour, 24));
  root.Write("floor2.tga", SolidTGA(4, 4, kLiftColour, 24));
  for (const CastMember& row : Cast()) {
    if (row.art.model) root.Write(UnderGfx(row.art.model), assetfiles::EncodeMD2(FigureModel()));
    for (const char* skin : row.art.skins) {
      if (!skin) continue;
      const std::string file = UnderGfx(skin);
      SkinPicture picture = {nullptr, kAnySkinColour, kFigureSkinSide};
      for (const SkinPicture& p : kSkinPictures)
        if (file == p.file) picture = p;
      root.Write(file, SolidTGA(picture.side, picture.side, picture.colour, 32));
    }
  }
}

// The world's art, written once per test process and removed when it ends.
inline const std::string& WorldArtRoot() {
  static const assetfiles::TempRoot root;
  static const bool written = (WriteWorldArt(root), true);
  (void)written;
  return root.Dir();
}

// Points "c:/Glimmerax/" at the world's art.
inline void UseWorldArt() { plat::posix::SetRoot(WorldArtRoot()); }

// A fresh plug-in for a test: the fake platform installed anew, the world
// art as its files, nothing recorded by GL, no report shown yet, and the
// header fetched as a host does first (which installs the frame's hooks).
inline fake::State& FreshPlugin() {
  fake::State& state = fake::Install();
  winampVisGetHeader();
  UseWorldArt();
  glrec::Reset();
  g_persistent.report_guard = 0;
  return state;
}

}  // namespace world_art
