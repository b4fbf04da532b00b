// MD2 models: the reader's axis mapping and texture coordinates, refusal of
// broken files, the CMD2 library and AttachSkin.
#include "assets/md2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "asset_files.h"
#include "assets/skin.h"
#include "entities/edict.h"
#include "fake_platform.h"
#include "glrec.h"
#include "shell/fatal.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"

namespace {

using assetfiles::Bytes;
using assetfiles::MD2Data;
using assetfiles::MD2FrameData;

// Two vertices, one triangle (0, 1, 0), three texture coordinates, two frames.
MD2Data SmallModel() {
  MD2Data m;
  m.vertex_count = 2;
  m.texcoords = {{10, 11}, {20, 21}, {30, 31}};
  // Three vertex indices followed by three texture-coordinate indices. The two sets differ, so
  // that using one in place of the other shows.
  m.triangles = {{0, 1, 0, 2, 0, 1}};
  MD2FrameData a;
  // Scale and offset differ on each axis, which makes a swapped axis visible in the decoded
  // numbers.
  a.scale[0] = 0.5f;
  a.scale[1] = 0.25f;
  a.scale[2] = 2.0f;
  a.translate[0] = 1.0f;
  a.translate[1] = 2.0f;
  a.translate[2] = 3.0f;
  a.verts = {{10, 20, 30, 0}, {0, 0, 0, 0}};
  // Keeps the default scale of 1 and offset of 0, so this frame shows the axis mapping alone.
  MD2FrameData b;
  b.verts = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  m.frames = {a, b};
  return m;
}

// The model library, the report guard and the animation phase are global, so they are put back
// before and after each test.
class MD2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &fake::Install();
    glrec::Reset();
    g_persistent.report_guard = 0;
    ResetCMD2Library();
    g_level.animation_phase = 0.0f;
  }
  void TearDown() override {
    ResetCMD2Library();
    g_persistent.report_guard = 0;
    g_level.animation_phase = 0.0f;
  }

  // Loads into the caller's model, so a test can load twice into the same one. The file is
  // overwritten each time.
  int Load(const Bytes& file, CMD2* model) {
    const std::string path = root_.Write("tris.md2", file);
    return model->LoadMD2(path.c_str());
  }

  fake::State* fake_ = nullptr;
  assetfiles::TempRoot root_;
};

TEST_F(MD2Test, DecodesVerticesIntoTheSystemsAxes) {
  CMD2 model;
  ASSERT_EQ(Load(assetfiles::EncodeMD2(SmallModel()), &model), 1);
  EXPECT_EQ(model.num_verts, 2);
  EXPECT_EQ(model.num_frames, 2);
  EXPECT_EQ(model.num_tris, 1);
  ASSERT_EQ(model.frames.size(), 2u);
  // (10, 20, 30), scale (0.5, 0.25, 2), translate (1, 2, 3).
  EXPECT_FLOAT_EQ(model.frames[0].verts[0], 7.0f);
  // The stored z goes second: 30 * 2 + 3 is 63. The first float came from y, 20 * 0.25 + 2 = 7,
  // and the third comes from x with its sign turned, -(10 * 0.5) - 1 = -6.
  EXPECT_FLOAT_EQ(model.frames[0].verts[1], 63.0f);
  EXPECT_FLOAT_EQ(model.frames[0].verts[2], -6.0f);
  // A vertex stored as zeros leaves just the offset, reordered and with the last sign turned: (1,
  // 2, 3) becomes (2, 3, -1).
  EXPECT_FLOAT_EQ(model.frames[0].verts[3], 2.0f);
  EXPECT_FLOAT_EQ(model.frames[0].verts[4], 3.0f);
  EXPECT_FLOAT_EQ(model.frames[0].verts[5], -1.0f);
  // Frame 1, unit scale: (4, 5, 6) becomes (5, 6, -4).
  EXPECT_FLOAT_EQ(model.frames[1].verts[3], 5.0f);
  EXPECT_FLOAT_EQ(model.frames[1].verts[4], 6.0f);
  EXPECT_FLOAT_EQ(model.frames[1].verts[5], -4.0f);
  EXPECT_TRUE(fake_->boxes.empty());
}

// Every byte value on every axis, in runs that are not a multiple of four
// long, decodes exactly as x = y s1 + t1, y = z s2 + t2, z = -x s0 - t0.
TEST_F(MD2Test, EveryStoredByteDecodesByTheFormula) {
  MD2Data m;
  // Three more than 256: x and y run through all byte values, and z does too because 7 is odd. The
  // three left over after groups of four test the end of the run.
  m.vertex_count = 259;
  MD2FrameData f;
  f.scale[0] = 0.173f;
  f.scale[1] = -1.37f;
  f.scale[2] = 0.0041f;
  f.translate[0] = -17.5f;
  f.translate[1] = 3.3f;
  f.translate[2] = -24.01f;
  for (int i = 0; i < m.vertex_count; ++i)
    f.verts.push_back({std::uint8_t(i), std::uint8_t(255 - i % 256), std::uint8_t(i * 7), std::uint8_t(i)});
  // The same frame twice, so an error in finding where the second frame begins shows as wrong
  // vertices there.
  m.frames = {f, f};
  CMD2 model;
  ASSERT_EQ(Load(assetfiles::EncodeMD2(m), &model), 1);
  for (int frame = 0; frame < 2; ++frame) {
    for (int i = 0; i < m.vertex_count; ++i) {
      const float x = f.verts[i][0], y = f.verts[i][1], z = f.verts[i][2];
      const float* v = &model.frames[frame].verts[3 * i];
      // Compared exactly and not within a tolerance, so the expressions here follow the decoder's
      // order of operations.
      ASSERT_EQ(v[0], y * f.scale[1] + f.translate[1]) << i;
      ASSERT_EQ(v[1], z * f.scale[2] + f.translate[2]) << i;
      ASSERT_EQ(v[2], (-x) * f.scale[0] - f.translate[0]) << i;
    }
  }
}

TEST_F(MD2Test, CornersTakeTheirTextureCoordinatesByIndex) {
  MD2Data m = SmallModel();
  m.skin_count = 2;  // 128 bytes of names come first and are skipped
  // A negative coordinate, because the stored values are signed 16-bit numbers.
  m.texcoords = {{10, 11}, {20, 21}, {-30, 31}};
  CMD2 model;
  ASSERT_EQ(Load(assetfiles::EncodeMD2(m), &model), 1);
  ASSERT_EQ(model.triangles.size(), 1u);
  const MD2Triangle& tri = model.triangles[0];
  EXPECT_EQ(tri.vertex[0], 0);
  EXPECT_EQ(tri.vertex[1], 1);
  EXPECT_EQ(tri.vertex[2], 0);
  // Texture-coordinate indices 2, 0, 1.
  const float want[6] = {-30, 31, 10, 11, 20, 21};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tri.st[i], want[i]) << i;
}

TEST_F(MD2Test, LargestFilesTheScratchTablesHold) {
  MD2Data m;
  m.skin_count = kMD2MaxSkins;
  m.vertex_count = kMD2MaxVerts;
  m.texcoords.assign(kMD2MaxTexCoords, {1, 2});
  // Uses the highest valid indices, 2069 for a vertex and 2047 for a texture coordinate, each one
  // below its table's size.
  m.triangles = {{0, 2069, 1, 0, 2047, 1}};
  MD2FrameData f;
  f.verts.assign(kMD2MaxVerts, {1, 2, 3, 0});
  f.verts[2069] = {255, 255, 255, 0};
  m.frames = {f};
  CMD2 model;
  ASSERT_EQ(Load(assetfiles::EncodeMD2(m), &model), 1);
  EXPECT_EQ(model.num_verts, 2070);
  EXPECT_FLOAT_EQ(model.frames[0].verts[2069 * 3], 255.0f);
  EXPECT_FLOAT_EQ(model.triangles[0].st[2], 1.0f);
}

// No count but the scratch tables' bounds the model: triangles and frames
// beyond the sizes of common MD2 tools (4096 and 512) load whole.
TEST_F(MD2Test, ManyTrianglesAndFramesLoad) {
  struct Case {
    const char* name;
    int triangles, frames;
  };
  const Case cases[] = {{"4097 triangles", 4097, 2}, {"600 frames", 3, 600}, {"both", 20000, 1100}};
  constexpr int kVerts = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MD2Data m;
    m.vertex_count = kVerts;
    for (int i = 0; i < kVerts; ++i) m.texcoords.push_back({static_cast<std::int16_t>(i), static_cast<std::int16_t>(2 * i)});
    for (int t = 0; t < c.triangles; ++t) {
      const auto a = static_cast<std::int16_t>(t % kVerts), b = static_cast<std::int16_t>((t + 1) % kVerts),
                 d = static_cast<std::int16_t>((t + 2) % kVerts);
      // The texture indices are the vertex indices moved round by one corner, so the two cannot be
      // confused.
      m.triangles.push_back({a, b, d, d, a, b});
    }
    for (int f = 0; f < c.frames; ++f) {
      MD2FrameData frame;
      // With all vertex bytes 0, the first float of every vertex equals the frame's number, which
      // identifies the frame that was read.
      frame.translate[1] = static_cast<float>(f);  // file y is the system's x
      frame.verts.assign(kVerts, {0, 0, 0, 0});
      m.frames.push_back(frame);
    }
    CMD2 model;
    ASSERT_EQ(Load(assetfiles::EncodeMD2(m), &model), 1);
    EXPECT_EQ(model.num_tris, c.triangles);
    EXPECT_EQ(model.num_frames, c.frames);
    ASSERT_EQ(model.triangles.size(), static_cast<std::size_t>(c.triangles));
    ASSERT_EQ(model.frames.size(), static_cast<std::size_t>(c.frames));
    // The last triangle shows that the whole table was read. With 4097 triangles it is number
    // 4096, with vertices 96, 97 and 98, so st[0] is 98 and st[5] is 2 * 97 = 194.
    const int last = c.triangles - 1;
    const MD2Triangle& tri = model.triangles.back();
    EXPECT_EQ(tri.vertex[0], last % kVerts);
    EXPECT_EQ(tri.vertex[2], (last + 2) % kVerts);
    EXPECT_FLOAT_EQ(tri.st[0], static_cast<float>((last + 2) % kVerts));       // corner 0 takes pair d
    EXPECT_FLOAT_EQ(tri.st[5], static_cast<float>(2 * ((last + 1) % kVerts)));  // corner 2's t from pair b
    EXPECT_FLOAT_EQ(model.frames.back().verts[0], static_cast<float>(c.frames - 1));
    EXPECT_FLOAT_EQ(model.frames.back().verts[3 * (kVerts - 1)], static_cast<float>(c.frames - 1));
  }
}

// Each broken file is refused with 0 and leaves the model empty.
TEST_F(MD2Test, BrokenFilesAreRefused) {
  const Bytes good = assetfiles::EncodeMD2(SmallModel());
  struct Case {
    const char* name;
    std::size_t at;      // header offset or byte position to change
    std::int32_t value;
    bool int16 = false;  // a 16-bit field in the body
  };
  // Body offsets of SmallModel: texcoords at 68, triangle at 80, frames at 92.
  const Case cases[] = {
      {"negative skin count", assetfiles::kMD2SkinCount, -1},
      {"33 skins", assetfiles::kMD2SkinCount, 33},
      {"negative vertex count", assetfiles::kMD2VertexCount, -1},
      {"2071 vertices", assetfiles::kMD2VertexCount, 2071},
      {"negative texture-coordinate count", assetfiles::kMD2TexCoordCount, -5},
      {"2049 texture coordinates", assetfiles::kMD2TexCoordCount, 2049},
      {"negative triangle count", assetfiles::kMD2TriangleCount, -1},
      {"negative frame count", assetfiles::kMD2FrameCount, -2},
      {"one frame more than the file holds", assetfiles::kMD2FrameCount, 3},
      {"huge frame count", assetfiles::kMD2FrameCount, 0x7FFFFFFF},
      {"huge triangle count", assetfiles::kMD2TriangleCount, 0x10000000},
      {"vertices beyond the file", assetfiles::kMD2VertexCount, 40},
      {"vertex index at the vertex count", 80 + 2, 2, true},
      {"negative vertex index", 80 + 0, -1, true},
      {"texture-coordinate index at the count", 80 + 6, 3, true},
      {"negative texture-coordinate index", 80 + 8, -32768, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes one field in a fresh copy, so that field alone causes the refusal. For
    // example, a third frame of 48 bytes would end at 92 + 144 = 236, while the file has 192
    // bytes. The huge counts also give table sizes too large for a signed 32-bit number.
    Bytes file = good;
    if (c.int16)
      assetfiles::PutInt16(file, c.at, c.value);
    else
      assetfiles::PutInt32(file, c.at, c.value);
    CMD2 model;
    ASSERT_EQ(Load(good, &model), 1);  // a failed load empties what was there
    EXPECT_EQ(Load(file, &model), 0);
    EXPECT_EQ(model.num_frames, 0);
    EXPECT_EQ(model.num_verts, 0);
    EXPECT_EQ(model.num_tris, 0);
    EXPECT_TRUE(model.frames.empty());
    EXPECT_TRUE(model.triangles.empty());
  }
  EXPECT_TRUE(fake_->boxes.empty());  // the spawners report
}

TEST_F(MD2Test, ShortFilesAreRefused) {
  const Bytes good = assetfiles::EncodeMD2(SmallModel());
  // The header is 68 bytes long: 67 cuts it short, 68 leaves nothing after it, and 85 ends inside
  // the triangle, which occupies bytes 80 to 91.
  for (std::size_t size : {std::size_t(0), std::size_t(10), std::size_t(67), std::size_t(68), std::size_t(85),
                           good.size() - 5}) {  // the last 4 bytes are GL commands
    SCOPED_TRACE(size);
    CMD2 model;
    EXPECT_EQ(Load(Bytes(good.begin(), good.begin() + size), &model), 0);
    EXPECT_TRUE(model.frames.empty());
  }
  CMD2 model;
  // A file that cannot be opened gives the same 0 as a broken one.
  EXPECT_EQ(model.LoadMD2("c:/Glimmerax/gfx/none.md2"), 0);
}

TEST_F(MD2Test, LibraryFindsPathsIgnoringCase) {
  CMD2* snork = new CMD2;
  // The index returned is the model's place in the library, counted from 0 in the order of
  // spawning.
  EXPECT_EQ(SpawnCMD2("c:/Glimmerax/gfx/Snork/tris.md2", snork), 0);
  EXPECT_EQ(SpawnCMD2("c:/Glimmerax/gfx/ninja.md2", new CMD2), 1);
  EXPECT_EQ(g_cmd2_library.count, 2);
  EXPECT_EQ(FindCMD2("C:/GLIMMERAX/GFX/SNORK/TRIS.MD2"), 0);
  EXPECT_EQ(g_cmd2_library[0].model, snork);
  EXPECT_EQ(FindCMD2("c:/glimmerax/gfx/NINJA.md2"), 1);
  EXPECT_EQ(FindCMD2("c:/Glimmerax/gfx/zumlin.md2"), -1);
  // A null path is a valid question and is answered like an unknown one.
  EXPECT_EQ(FindCMD2(nullptr), -1);
  ResetCMD2Library();
  EXPECT_EQ(FindCMD2("c:/Glimmerax/gfx/ninja.md2"), -1);
  EXPECT_EQ(g_cmd2_library.count, 0);
}

TEST_F(MD2Test, FullLibraryReturnsMinusOneAfterTheReport) {
  // Every slot is taken under a different name, and each index must follow the one before.
  for (int i = 0; i < kMaxCMD2s; ++i) ASSERT_EQ(SpawnCMD2(("m" + std::to_string(i)).c_str(), new CMD2), i);
  CMD2 extra;
  EXPECT_EQ(SpawnCMD2("extra", &extra), -1);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "SpawnCMD2: CMD2 library is full. Quitting.\n");
}

TEST_F(MD2Test, AttachSkinMakesFractionsOfTheSkinAsRead) {
  CMD2 model;
  model.triangles.push_back({{0, 0, 0}, {64, 32, 128, 0, 0, 128}});
  model.num_tris = 1;
  Skin zero{};
  zero.height = 128;
  // A zero size would mean dividing by zero, so the whole call does nothing. The other size is
  // valid here, yet the coordinates that depend on it stay as they are too.
  AttachSkin(&model, &zero);  // width 0: nothing changes
  EXPECT_EQ(model.triangles[0].st[0], 64.0f);
  EXPECT_EQ(model.triangles[0].st[5], 128.0f);
  Skin flat{};
  flat.width = 256;
  AttachSkin(&model, &flat);  // height 0: nothing changes either
  EXPECT_EQ(model.triangles[0].st[0], 64.0f);
  EXPECT_EQ(model.triangles[0].st[5], 128.0f);
  Skin skin{};
  skin.width = 256;
  skin.height = 128;
  AttachSkin(&model, &skin);
  // The first of each pair is divided by the width and the second by the height: 64 / 256 and 32 /
  // 128 both give 0.25, 128 / 256 gives 0.5 and 128 / 128 gives 1.
  const float want[6] = {0.25f, 0.25f, 0.5f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(model.triangles[0].st[i], want[i]) << i;
}

}  // namespace
