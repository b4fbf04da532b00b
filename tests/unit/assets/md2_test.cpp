// MD2 models: the reader's axis mapping and texture coordinates, refusal of
// broken files, the CMD2 library, AttachSkin, and the drawing with its frame
// advance, blend and shadow.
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
  m.triangles = {{0, 1, 0, 2, 0, 1}};
  MD2FrameData a;
  a.scale[0] = 0.5f;
  a.scale[1] = 0.25f;
  a.scale[2] = 2.0f;
  a.translate[0] = 1.0f;
  a.translate[1] = 2.0f;
  a.translate[2] = 3.0f;
  a.verts = {{10, 20, 30, 0}, {0, 0, 0, 0}};
  MD2FrameData b;
  b.verts = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  m.frames = {a, b};
  return m;
}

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
  EXPECT_FLOAT_EQ(model.frames[0].verts[1], 63.0f);
  EXPECT_FLOAT_EQ(model.frames[0].verts[2], -6.0f);
  EXPECT_FLOAT_EQ(model.frames[0].verts[3], 2.0f);
  EXPECT_FLOAT_EQ(model.frames[0].verts[4], 3.0f);
  EXPECT_FLOAT_EQ(model.frames[0].verts[5], -1.0f);
  // Frame 1, unit scale: (4, 5, 6) becomes (5, 6, -4).
  EXPECT_FLOAT_EQ(model.frames[1].verts[3], 5.0f);
  EXPECT_FLOAT_EQ(model.frames[1].verts[4], 6.0f);
  EXPECT_FLOAT_EQ(model.frames[1].verts[5], -4.0f);
  // Each key frame's box: frame 0 from (2, 3, -6) to (7, 63, -1).
  ASSERT_EQ(model.bounds.size(), 2u);
  const MD2Bounds& box = model.bounds[0];
  EXPECT_EQ((std::array<float, 6>{box.lo[0], box.lo[1], box.lo[2], box.hi[0], box.hi[1], box.hi[2]}),
            (std::array<float, 6>{2, 3, -6, 7, 63, -1}));
  const MD2Bounds& second = model.bounds[1];  // (3, 4, -1) and (5, 6, -4)
  EXPECT_EQ((std::array<float, 6>{second.lo[0], second.lo[1], second.lo[2], second.hi[0], second.hi[1], second.hi[2]}),
            (std::array<float, 6>{2, 3, -4, 5, 6, -1}));
  EXPECT_TRUE(fake_->boxes.empty());
}

// Every byte value on every axis, in runs that are not a multiple of four
// long, decodes exactly as x = y s1 + t1, y = z s2 + t2, z = -x s0 - t0.
TEST_F(MD2Test, EveryStoredByteDecodesByTheFormula) {
  MD2Data m;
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
  m.frames = {f, f};
  CMD2 model;
  ASSERT_EQ(Load(assetfiles::EncodeMD2(m), &model), 1);
  for (int frame = 0; frame < 2; ++frame) {
    for (int i = 0; i < m.vertex_count; ++i) {
      const float x = f.verts[i][0], y = f.verts[i][1], z = f.verts[i][2];
      const float* v = &model.frames[frame].verts[3 * i];
      ASSERT_EQ(v[0], y * f.scale[1] + f.translate[1]) << i;
      ASSERT_EQ(v[1], z * f.scale[2] + f.translate[2]) << i;
      ASSERT_EQ(v[2], (-x) * f.scale[0] - f.translate[0]) << i;
    }
  }
}

TEST_F(MD2Test, CornersTakeTheirTextureCoordinatesByIndex) {
  MD2Data m = SmallModel();
  m.skin_count = 2;  // 128 bytes of names come first and are skipped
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
      m.triangles.push_back({a, b, d, d, a, b});
    }
    for (int f = 0; f < c.frames; ++f) {
      MD2FrameData frame;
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
  for (std::size_t size : {std::size_t(0), std::size_t(10), std::size_t(67), std::size_t(68), std::size_t(85),
                           good.size() - 5}) {  // the last 4 bytes are GL commands
    SCOPED_TRACE(size);
    CMD2 model;
    EXPECT_EQ(Load(Bytes(good.begin(), good.begin() + size), &model), 0);
    EXPECT_TRUE(model.frames.empty());
  }
  CMD2 model;
  EXPECT_EQ(model.LoadMD2("c:/Glimmerax/gfx/none.md2"), 0);
}

TEST_F(MD2Test, LibraryFindsPathsIgnoringCase) {
  CMD2* snork = new CMD2;
  EXPECT_EQ(SpawnCMD2("c:/Glimmerax/gfx/Snork/tris.md2", snork), 0);
  EXPECT_EQ(SpawnCMD2("c:/Glimmerax/gfx/ninja.md2", new CMD2), 1);
  EXPECT_EQ(g_cmd2_library.count, 2);
  EXPECT_EQ(FindCMD2("C:/GLIMMERAX/GFX/SNORK/TRIS.MD2"), 0);
  EXPECT_EQ(g_cmd2_library[0].model, snork);
  EXPECT_EQ(FindCMD2("c:/glimmerax/gfx/NINJA.md2"), 1);
  EXPECT_EQ(FindCMD2("c:/Glimmerax/gfx/zumlin.md2"), -1);
  EXPECT_EQ(FindCMD2(nullptr), -1);
  ResetCMD2Library();
  EXPECT_EQ(FindCMD2("c:/Glimmerax/gfx/ninja.md2"), -1);
  EXPECT_EQ(g_cmd2_library.count, 0);
}

TEST_F(MD2Test, FullLibraryReturnsMinusOneAfterTheReport) {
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
  const float want[6] = {0.25f, 0.25f, 0.5f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(model.triangles[0].st[i], want[i]) << i;
}

// ---- Drawing

void SetVertices(MD2Frame& frame, std::initializer_list<float> values) { std::copy(values.begin(), values.end(), frame.verts); }

// A model whose frame f has its vertex 0 at (f, 2f, 3f), vertex 1 at
// (10f, 0, 0) and vertex 2 at (0, 0, 0), one triangle (0, 1, 2).
CMD2* CountingModel(int frames) {
  CMD2* model = new CMD2;
  model->AllocateFrames(frames, 3);
  model->num_tris = 1;
  model->triangles.push_back({{0, 1, 2}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}});
  for (int f = 0; f < frames; ++f) {
    const float v = static_cast<float>(f);
    SetVertices(model->frames[f], {v, 2 * v, 3 * v, 10 * v, 0, 0, 0, 0, 0});
  }
  return model;
}

class MD2DrawTest : public MD2Test {
 protected:
  void SetUp() override {
    MD2Test::SetUp();
    model_ = CountingModel(12);
    SpawnCMD2("c:/Glimmerax/gfx/count.md2", model_);
    edict_ = Edict{};
    edict_.model = model_;
  }
  void SetFrames(int frame, int next, int end, int loop) {
    edict_.frame = frame;
    edict_.next_frame = next;
    edict_.end_frame = end;
    edict_.loop_frame = loop;
  }
  // The object-space position of corner 0 of the last drawing.
  std::array<double, 3> Corner0() const { return glrec::Vertices().at(glrec::Vertices().size() - 3).object; }

  CMD2* model_ = nullptr;
  Edict edict_{};
};

TEST_F(MD2DrawTest, HalfPhaseBlendsHalfway) {
  SetFrames(0, 2, 5, 0);
  g_level.animation_phase = 0.5f;
  SetVertices(model_->frames[2], {2, 4, 6, 0, 0, 0, 0, 0, 0});
  DrawCMD2(&edict_);
  EXPECT_EQ(glrec::Count("glBegin"), 1);
  EXPECT_EQ(glrec::CallsNamed("glBegin")[0].args[0], GL_TRIANGLES);
  ASSERT_EQ(glrec::Vertices().size(), 3u);
  EXPECT_EQ(Corner0(), (std::array<double, 3>{1, 2, 3}));
  // Each corner's texture coordinate is set before its vertex.
  const auto names = glrec::CallNames();
  EXPECT_EQ(names, (std::vector<std::string>{"glBegin", "glTexCoord2f", "glVertex3f", "glTexCoord2f", "glVertex3f",
                                             "glTexCoord2f", "glVertex3f", "glEnd"}));
  EXPECT_EQ(glrec::Vertices()[1].tex, (std::array<double, 2>{0.3f, 0.4f}));
  EXPECT_EQ(edict_.frame, 0);  // below 1 the frames stay
  EXPECT_EQ(edict_.next_frame, 2);
}

// Vertices shared by several corners, named in scattered order, some by no
// corner: every corner reaches GL as its own vertex's blend, computed in
// single precision exactly as k * A + w * B, whatever was drawn before with
// the same model.
TEST_F(MD2DrawTest, EveryCornerTakesItsVertexBlendToTheBit) {
  constexpr int kVerts = 7;
  constexpr int kFrames = 4;
  CMD2* shared = new CMD2;
  shared->AllocateFrames(kFrames, kVerts);
  const std::vector<std::array<std::int32_t, 3>> corners = {{6, 0, 3}, {3, 3, 1}, {0, 6, 2}, {5, 1, 6}, {2, 2, 2}};
  for (const auto& c : corners) shared->triangles.push_back({{c[0], c[1], c[2]}, {0, 0, 0, 0, 0, 0}});
  shared->num_tris = static_cast<std::int32_t>(corners.size());
  for (int f = 0; f < kFrames; ++f)
    for (int i = 0; i < 3 * kVerts; ++i) shared->frames[f].verts[i] = 0.1f * static_cast<float>((i * 37 + f * 11) % 23) - 1.3f / static_cast<float>(f + 1);
  SpawnCMD2("c:/Glimmerax/gfx/shared.md2", shared);
  edict_.model = shared;

  struct Case {
    float phase;
    int frame, next;   // before the drawing
    int drawn_a, drawn_b;  // the key frames blended
    float w;           // the weight drawn
  };
  const Case cases[] = {
      {0.5f, 0, 1, 0, 1, 0.5f}, {0.25f, 2, 3, 2, 3, 0.25f}, {0.7f, 3, 1, 3, 1, 0.7f},
      {1.0f, 1, 2, 2, 3, 0.0f},  // advances, drawn on the new frame
      {0.5f, 1, 2, 1, 2, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << " frames " << c.frame << ", " << c.next);
    SetFrames(c.frame, c.next, kFrames - 1, 0);
    g_level.animation_phase = c.phase;
    glrec::Reset();
    DrawCMD2(&edict_);
    ASSERT_EQ(glrec::Vertices().size(), 3 * corners.size());
    const float* a = shared->frames[c.drawn_a].verts;
    const float* b = shared->frames[c.drawn_b].verts;
    const float k = 1.0f - c.w;
    for (std::size_t t = 0; t < corners.size(); ++t) {
      for (int corner = 0; corner < 3; ++corner) {
        const int i = corners[t][corner];
        std::array<double, 3> want;
        for (int x = 0; x < 3; ++x) want[x] = static_cast<float>(k * a[3 * i + x] + c.w * b[3 * i + x]);
        EXPECT_EQ(glrec::Vertices()[3 * t + corner].object, want) << "triangle " << t << " corner " << corner;
      }
    }
  }
}

TEST_F(MD2DrawTest, FullPhaseAdvancesAndDrawsOnTheNewFrame) {
  SetFrames(3, 4, 8, -1);
  g_level.animation_phase = 1.0f;
  DrawCMD2(&edict_);
  EXPECT_EQ(edict_.frame, 4);
  EXPECT_EQ(edict_.next_frame, 5);
  EXPECT_EQ(Corner0(), (std::array<double, 3>{4, 8, 12}));
  EXPECT_EQ(g_level.animation_phase, 1.0f);  // Render resets the phase, not the drawing
}

TEST_F(MD2DrawTest, AdvanceRulesGiveTheSequences) {
  struct Case {
    const char* name;
    int frame, next, end, loop;
    std::vector<std::array<int, 2>> pairs;
  };
  const Case cases[] = {
      {"loop closes from 3 back to 0", 0, 1, 3, 0, {{1, 2}, {2, 3}, {3, 0}, {0, 1}, {1, 2}}},
      {"last frame held", 0, 1, 3, -1, {{1, 2}, {2, 3}, {3, 3}, {3, 3}}},
      {"shortened under the current frame", 9, 10, 5, 2, {{2, 3}, {3, 4}}},
      {"shortened with no loop", 9, 10, 5, -1, {{5, 5}, {5, 5}}},
      {"held frame stays for ever", 7, 7, 7, -1, {{7, 7}, {7, 7}, {7, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFrames(c.frame, c.next, c.end, c.loop);
    g_level.animation_phase = 1.0f;
    for (const auto& pair : c.pairs) {
      DrawCMD2(&edict_);
      EXPECT_EQ(edict_.frame, pair[0]);
      EXPECT_EQ(edict_.next_frame, pair[1]);
    }
  }
}

TEST_F(MD2DrawTest, NoSkinOrNoModelDrawsNothingAndKeepsTheFrames) {
  SetFrames(1, 2, 5, 0);
  g_level.animation_phase = 1.0f;
  edict_.skin = -1;
  DrawCMD2(&edict_);
  DrawCMD2Shadow(&edict_);
  edict_.skin = 0;
  edict_.model = nullptr;
  DrawCMD2(&edict_);
  DrawCMD2Shadow(&edict_);
  EXPECT_TRUE(glrec::Calls().empty());
  EXPECT_EQ(edict_.frame, 1);
  EXPECT_EQ(edict_.next_frame, 2);
}

// A user's model may have fewer frames than a kind's tables name: the
// drawing shows the nearest frame it has.
TEST_F(MD2DrawTest, FramesOutsideTheModelShowTheNearestFrame) {
  CMD2* small = CountingModel(2);
  edict_.model = small;
  g_level.animation_phase = 0.5f;
  SetFrames(123, 127, 134, -1);
  DrawCMD2(&edict_);
  EXPECT_EQ(Corner0(), (std::array<double, 3>{1, 2, 3}));
  SetFrames(-4, 1, 134, -1);
  DrawCMD2(&edict_);
  EXPECT_EQ(Corner0(), (std::array<double, 3>{0.5, 1, 1.5}));
  DrawCMD2Shadow(&edict_);  // frame -4 shows frame 0
  EXPECT_EQ(Corner0(), (std::array<double, 3>{0, -23, 24}));
  SetFrames(40, 41, 45, 40);
  g_level.animation_phase = 1.0f;
  DrawCMD2(&edict_);
  EXPECT_EQ(edict_.frame, 41);  // the edict's own sequence runs on
  EXPECT_EQ(Corner0(), (std::array<double, 3>{1, 2, 3}));
  delete small;

  CMD2 empty;
  edict_.model = &empty;
  glrec::Reset();
  DrawCMD2(&edict_);
  DrawCMD2Shadow(&edict_);
  EXPECT_TRUE(glrec::Vertices().empty());
}

// A camera inside a figure would show its insides: a model whose box (of
// both key frames blended, where the edict stands, at its scale) holds the
// eye is not drawn, and its frames run on. Just outside the box it is drawn.
TEST_F(MD2DrawTest, AModelWhoseBoxHoldsTheEyeIsNotDrawn) {
  // Frame 0 fills x -2..2, y 0..10, z -1..1; frame 1 the same moved 6 along x.
  for (int f = 0; f < 12; ++f) {
    const float x = f == 0 ? 0.0f : 6.0f;
    SetVertices(model_->frames[f], {x - 2, 0, -1, x + 2, 10, 1, x, 5, 0});
  }
  model_->ComputeBounds();
  struct Case {
    const char* name;
    int frame, next;
    float phase;
    std::array<float, 3> eye;  // in the model's units
    bool drawn;
  };
  const Case cases[] = {
      {"in the middle of the key frame", 0, 0, 0.5f, {0, 5, 0}, false},
      {"just outside its side", 0, 0, 0.5f, {2.01f, 5, 0}, true},
      {"just outside its top", 0, 0, 0.5f, {0, 10.01f, 0}, true},
      {"just outside its front", 0, 0, 0.5f, {0, 5, -1.01f}, true},
      {"in the box of the frame blended towards", 0, 1, 0.5f, {6, 5, 0}, false},
      {"between the two blended frames", 0, 1, 0.5f, {3, 5, 0.5f}, false},
      {"in the frame advanced to", 11, 1, 1.0f, {6, 9.9f, -0.9f}, false},
      {"in the frame advanced from", 0, 1, 1.0f, {0, 5, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFrames(c.frame, c.next, 11, 0);
    g_level.animation_phase = c.phase;
    glrec::Reset();
    // The view and the edict's placement: any turn and scale, then the eye's point moved to the origin.
    glRotatef(37.0f, 0.3f, 1.0f, 0.2f);
    glScalef(0.3f, 0.3f, 0.3f);
    glTranslatef(-c.eye[0], -c.eye[1], -c.eye[2]);
    DrawCMD2(&edict_);
    EXPECT_EQ(glrec::Vertices().size(), c.drawn ? 3u : 0u);
    EXPECT_EQ(glrec::Count("glBegin"), c.drawn ? 1 : 0);
    if (c.phase >= 1.0f) {
      EXPECT_EQ(edict_.frame, c.next) << "the frames advance, drawn or not";
    }
  }
  // A model built in code, its boxes not known, is drawn wherever the eye is.
  model_->bounds.clear();
  SetFrames(0, 0, 11, 0);
  g_level.animation_phase = 0.5f;
  glrec::Reset();
  glTranslatef(0, -5, 0);
  DrawCMD2(&edict_);
  EXPECT_EQ(glrec::Vertices().size(), 3u);
}

// Nearer to a figure's box than the near clipping plane, the plane would
// slice the figure: it is left out, unless it is the camera edict, whose
// own camera watches it from a chosen distance and leaves it out only from
// inside.
TEST_F(MD2DrawTest, NearerThanTheNearPlaneOnlyTheCameraEdictIsDrawn) {
  for (int f = 0; f < 12; ++f) SetVertices(model_->frames[f], {-2, 0, -1, 2, 10, 1, 0, 5, 0});
  model_->ComputeBounds();
  constexpr float kScale = 0.5f;  // 4 world units of the near plane are 8 of the model's
  struct Case {
    const char* name;
    float in_front;  // model units from the box's front face to the eye
    bool camera_edict;
    bool drawn;
  };
  const Case cases[] = {
      {"3.95 units from its face", 7.9f, false, false},
      {"4.05 units from its face", 8.1f, false, true},
      {"the camera's own figure, 3.95 units from its face", 7.9f, true, true},
      {"the camera's own figure, inside", -1.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFrames(0, 0, 11, 0);
    g_level.animation_phase = 0.5f;
    g_level.camera_edict = c.camera_edict ? &edict_ : nullptr;
    glrec::Reset();
    glMatrixMode(GL_PROJECTION);
    glFrustum(-2.0, 2.0, -1.5, 1.5, 4.0, 4096.0);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(-20.0f, 0.0f, 1.0f, 0.0f);
    glScalef(kScale, kScale, kScale);
    glTranslatef(0.0f, -5.0f, 1.0f + c.in_front);  // the eye at (0, 5, -1 - in_front)
    DrawCMD2(&edict_);
    EXPECT_EQ(glrec::Vertices().size(), c.drawn ? 3u : 0u);
  }
  g_level.camera_edict = nullptr;
  // Without a perspective projection there is no near plane to keep away from.
  glrec::Reset();
  glScalef(kScale, kScale, kScale);
  glTranslatef(0.0f, -5.0f, 1.0f + 0.1f);
  DrawCMD2(&edict_);
  EXPECT_EQ(glrec::Vertices().size(), 3u);
}

TEST_F(MD2DrawTest, ShadowFlattensTheCurrentFrame) {
  SetVertices(model_->frames[1], {5, 10, -2, 0, 0, 0, 0, 0, 0});
  SetFrames(1, 2, 5, 0);
  g_level.animation_phase = 0.5f;  // ignored: the shadow shows `frame`
  glEnable(GL_TEXTURE_2D);
  DrawCMD2Shadow(&edict_);
  ASSERT_EQ(glrec::Vertices().size(), 3u);
  EXPECT_EQ(glrec::Vertices()[0].object, (std::array<double, 3>{5, -23, 32}));
  EXPECT_EQ(glrec::Vertices()[1].object, (std::array<double, 3>{0, -23, 24}));
  EXPECT_EQ(glrec::Vertices()[0].color, (std::array<double, 4>{0, 0, 0, 0.3f}));
  EXPECT_EQ(glrec::CallNames(), (std::vector<std::string>{"glEnable", "glDisable", "glColor4f", "glBegin",
                                                           "glVertex3f", "glVertex3f", "glVertex3f", "glEnd",
                                                           "glEnable"}));
  EXPECT_EQ(glrec::CallsNamed("glDisable")[0].args[0], GL_TEXTURE_2D);
  EXPECT_TRUE(glrec::Enabled(GL_TEXTURE_2D));
  EXPECT_EQ(edict_.frame, 1);
}

}  // namespace
