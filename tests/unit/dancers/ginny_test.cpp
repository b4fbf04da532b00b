// Ginny: her spawn from the hierarchy file and its failure, the beat that
// brings her nearer and bends her joint, her drawing straight ahead of the
// viewer with its state put back, and F8.
#include "dancers/ginny.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/kvx.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "fake_platform.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "glrec.h"
#include "platform/platform.h"
#include "saved_globals.h"
#include "shell/camera.h"
#include "shell/level.h"
#include "world_art.h"

namespace {

// Every test starts from a fresh plugin with empty edict lists and model libraries, and TearDown
// empties them again, so a piece that FindPart returns by name comes from the test's own spawn.
// saved_ is built before SetUp runs and destroyed after TearDown.
class GinnyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    ResetEdictLists();
    ResetModelLibraries();
  }
  void TearDown() override {
    ResetEdictLists();
    ResetModelLibraries();
  }

  // Follows the first child twice, then child slot 2, with no null checks, so it may be called
  // only after a spawn that loaded the hierarchy.
  Part* Joint(Edict* ginny) { return ginny->root_part->children[0]->children[0]->children[2]; }

  support::SavedGlobals saved_;
  fake::State* fake_ = nullptr;
};

TEST_F(GinnyTest, SpawnsHiddenAtDepthHundredWithHerHierarchy) {
  Edict* e = SpawnGinny();
  ASSERT_NE(e, nullptr);
  // SetUp emptied the lists, so the first allocation takes slot 0.
  EXPECT_EQ(e, &g_edicts.slots[0]);
  // Equality rather than a bit test: kEdictVisible must be absent, which is what keeps her hidden.
  EXPECT_EQ(e->flags, kEdictSpawned);
  EXPECT_EQ(e->origin[2], -100.0f);
  EXPECT_EQ(e->color[3], 0.1f);
  ASSERT_NE(e->root_part, nullptr);
  EXPECT_EQ(e->root_part, FindPart("Hips"));
  EXPECT_EQ(e->on_frame, &GinnyBeat);
  EXPECT_EQ(e->on_draw, &DrawGinny);
  EXPECT_EQ(e->on_timer, nullptr);
  EXPECT_EQ(e->on_view, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
}

TEST_F(GinnyTest, AnUnreadableFileLeavesABlankEdictAndTheReport) {
  const assetfiles::TempRoot empty;  // no ginny.kvx under this root
  Edict* e = SpawnGinny();
  // A failed load still returns an edict, so a non-null result does not prove success; the zero
  // flags and missing callbacks do.
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->flags, 0u);
  EXPECT_EQ(e->on_frame, nullptr);
  EXPECT_EQ(e->on_draw, nullptr);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  // The report names the path that was asked for, not the temporary root.
  EXPECT_EQ(fake_->boxes[0].text, "SpawnGinny: Cannot load file c:/Glimmerax/gfx/ginny.kvx!");
  EXPECT_EQ(fake_->boxes[0].caption, "Plug-In: ERROR");
}

TEST_F(GinnyTest, TheBeatBringsHerNearerAndBendsTheJoint) {
  struct Case {
    float beat;
    float depth, about_x, about_y;
  };
  // Depth is -100 + 20 * beat and the joint turns 20 * beat about x and -10 * beat about y. The
  // cases share one edict, so they also show that values are set, not added up: after 10 at beat
  // 0.5, beat 1 gives 20, not 30.
  const Case cases[] = {{0.0f, -100.0f, 0.0f, 0.0f}, {0.5f, -90.0f, 10.0f, -5.0f}, {1.0f, -80.0f, 20.0f, -10.0f}};
  Edict* e = SpawnGinny();
  ASSERT_NE(e, nullptr);
  Part* joint = Joint(e);
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint, FindPart("Head"));
  // A nonzero start, so that a beat writing or clearing this axis would show.
  joint->rotation[kAboutZ] = 7.0f;
  const float disco[3] = {0.25f, 0.5f, 0.75f};
  for (int c = 0; c < 3; ++c) g_level.disco_colour[c] = disco[c];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beat);
    g_level.beat_level = c.beat;
    GinnyBeat(e, nullptr);
    EXPECT_EQ(e->origin[2], c.depth);
    EXPECT_EQ(joint->rotation[kAboutX], c.about_x);
    EXPECT_EQ(joint->rotation[kAboutY], c.about_y);
    EXPECT_EQ(joint->rotation[kAboutZ], 7.0f);  // left to the random walk
    for (int k = 0; k < 3; ++k) EXPECT_EQ(e->color[k], disco[k]);
    EXPECT_EQ(e->color[3], 0.1f);
  }
}

TEST_F(GinnyTest, WithoutTheJointsChainTheBeatMovesNoPiece) {
  // A root with two children: no child slot 2 below the first child's first child.
  Edict e{};
  // Value-initialised parts have null children, so the walk to the joint ends at below's empty
  // slot 2.
  Part root{}, first{}, below{};
  root.children[0] = &first;
  first.children[0] = &below;
  // 3 differs from the 20 and -10 that a full beat would write.
  for (Part* p : {&root, &first, &below})
    for (float& r : p->rotation) r = 3.0f;
  Edict none{};
  g_level.beat_level = 1.0f;
  GinnyBeat(&none, nullptr);  // no hierarchy at all
  e.root_part = &root;
  GinnyBeat(&e, nullptr);
  // The depth follows the beat even when there is no joint to bend.
  EXPECT_EQ(e.origin[2], -80.0f);
  for (Part* p : {&root, &first, &below})
    for (float r : p->rotation) EXPECT_EQ(r, 3.0f);
}

TEST_F(GinnyTest, DrawsStraightAheadWhateverTheCameraAndPutsTheStateBack) {
  Edict* e = SpawnGinny();
  ASSERT_NE(e, nullptr);
  e->flags |= kEdictVisible;
  e->origin[2] = -90.0f;
  // Move and turn the camera, so that drawing under the world view would miss the (0, 0, -90)
  // expected below.
  g_level.view_origin[0] = 50.0f;
  g_level.view_angles[1] = 70.0f;
  glrec::Reset();
  // Set each state to something other than what her drawing uses, so that a missing restore is
  // visible. These calls are recorded too.
  glShadeModel(GL_SMOOTH);
  glEnable(GL_POLYGON_SMOOTH);
  glEnable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_MODELVIEW);
  LoadView();
  // Counted after LoadView, so the names compared below start with DrawWorldEdicts.
  const std::size_t before = glrec::Calls().size();
  DrawWorldEdicts();

  // Every piece's first corner is its origin: the root's lands at (0, 0, z)
  // in eye space, and nothing was textured.
  const auto& v = glrec::Vertices();
  // Six pieces of one triangle each.
  ASSERT_EQ(v.size(), 6u * 3u);
  EXPECT_NEAR(v[0].eye[0], 0.0, 1e-9);
  EXPECT_NEAR(v[0].eye[1], 0.0, 1e-9);
  EXPECT_NEAR(v[0].eye[2], -90.0, 1e-9);
  EXPECT_EQ(v[0].primitive, static_cast<GLenum>(GL_TRIANGLES));

  const std::vector<std::string> expected_head = {"glShadeModel", "glDisable", "glBlendFunc", "glPushMatrix",
                                                  "glLoadIdentity", "glTranslatef", "glRotatef", "glDisable"};
  const auto all = glrec::CallNames();
  const std::vector<std::string> names(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  const auto start = std::find(names.begin(), names.end(), "glShadeModel");
  ASSERT_NE(start, names.end());
  EXPECT_EQ(std::vector<std::string>(start, start + 8), expected_head);
  // The first five calls undo the head in reverse order; the final glPopMatrix has no matching
  // push in that head.
  const std::vector<std::string> expected_tail = {"glEnable", "glPopMatrix", "glBlendFunc", "glShadeModel",
                                                  "glEnable", "glPopMatrix"};
  EXPECT_EQ(std::vector<std::string>(names.end() - 6, names.end()), expected_tail);
  // Entry 0 is the test's own call above; entry 1 is the one made while drawing.
  EXPECT_EQ(glrec::CallsNamed("glShadeModel")[1].args, (std::vector<double>{GL_FLAT}));
  EXPECT_EQ(glrec::CallsNamed("glBlendFunc")[1].args, (std::vector<double>{GL_SRC_ALPHA, GL_DST_ALPHA}));
  // Offset 6 from her first glShadeModel is the glRotatef: -90 degrees about x.
  EXPECT_EQ(glrec::Calls()[before + static_cast<std::size_t>(start - names.begin()) + 6].args,
            (std::vector<double>{-90, 1, 0, 0}));
  EXPECT_EQ(glrec::BlendFunc().first, static_cast<GLenum>(GL_SRC_ALPHA));
  EXPECT_EQ(glrec::BlendFunc().second, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
  EXPECT_TRUE(glrec::Enabled(GL_POLYGON_SMOOTH));
  EXPECT_TRUE(glrec::Enabled(GL_TEXTURE_2D));
  // Depth 1 means each matrix pushed was popped.
  EXPECT_EQ(glrec::ModelviewDepth(), 1);
}

TEST_F(GinnyTest, F8ShowsAndHidesHer) {
  SetupWorld();
  ASSERT_NE(g_level.kept.ginny, nullptr);
  EXPECT_FALSE(g_level.kept.ginny->flags & kEdictVisible);
  HandleKeyDown(plat::kVkF8);
  EXPECT_TRUE(g_level.kept.ginny->flags & kEdictVisible);
  HandleKeyDown(plat::kVkF8);
  EXPECT_FALSE(g_level.kept.ginny->flags & kEdictVisible);
  // Two presses leave exactly the flags she spawned with.
  EXPECT_EQ(g_level.kept.ginny->flags, kEdictSpawned);
}

}  // namespace
