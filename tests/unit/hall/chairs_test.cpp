// Chairs and the picture frame: their spawn settings, three chairs sharing
// one model and one texture, the messages for unreadable models, and the
// frame's sweeping camera with its turns at the bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/md2.h"
#include "assets/skin.h"
#include "cast_test.h"
#include "entities/edict.h"
#include "entities/md2_family.h"
#include "fake_platform.h"
#include "glrec.h"
#include "hall/chairs.h"
#include "hall/picture_frame.h"
#include "saved_globals.h"
#include "shell/camera.h"
#include "shell/fatal.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "world_art.h"

namespace {

// Checks the chair and picture frame spawners by running them against a fake platform and recorded
// OpenGL calls, then reading the edict fields, the model and skin libraries and the uploaded
// textures. The spawners and the sweep keep state in g_chair and g_picture_frame, which outlive a
// single test, so the fixture puts both back to their load values before each one. The sweep tests
// then set yaw and step in g_picture_frame by hand, call FrameSweepView directly and compare the
// camera left in g_level with CameraAt.
class ChairsAndFrameTest : public support::CastTest {
 protected:
  void SetUp() override {
    CastTest::SetUp();
    g_chair = kChairAtLoad;
    g_picture_frame = kPictureFrameAtLoad;
  }
};

TEST_F(ChairsAndFrameTest, ThreeChairsShareOneModelAndOneTexture) {
  Edict* chairs[3];
  // The loop variable is a reference to the pointer, so each spawned edict is stored in the array
  // for the later comparisons.
  for (Edict*& c : chairs) {
    c = SpawnChair();
    ASSERT_NE(c, nullptr);
  }
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(g_cmd2_library.count, 1);
  // Three spawns with a single upload show that the second and third chairs reuse the first one's
  // texture.
  EXPECT_EQ(glrec::Count("glTexImage2D"), 1);
  EXPECT_EQ(chairs[0]->skin, FindSkin("c:/Glimmerax/gfx/Chair/chair0.tga"));
  const glrec::Texture* skin = glrec::TextureImage(static_cast<int>(chairs[0]->texture));
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->pixels[0], world_art::kChairColour.r);
  for (const Edict* c : chairs) {
    EXPECT_EQ(c->model, chairs[0]->model);
    EXPECT_EQ(c->texture, chairs[0]->texture);
    EXPECT_EQ(c->flags, 0x03u);
    EXPECT_EQ(c->scale, 0.25f);
    for (float v : c->color) EXPECT_EQ(v, 1.0f);
    for (float v : c->origin) EXPECT_EQ(v, 0.0f);
    for (float v : c->angles) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(c->on_draw, &DrawMD2Edict);
    EXPECT_EQ(c->on_view, nullptr);
    EXPECT_EQ(c->on_frame, nullptr);
    EXPECT_EQ(c->on_timer, nullptr);
    // Key frame 0 for ever.
    EXPECT_EQ(c->frame, 0);
    EXPECT_EQ(c->end_frame, 0);
    EXPECT_EQ(c->loop_frame, 0);
    EXPECT_EQ(c->next_frame, 0);
  }
  // Only the chair that caused the load carries the skin's index; the later ones keep 0 and share
  // just the texture name.
  EXPECT_EQ(chairs[1]->skin, 0);
  EXPECT_EQ(chairs[2]->skin, 0);
}

TEST_F(ChairsAndFrameTest, TheFrameHangsOnTheBackWallWithItsCamera) {
  Edict* f = SpawnFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_NE(FindCMD2("c:/Glimmerax/gfx/Frame/tris.md2"), -1);
  const glrec::Texture* skin = glrec::TextureImage(static_cast<int>(f->texture));
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->pixels[0], world_art::kFrameColour.r);
  EXPECT_EQ(f->flags, 0x03u);
  EXPECT_EQ(f->scale, 1.0f);
  EXPECT_EQ(f->origin[0], 0.0f);
  EXPECT_EQ(f->origin[1], 24.0f);
  // The back wall stands at z = -160 in world units (400 room units times 0.4), so the frame hangs
  // 0.4 in front of it.
  EXPECT_EQ(f->origin[2], -159.6f);
  EXPECT_EQ(f->angles[0], 0.0f);
  EXPECT_EQ(f->angles[1], 90.0f);
  EXPECT_EQ(f->angles[2], 0.0f);
  EXPECT_EQ(f->on_draw, &DrawMD2Edict);
  EXPECT_EQ(f->on_view, &FrameSweepView);
  EXPECT_EQ(f->frame, 0);
}

// Each pass removes one file from an otherwise complete set, so exactly one message box is
// expected, and the spawner must still return an edict that can be drawn.
TEST_F(ChairsAndFrameTest, UnreadableModelsAreReportedWithTheirKindsMessage) {
  struct Case {
    Edict* (*spawn)();
    const char* missing;
    const char* message;
  };
  const Case cases[] = {
      {SpawnChair, "Chair/tris.md2", "SpawnChair: Error reading Alias md2 'c:/Glimmerax/gfx/Chair/tris.md2'"},
      {SpawnFrame, "Frame/tris.md2", "SpawnFrame: Error reading Alias md2 'c:/Glimmerax/gfx/Frame/tris.md2'"},
      {SpawnChair, "Chair/chair0.tga", "TGA LOAD: Skin 'c:/Glimmerax/gfx/Chair/chair0.tga' could not be loaded.\n"},
      {SpawnFrame, "Frame/frame0.tga", "TGA LOAD: Skin 'c:/Glimmerax/gfx/Frame/frame0.tga' could not be loaded.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    // This stands in for "c:/Glimmerax/" only while it lives, so it has to stay in scope until the
    // spawn below has read its files.
    const assetfiles::TempRoot art;
    world_art::WriteWorldArt(art);
    std::filesystem::remove(art.HostPath(c.missing));
    // fake_ must point at the newly installed state, or the box count would be read from the
    // previous pass.
    fake_ = &fake::Install();
    g_persistent.report_guard = 0;
    // SpawnChair and SpawnFrame each run in two passes. Without emptying the tables and restoring
    // both globals, a model or texture kept from the earlier pass could hide the missing file.
    EmptyTables();
    g_chair = kChairAtLoad;
    g_picture_frame = kPictureFrameAtLoad;
    Edict* e = c.spawn();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(fake_->boxes.size(), 1u);
    EXPECT_EQ(fake_->boxes[0].text, c.message);
    EXPECT_EQ(e->on_draw, &DrawMD2Edict);
  }
}

TEST_F(ChairsAndFrameTest, AFullEdictListGivesNoChairAndNoFrame) {
  for (int i = 0; i < kMaxEdicts; ++i) AllocEdict();
  EXPECT_EQ(SpawnChair(), nullptr);
  EXPECT_EQ(SpawnFrame(), nullptr);
  // With no edict to be had, neither spawner may leave a model in the library.
  EXPECT_EQ(g_cmd2_library.count, 0);
}

// Where the camera stands for a sweep yaw: 35 units from the frame's origin
// along the forward of (pitch 30, yaw), 17.5 above it.
std::array<double, 3> CameraAt(const Edict& frame, double yaw) {
  const double r = yaw * M_PI / 180.0;
  // The pitch of 30 degrees splits the 35 units into 30.31 level and 17.5 up. At yaw 180 the sine
  // is 0 and the cosine -1, so z = -159.6 + 30.31 = -129.29.
  const double level = 35.0 * std::cos(M_PI / 6.0);
  return {frame.origin[0] - level * std::sin(r), frame.origin[1] + 17.5, frame.origin[2] - level * std::cos(r)};
}

// The expected places are given both as literals and through CameraAt, so an error in the helper
// shows too. Using the yaw after the step would move x by about 0.16 at yaw 180, well outside the
// 0.01 tolerance.
TEST_F(ChairsAndFrameTest, TheSweepLooksAtTheFrameFromTheYawItHadBeforeTheStep) {
  Edict* f = SpawnFrame();
  ASSERT_NE(f, nullptr);
  struct Case {
    float yaw;             // the sweep yaw before the call
    double x, y, z;        // where the camera then stands
  };
  const Case cases[] = {
      {180.0f, 0.0, 41.5, -129.289},   // straight in front
      {135.0f, -21.43, 41.5, -138.17},  // 45 degrees to either side
      {225.0f, 21.43, 41.5, -138.17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    g_picture_frame.sweep_yaw = c.yaw;
    g_picture_frame.sweep_step = 0.3f;
    // Clears the recorded calls, so that the first name checked at the end of the pass comes from
    // this FrameSweepView call.
    glrec::Reset();
    g_level.view_angles[2] = 7.0f;  // stale roll
    FrameSweepView(f);
    EXPECT_NEAR(g_level.view_origin[0], c.x, 0.01);
    EXPECT_NEAR(g_level.view_origin[1], c.y, 1e-4);
    EXPECT_NEAR(g_level.view_origin[2], c.z, 0.01);
    const auto at = CameraAt(*f, c.yaw);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(g_level.view_origin[a], at[a], 1e-4) << a;
    EXPECT_EQ(g_level.view_angles[2], 0.0f);
    // The frame's origin lies straight ahead, 35 units off.
    const auto eye = glrec::Transform(glrec::Modelview(), f->origin[0], f->origin[1], f->origin[2]);
    EXPECT_NEAR(eye[0], 0.0, 1e-4);
    EXPECT_NEAR(eye[1], 0.0, 1e-4);
    // Eye space looks down negative z, so a point 35 units ahead has z = -35.
    EXPECT_NEAR(eye[2], -35.0, 1e-4);
    // The whole view is loaded: nothing of the matrix before stays.
    EXPECT_EQ(glrec::CallNames().front(), "glLoadIdentity");
  }
}

// The yaw is stepped first and the step changes sign only when the result lies strictly beyond 135
// or 225. The overshoot is not clamped: 225.3 stays for one call, and the next brings it back to
// 225.0, which is not beyond the bound and so causes no second turn.
TEST_F(ChairsAndFrameTest, TheSweepPassesABoundByOneStepBeforeItTurns) {
  Edict* f = SpawnFrame();
  ASSERT_NE(f, nullptr);
  struct Step {
    float yaw_after;
    float step_after;
  };
  struct Case {
    float yaw, step;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // The first call after loading.
      {180.0f, 0.3f, {{180.3f, 0.3f}, {180.6f, 0.3f}}},
      // 225.0, 225.3 (turn), 225.0, 224.7.
      {225.0f, 0.3f, {{225.3f, -0.3f}, {225.0f, -0.3f}, {224.7f, -0.3f}}},
      // Landing exactly on the bound does not turn; the next step does.
      {224.5f, 0.5f, {{225.0f, 0.5f}, {225.5f, -0.5f}, {225.0f, -0.5f}}},
      {135.5f, -0.5f, {{135.0f, -0.5f}, {134.5f, 0.5f}, {135.0f, 0.5f}}},
      {135.0f, -0.3f, {{134.7f, 0.3f}, {135.0f, 0.3f}, {135.3f, 0.3f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    g_picture_frame.sweep_yaw = c.yaw;
    g_picture_frame.sweep_step = c.step;
    float used = c.yaw;
    for (const Step& s : c.steps) {
      FrameSweepView(f);
      const auto at = CameraAt(*f, used);
      EXPECT_NEAR(g_level.view_origin[0], at[0], 1e-3);
      EXPECT_NEAR(g_level.view_origin[2], at[2], 1e-3);
      EXPECT_NEAR(g_picture_frame.sweep_yaw, s.yaw_after, 1e-4);
      // A turn only flips the sign, so the step is compared exactly, while the yaw gathers
      // rounding from each addition and needs a tolerance.
      EXPECT_EQ(g_picture_frame.sweep_step, s.step_after);
      // Carries the actual yaw forward, rounding included, because the next call places its camera
      // from it.
      used = g_picture_frame.sweep_yaw;
    }
  }
}

TEST_F(ChairsAndFrameTest, FromLoadingTheSweepSwingsNinetyDegreesEvery300Calls) {
  Edict* f = SpawnFrame();
  ASSERT_NE(f, nullptr);
  std::vector<int> turns;
  float lowest = 180.0f, highest = 180.0f;
  for (int call = 1; call <= 1000; ++call) {
    // Taken before the call, so a changed step marks this call as a turn.
    const float step = g_picture_frame.sweep_step;
    FrameSweepView(f);
    lowest = std::min(lowest, g_picture_frame.sweep_yaw);
    highest = std::max(highest, g_picture_frame.sweep_yaw);
    if (g_picture_frame.sweep_step != step) turns.push_back(call);
  }
  // In exact arithmetic 150 steps of 0.3 would land on 225 and not turn. Float addition near 200
  // rounds each step up slightly, giving about 225.0005 at call 150, just past the bound. Each
  // swing back then takes 300 calls, and the next turn after 750 would be at 1050, outside the
  // loop.
  EXPECT_EQ(turns, (std::vector<int>{150, 450, 750}));
  EXPECT_GT(highest, 225.0f);
  EXPECT_LE(highest, 225.3f);
  EXPECT_LT(lowest, 135.0f);
  EXPECT_GE(lowest, 134.7f);
}

}  // namespace
