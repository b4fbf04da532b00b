// The articulated-model writer against the plug-in's reader, and Ginny.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "assets/kvx.h"
#include "entities/kvx_draw.h"
#include "entities/edict.h"
#include "gfx_test_util.h"
#include "kvx_encode.h"
#include "tool_platform.h"

namespace {

gfx::KvxTriangle Tri(float z) {
  gfx::KvxTriangle t;
  t.corner = {gfx::Vec3{0, 0, z}, gfx::Vec3{1, 0, z}, gfx::Vec3{0, 1, z}};
  t.st = {0, 0, 1, 0, 0, 1};
  return t;
}

// A root with two children; the second shares the first's mesh and copies
// its rotation; keys in two tracks.
std::vector<gfx::KvxPart> SmallFigure() {
  gfx::KvxPart root{"Root", "", "", {0, 0, 1}, {-1, -2, -3}, {1, 2, 3}, "body", {Tri(0), Tri(1)}, {}};
  gfx::KvxPart a{"ArmA", "Root", "", {2, 0, 0}, {-10, 0, 0}, {10, 0, 0}, "arm", {Tri(2)}, {}};
  gfx::KvxKey key;
  key.v = {gfx::Vec3{1, 2, 3}, gfx::Vec3{4, 5, 6}, gfx::Vec3{7, 8, 9}};
  a.tracks = {{key, key}, {}, {key}};
  gfx::KvxPart b{"ArmB", "Root", "ArmA", {-2, 0, 0}, {-10, 0, 0}, {10, 0, 0}, "arm", {Tri(5)}, {}};
  return {root, a, b};
}

Part* Load(const std::vector<gfx::KvxPart>& parts, const std::string& name, Edict& edict) {
  gfx::InstallToolPlatform();
  ResetModelLibraries();
  const auto dir = gfxtest::TempDir("kvx");
  const std::string path = gfxtest::WriteFile(dir, name, gfx::EncodeKVX(parts));
  edict = Edict{};
  if (!LoadKVX(path.c_str(), &edict)) return nullptr;
  return edict.root_part;
}

TEST(KvxWriter, ReaderBuildsTheHierarchy) {
  Edict edict;
  Part* root = Load(SmallFigure(), "small.kvx", edict);
  ASSERT_NE(root, nullptr) << gfx::LastReport();
  EXPECT_EQ(root->name, "Root");
  EXPECT_EQ(root->father, nullptr);
  EXPECT_FLOAT_EQ(root->offset[2], 1);
  EXPECT_FLOAT_EQ(root->rotation_min[kAboutZ], -2);
  EXPECT_FLOAT_EQ(root->rotation_max[kAboutY], 3);
  ASSERT_NE(root->children[0], nullptr);
  ASSERT_NE(root->children[1], nullptr);
  EXPECT_EQ(root->children[2], nullptr);
  Part* a = root->children[0];
  Part* b = root->children[1];
  EXPECT_EQ(a->name, "ArmA");
  EXPECT_EQ(b->name, "ArmB");
  EXPECT_EQ(b->brother, a);
  EXPECT_EQ(a->brother, nullptr);
  // One Model per mesh name: the second arm shares the first's triangles.
  EXPECT_EQ(a->model, b->model);
  EXPECT_NE(root->model, a->model);
  ASSERT_GE(a->model, 0);
  EXPECT_EQ(g_model_library[root->model].model->num_tris, 2);
  EXPECT_EQ(g_model_library[a->model].model->num_tris, 1);
  EXPECT_FLOAT_EQ(g_model_library[a->model].model->triangles[0].corner[0][2], 2);
  // Keys stay with their tracks, in file order.
  EXPECT_EQ(a->tracks[0].size(), 2u);
  EXPECT_EQ(a->tracks[1].size(), 0u);
  ASSERT_EQ(a->tracks[2].size(), 1u);
  EXPECT_FLOAT_EQ(a->tracks[2][0].v[2][1], 8);
  ResetModelLibraries();
}

// Ginny as the plug-in reads her.
class GinnyFile : public testing::Test {
 protected:
  void SetUp() override {
    root_ = Load(gfxtest::ThePack().ginny, "ginny.kvx", edict_);
    ASSERT_NE(root_, nullptr) << gfx::LastReport();
  }
  void TearDown() override { ResetModelLibraries(); }
  Edict edict_;
  Part* root_ = nullptr;
};

TEST_F(GinnyFile, HasTheJointTheBeatBends) {
  Part* p = root_->children[0];
  ASSERT_NE(p, nullptr);
  p = p->children[0];
  ASSERT_NE(p, nullptr);
  p = p->children[2];
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, "r_arm");
  // The beat sets 20 b about x and -10 b about y; her limits take them.
  EXPECT_LE(p->rotation_min[kAboutX], 0);
  EXPECT_GE(p->rotation_max[kAboutX], 20);
  EXPECT_LE(p->rotation_min[kAboutY], -10);
  EXPECT_GE(p->rotation_max[kAboutY], 0);
}

// Every piece is drawn (a Part without a mesh would hide its subtree), its
// limits hold the rest angle 0 (or it would never move), and it sways a little.
void Walk(const Part* p, int& count, float& zlo, float& zhi, const float base[3]) {
  ASSERT_GE(p->model, 0) << p->name << " has no mesh";
  float at[3];
  for (int k = 0; k < 3; ++k) at[k] = base[k] + p->offset[k];
  for (int a = 0; a < 3; ++a) {
    EXPECT_LE(p->rotation_min[a], 0) << p->name;
    EXPECT_GE(p->rotation_max[a], 0) << p->name;
    EXPECT_LE(p->rotation_max[a] - p->rotation_min[a], 60) << p->name << " swings too far";
  }
  const Model* m = g_model_library[p->model].model;
  for (const ModelTriangle& t : m->triangles)
    for (const auto& c : t.corner) zlo = std::min(zlo, at[2] + c[2]), zhi = std::max(zhi, at[2] + c[2]);
  ++count;
  for (const Part* c : p->children) {
    if (!c) break;
    Walk(c, count, zlo, zhi, at);
  }
}

TEST_F(GinnyFile, EveryPieceShowsAndSways) {
  int count = 0;
  float zlo = 1e9f, zhi = -1e9f;
  const float origin[3] = {0, 0, 0};
  Walk(root_, count, zlo, zhi, origin);
  EXPECT_EQ(count, static_cast<int>(gfxtest::ThePack().ginny.size())) << "every Part is linked into the tree";
  // About 100 units tall, centred on the root so she stands in the middle of the view.
  EXPECT_GT(zhi - zlo, 90);
  EXPECT_LT(zhi - zlo, 110);
  EXPECT_LT(std::fabs(zhi + zlo), 20);
}

TEST_F(GinnyFile, PiecesOverlapTheirFathers) {
  // Each piece, placed in its father's frame, overlaps its father's piece a
  // little, so the glow has no gaps.
  auto bounds = [](const gfx::KvxPart& p, gfx::Vec3 at, gfx::Vec3& lo, gfx::Vec3& hi) {
    lo = {1e9f, 1e9f, 1e9f}, hi = {-1e9f, -1e9f, -1e9f};
    for (const auto& t : p.tris)
      for (const auto& c : t.corner) {
        lo = {std::min(lo.x, c.x + at.x), std::min(lo.y, c.y + at.y), std::min(lo.z, c.z + at.z)};
        hi = {std::max(hi.x, c.x + at.x), std::max(hi.y, c.y + at.y), std::max(hi.z, c.z + at.z)};
      }
  };
  for (const gfx::KvxPart& part : gfxtest::ThePack().ginny) {
    if (part.father.empty()) continue;
    const gfx::KvxPart* father = nullptr;
    for (const gfx::KvxPart& f : gfxtest::ThePack().ginny)
      if (f.name == part.father) father = &f;
    ASSERT_NE(father, nullptr);
    gfx::Vec3 a0, a1, b0, b1;
    bounds(part, part.offset, a0, a1);
    bounds(*father, {0, 0, 0}, b0, b1);
    const bool overlap = a0.x < b1.x && b0.x < a1.x && a0.y < b1.y && b0.y < a1.y && a0.z < b1.z && b0.z < a1.z;
    EXPECT_TRUE(overlap) << part.name << " does not touch " << part.father;
  }
}

TEST_F(GinnyFile, HasKeysInHerTracks) {
  int keys = 0;
  for (int i = 0; i < g_part_library.count; ++i)
    for (const auto& track : g_part_library[i].tracks) keys += static_cast<int>(track.size());
  EXPECT_GT(keys, 10);
}

}  // namespace
