// The pack's contract: every fixed path the plug-in opens is there, in the
// letter case its code writes, and reads with its reader; models have the
// frames their kinds play; the pack is the same on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/md2.h"
#include "assets/tga.h"
#include "show/cast.h"
#include "gfx_test_util.h"
#include "tool_platform.h"

namespace {

// The fixed paths of the plug-in's loaders, after "c:/Glimmerax/gfx/".
const char* const kFixedPaths[] = {
    "floor7.tga",           "wall.tga",
    "discolight.tga",       "conchars.tga",
    "console.tga",          "flower.tga",
    "smoke0.tga",           "wood.tga",
    "floor2.tga",           "Speaker/box.tga",
    "Speaker/boxfront.tga", "Speaker/sub.tga",
    "BobaFett/tris.md2",    "BobaFett/ESB_Fett.tga",
    "Chair/tris.md2",       "Chair/chair0.tga",
    "Frame/tris.md2",       "Frame/frame0.tga",
    "Jupiter/tris.md2",     "Jupiter/Jupiter0.tga",
    "martian.md2",          "martian0.tga",
    "ninja.md2",            "ninja1.tga",
    "SlingShot/tris.md2",   "SlingShot/slingshot.tga",
    "Snork/tris.md2",       "Snork/Disco.tga",
    "Snork/Tuxedo.tga",     "Snork/DukeS.tga",
    "Snork/Harryit.tga",    "Snork/MrPants.tga",
    "zumlin.md2",           "zumlin0.tga",
    "ginny.kvx",
};

TEST(Pack, HoldsEveryFixedPath) {
  for (const char* p : kFixedPaths) EXPECT_NE(gfxtest::FindFile(p), nullptr) << p;
}

// Every fixed path written in the plug-in's sources, in any case of the
// prefix, names a file of the pack exactly.
TEST(Pack, HoldsEveryPathTheSourcesOpen) {
  const std::regex path_re(R"([cC]:/[Gg][Ll][Ii][Mm][Mm][Ee][Rr][Aa][Xx]/[Gg][Ff][Xx]/([A-Za-z0-9_/]+\.(tga|md2|kvx|TGA|MD2|KVX)))");
  std::set<std::string> seen;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(GLIMMERAX_SOURCE_DIR "/src")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), path_re), end; it != end; ++it) {
      const std::string p = (*it)[1];
      seen.insert(p);
      EXPECT_NE(gfxtest::FindFile(p), nullptr) << p << " in " << entry.path();
    }
  }
  EXPECT_FALSE(seen.empty()) << "no fixed path found under src/: the pattern no longer matches the code";
  RecordProperty("paths", static_cast<int>(seen.size()));
}

// Every model and skin of every row of the cast is a file of the pack: a new
// member of the cast needs its art unit in the pack before the show can run.
TEST(Pack, HoldsTheArtOfEveryRowOfTheCast) {
  const std::string prefix = "c:/Glimmerax/gfx/";
  int files = 0;
  for (const CastMember& row : Cast()) {
    std::vector<const char*> paths(std::begin(row.art.skins), std::end(row.art.skins));
    paths.push_back(row.art.model);
    for (const char* path : paths) {
      if (!path) continue;
      const std::string p = path;
      ASSERT_EQ(p.substr(0, prefix.size()), prefix) << row.name << ": " << p;
      EXPECT_NE(gfxtest::FindFile(p.substr(prefix.size())), nullptr) << row.name << ": no " << p << " in the pack";
      ++files;
    }
  }
  EXPECT_GE(files, 2 * 8) << "every MD2 kind has at least a model and a skin";
}

TEST(Pack, PathsAreUnique) {
  std::set<std::string> paths;
  for (const gfx::PackFile& f : gfxtest::ThePack().files) EXPECT_TRUE(paths.insert(f.path).second) << f.path;
}

// Every file of the pack, written out, loads with its reader.
TEST(Pack, EveryFileLoadsWithItsReader) {
  gfx::InstallToolPlatform();
  const auto dir = gfxtest::TempDir("pack");
  gfxtest::WritePack(dir);
  int count = 0;
  for (const gfx::PackFile& f : gfxtest::ThePack().files) {
    const std::string path = (dir / "gfx" / f.path).string();
    gfx::ResetReports();
    if (f.path.ends_with(".tga")) {
      std::uint8_t* px = nullptr;
      std::int32_t w = 0, h = 0;
      EXPECT_EQ(LoadTGA(path.c_str(), &px, &w, &h), 1) << f.path << ": " << gfx::LastReport();
      delete[] px;
      EXPECT_GT(w, 0);
      EXPECT_EQ(w & (w - 1), 0) << f.path << ": sides of powers of two upload unscaled";
      EXPECT_EQ(h & (h - 1), 0) << f.path;
      ++count;
    } else if (f.path.ends_with(".md2")) {
      CMD2 model;
      EXPECT_EQ(model.LoadMD2(path.c_str()), 1) << f.path << ": " << gfx::LastReport();
      EXPECT_GT(model.num_frames, 0);
      ++count;
    }
  }
  EXPECT_EQ(count + 1, static_cast<int>(gfxtest::ThePack().files.size())) << "all but ginny.kvx (tested on its own)";
}

// Each kind's highest key frame, from the frame tables of its behaviour.
struct Highest {
  const char* model;
  int frame;
};
const Highest kHighest[] = {
    {"BobaFett/tris.md2", 134},  // point 123-134
    {"Snork/tris.md2", 111},     // taunt 95-111
    {"Jupiter/tris.md2", 134},   // point gesture 123-134
    {"martian.md2", 110},        // move 99-110
    {"ninja.md2", 68},           // the loop 6-68
    {"SlingShot/tris.md2", 228}, // landing 219-228
    {"zumlin.md2", 22},          // dance 6-22
    {"Chair/tris.md2", 0},
    {"Frame/tris.md2", 0},
};

TEST(Pack, ModelsHaveTheFramesTheirKindsPlay) {
  gfx::InstallToolPlatform();
  const auto dir = gfxtest::TempDir("frames");
  for (const Highest& h : kHighest) {
    const gfx::PackFile* f = gfxtest::FindFile(h.model);
    ASSERT_NE(f, nullptr) << h.model;
    CMD2 model;
    ASSERT_EQ(model.LoadMD2(gfxtest::WriteFile(dir, h.model, f->bytes).c_str()), 1);
    EXPECT_GT(model.num_frames, h.frame) << h.model;
    EXPECT_LE(model.num_verts, kMD2MaxVerts) << h.model;
  }
}

// Sides of a Targa from its header.
std::pair<int, int> Sides(const gfx::PackFile& f) {
  if (f.bytes.size() < 18) return {0, 0};
  return {f.bytes[12] | f.bytes[13] << 8, f.bytes[14] | f.bytes[15] << 8};
}

// The pictures a 1080-row picture shows large, with the least sides that
// keep them sharp there (about a texel a pixel where they are seen nearest).
struct Detail {
  const char* path;
  int width, height;
  const char* why;
};
const Detail kDetail[] = {
    {"wall.tga", 1024, 512, "one picture spans a wall 320 units across; the frame's camera sees 48 high over 700 rows"},
    {"floor7.tga", 512, 512, "a tile near the camera fills 300 rows: 128 texels a tile"},
    {"discolight.tga", 1024, 1024, "the pattern spans 256 units of floor"},
    {"conchars.tga", 1024, 1024, "a glyph stands 43 rows high: cells of 64 texels"},
    {"floor2.tga", 512, 512, "the lift's plate fills the view from above its opening"},
    {"Speaker/boxfront.tga", 512, 512, "a speaker seen near fills half the rows"},
    {"console.tga", 512, 512, "the backdrop fills the window"},
    {"flower.tga", 512, 512, "the flower fills the window at the loudest"},
    {"Frame/frame0.tga", 1024, 512, "the painting fills 40 % of the rows in the frame's stanza"},
};

TEST(Pack, PicturesAreLargeEnoughForA1080RowPicture) {
  for (const Detail& d : kDetail) {
    SCOPED_TRACE(std::string(d.path) + ": " + d.why);
    const gfx::PackFile* f = gfxtest::FindFile(d.path);
    ASSERT_NE(f, nullptr);
    const auto [w, h] = Sides(*f);
    EXPECT_GE(w, d.width);
    EXPECT_GE(h, d.height);
  }
}

// The texture upload keeps sides up to 1024 and scales larger ones down: a
// larger picture only costs bytes. The pack, carried by the installer and the
// download, stays within a sensible size.
TEST(Pack, PicturesStayWithinWhatTheUploadKeeps) {
  std::size_t total = 0;
  for (const gfx::PackFile& f : gfxtest::ThePack().files) {
    total += f.bytes.size();
    if (!f.path.ends_with(".tga")) continue;
    const auto [w, h] = Sides(f);
    EXPECT_LE(w, 1024) << f.path;
    EXPECT_LE(h, 1024) << f.path;
  }
  EXPECT_LT(total, 16u << 20) << "bytes in the pack";
}

TEST(Pack, IsTheSameOnEveryRun) {
  const gfx::Pack again = gfx::MakePack();
  const gfx::Pack& first = gfxtest::ThePack();
  ASSERT_EQ(again.files.size(), first.files.size());
  for (std::size_t i = 0; i < first.files.size(); ++i) {
    EXPECT_EQ(again.files[i].path, first.files[i].path);
    EXPECT_TRUE(again.files[i].bytes == first.files[i].bytes) << first.files[i].path;
  }
}

}  // namespace
