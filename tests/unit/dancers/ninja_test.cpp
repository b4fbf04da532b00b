// The Ninja: his spawn, which takes the view; the restart of his loop at
// 10000 ms plus 0 to 4095 ms, resolved to the tick under the fake clock; the
// swing of his camera along its arc below him; and the first frames of a run,
// which show his view until the first stanza.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assets/md2.h"
#include "assets/skin.h"
#include "cast_test.h"
#include "dancers/ninja.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "entities/md2_family.h"
#include "entities/random.h"
#include "entities/vecmath.h"
#include "fake_platform.h"
#include "glrec.h"
#include "saved_globals.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/level.h"
#include "shell/plugin.h"
#include "world_art.h"

namespace {

constexpr float kCorner[3] = {142.0f, 19.0f, -140.0f};

class NinjaTest : public support::CastTest {
 protected:
  void SetUp() override {
    CastTest::SetUp();
    g_ninja = kNinjaAtLoad;
    g_level.camera_edict = nullptr;
  }

  // An edict holding only what the operations read, in his corner.
  static Edict Dancer() {
    Edict e = BlankEdict();
    for (int a = 0; a < 3; ++a) e.origin[a] = kCorner[a];
    return e;
  }

  // The bearing of the camera seen from the Ninja, in degrees, as the
  // orbit's yaw names it.
  static double CameraBearing(const Edict& e) {
    const float from_him[3] = {g_level.view_origin[0] - e.origin[0], 0.0f, g_level.view_origin[2] - e.origin[2]};
    double yaw = YawOfVector(from_him);
    while (yaw < 0.0) yaw += 360.0;
    return yaw;
  }

};

TEST_F(NinjaTest, SpawnsInHisCornerDancingOneLoopAndTakesTheView) {
  g_level.world_time = 30000;
  Edict* e = SpawnNinja();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(g_level.camera_edict, e);
  EXPECT_EQ(e->flags, 0x03u);  // not ballistic
  for (int a = 0; a < 3; ++a) EXPECT_EQ(e->origin[a], kCorner[a]) << a;
  EXPECT_EQ(e->angles[0], 0.0f);
  EXPECT_EQ(e->angles[1], 90.0f);
  EXPECT_EQ(e->angles[2], 0.0f);
  for (float c : e->color) EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(e->scale, 0.3f);
  EXPECT_EQ(e->frame, 6);
  EXPECT_EQ(e->next_frame, 7);
  EXPECT_EQ(e->loop_frame, 6);
  EXPECT_EQ(e->end_frame, 68);
  EXPECT_EQ(e->timer_at, 35000u);
  EXPECT_EQ(e->on_draw, &DrawMD2Edict);
  EXPECT_EQ(e->on_timer, &NinjaRestart);
  EXPECT_EQ(e->on_view, &NinjaView);
  EXPECT_EQ(e->on_frame, nullptr);
  EXPECT_EQ(e->on_arrive, nullptr);
  // His own skin, uploaded and cached.
  const glrec::Texture* skin = glrec::TextureImage(static_cast<int>(e->texture));
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->pixels[2], world_art::kNinjaColour.b);
  EXPECT_EQ(CachedTexture(g_ninja.md2.texture_cache), static_cast<int>(e->texture));
}

TEST_F(NinjaTest, AModelThatCannotBeReadIsReportedWithHisOwnMessage) {
  const assetfiles::TempRoot root;
  plat::posix::SetRoot(root.Dir());
  Edict* e = SpawnNinja();
  world_art::UseWorldArt();
  ASSERT_NE(e, nullptr);
  ASSERT_FALSE(fake_->boxes.empty());
  EXPECT_EQ(fake_->boxes[0].text, "SpawnNinja: Error reading Alias md2 'c:/Glimmerax/gfx/ninja.md2'");
  EXPECT_EQ(g_level.camera_edict, e);
}

TEST_F(NinjaTest, NoEdictLeavesTheViewToTheFreeCamera) {
  while (AllocEdict()) {
  }
  fake_->boxes.clear();
  EXPECT_EQ(SpawnNinja(), nullptr);
  EXPECT_EQ(g_level.camera_edict, nullptr);
}

TEST_F(NinjaTest, TheRestartComesTenSecondsAndUpTo4095MsLater) {
  Edict e = Dancer();
  g_level.world_time = 60000;
  // Against the generator drawn here: the low twelve bits of one draw.
  for (std::uint32_t seed : {1u, 77u, 4096u, 123456789u}) {
    SCOPED_TRACE(seed);
    SeedRandom(seed);
    const int r = Random();
    SeedRandom(seed);
    NinjaRestart(&e);
    EXPECT_EQ(e.timer_at, 60000u + 10000u + static_cast<std::uint32_t>(r % 4096));
  }
  // Over many restarts the whole range is used and never left.
  SeedRandom(5);
  std::uint32_t earliest = UINT32_MAX, latest = 0;
  for (int i = 0; i < 20000; ++i) {
    NinjaRestart(&e);
    earliest = std::min(earliest, e.timer_at - g_level.world_time);
    latest = std::max(latest, e.timer_at - g_level.world_time);
  }
  EXPECT_EQ(earliest, 10000u);
  EXPECT_EQ(latest, 14095u);
}

TEST_F(NinjaTest, ARestartAnywhereInTheLoopJumpsToFrameSixAtTheNextStep) {
  Edict* e = SpawnNinja();
  ASSERT_NE(e, nullptr);
  for (int at : {6, 30, 67, 68}) {
    SCOPED_TRACE(at);
    e->frame = at;
    e->next_frame = at == 68 ? 6 : at + 1;
    e->end_frame = 68;
    NinjaRestart(e);
    EXPECT_EQ(e->frame, at);  // untouched until the step
    EXPECT_EQ(e->loop_frame, 6);
    EXPECT_EQ(e->end_frame, 68);
    g_level.animation_phase = 1.0f;
    glrec::Reset();
    DrawMD2Edict(e);
    EXPECT_EQ(e->frame, 6);
    EXPECT_EQ(e->next_frame, 7);
  }
  g_level.animation_phase = 0.0f;
}

// Through Init and Render on the fake clock: the first timer 5000 ms after
// world setup, then a restart every 10000 to 14095 ms, each on the first
// tick past its time.
TEST_F(NinjaTest, UnderTheClockTheRestartsFollowTheirTimers) {
  VisModule* module = GetModule(0);
  fake_->clock = 10000;
  ASSERT_EQ(Init(module), 0);
  ASSERT_TRUE(fake_->boxes.empty());
  Edict* ninja = g_level.kept.ninja;
  ASSERT_NE(ninja, nullptr);
  std::vector<std::uint32_t> restarts;
  std::uint32_t armed = ninja->timer_at;
  EXPECT_EQ(armed, 15000u);
  while (fake_->clock < 10000 + 60000) {
    fake_->clock += 15;
    glrec::Reset();  // a minute of frames would fill a 32-bit process
    Render(module);
    if (ninja->timer_at != armed) {
      // Each restart fires on the first tick past the time armed before it.
      EXPECT_GT(g_level.world_time, armed);
      EXPECT_LE(g_level.world_time, armed + 65);
      const std::uint32_t ahead = ninja->timer_at - g_level.world_time;
      EXPECT_GE(ahead, 10000u);
      EXPECT_LE(ahead, 14095u);
      restarts.push_back(g_level.world_time);
      armed = ninja->timer_at;
    }
    // The loop never leaves frames 6 to 68.
    ASSERT_GE(ninja->frame, 6);
    ASSERT_LE(ninja->frame, 68);
  }
  Quit(module);
  ASSERT_GE(restarts.size(), 4u);
  EXPECT_GT(restarts[0], 15000u);
}

TEST_F(NinjaTest, TheViewLooksUpAtHimFrom25UnitsAndThirtyDegreesBelow) {
  Edict e = Dancer();
  glrec::Reset();
  NinjaView(&e);
  // The first call looks from yaw 135 and leaves the yaw one step on.
  EXPECT_NEAR(CameraBearing(e), 135.0, 1e-3);
  EXPECT_FLOAT_EQ(g_ninja.camera_yaw, 135.3f);
  EXPECT_EQ(g_ninja.camera_yaw_step, 0.3f);
  double distance = 0;
  for (int a = 0; a < 3; ++a) distance += (g_level.view_origin[a] - e.origin[a]) * (g_level.view_origin[a] - e.origin[a]);
  EXPECT_NEAR(std::sqrt(distance), 25.0, 1e-4);
  EXPECT_NEAR(g_level.view_origin[1] - e.origin[1], -12.5, 1e-4);
  // The whole view is loaded: his origin straight ahead, the world's up up.
  const auto eye = glrec::Transform(glrec::Modelview(), e.origin[0], e.origin[1], e.origin[2]);
  EXPECT_NEAR(eye[0], 0.0, 1e-3);
  EXPECT_NEAR(eye[1], 0.0, 1e-3);
  EXPECT_NEAR(eye[2], -25.0, 1e-3);
  const auto above = glrec::Transform(glrec::Modelview(), e.origin[0], e.origin[1] + 1.0, e.origin[2]);
  EXPECT_NEAR(above[0], 0.0, 1e-3);
  EXPECT_GT(above[1], 0.8);
  EXPECT_EQ(g_level.view_angles[2], 0.0f);
  // The roll first, then the pitch and the yaw.
  const std::vector<std::string> calls = {"glLoadIdentity", "glRotatef", "glRotatef", "glRotatef", "glTranslatef"};
  EXPECT_EQ(glrec::CallNames(), calls);
  EXPECT_EQ(glrec::Calls()[1].args[3], 1.0);
  EXPECT_EQ(glrec::Calls()[2].args[1], 1.0);
  EXPECT_EQ(glrec::Calls()[3].args[2], 1.0);
}

TEST_F(NinjaTest, TheCameraSwingsBetweenNinetyAndOneEightyAndTurnsPastEachBound) {
  Edict e = Dancer();
  double lowest = 360.0, highest = 0.0;
  std::vector<int> turns;  // the calls whose step differs from the one before
  float step = g_ninja.camera_yaw_step;
  for (int call = 0; call < 2000; ++call) {
    SCOPED_TRACE(call);
    const float looked_from = g_ninja.camera_yaw;
    NinjaView(&e);
    const double bearing = CameraBearing(e);
    EXPECT_NEAR(bearing, looked_from, 1e-2);
    lowest = std::min(lowest, bearing);
    highest = std::max(highest, bearing);
    // The step turns only once the yaw has passed a bound; the yaw stays.
    if (g_ninja.camera_yaw_step != step) {
      EXPECT_TRUE(g_ninja.camera_yaw < 90.0f || g_ninja.camera_yaw > 180.0f) << g_ninja.camera_yaw;
      EXPECT_NEAR(g_ninja.camera_yaw, looked_from + step, 1e-4);
      turns.push_back(call);
      step = g_ninja.camera_yaw_step;
    }
    ASSERT_NEAR(std::fabs(step), 0.3f, 1e-6);
  }
  // Never more than a step past a bound.
  EXPECT_GE(lowest, 90.0 - 0.3 - 1e-3);
  EXPECT_LT(lowest, 90.0);
  EXPECT_LE(highest, 180.0 + 0.3 + 1e-3);
  EXPECT_GT(highest, 180.0);
  // 45 degrees up to the first turn, then about 300 calls from end to end.
  ASSERT_GE(turns.size(), 4u);
  EXPECT_NEAR(turns[0], 150, 1);
  for (std::size_t i = 1; i < turns.size(); ++i) EXPECT_NEAR(turns[i] - turns[i - 1], 300, 2) << i;
}

TEST_F(NinjaTest, TheViewKeepsItsSwingBetweenStanzas) {
  Edict e = Dancer();
  for (int call = 0; call < 10; ++call) NinjaView(&e);
  const float yaw = g_ninja.camera_yaw;
  e.origin[0] = 0.0f;  // another call later, from where the swing stopped
  NinjaView(&e);
  EXPECT_NEAR(CameraBearing(e), yaw, 1e-2);
}

// Through Init and Render on the fake clock: world setup gives him the view,
// and every frame before the first tick shows it; the first stanza then takes
// it from him.
TEST_F(NinjaTest, TheFirstFramesOfARunShowHisView) {
  VisModule* module = GetModule(0);
  fake_->clock = 8000;
  ASSERT_EQ(Init(module), 0);
  ASSERT_TRUE(fake_->boxes.empty());
  Edict* ninja = g_level.kept.ninja;
  ASSERT_NE(ninja, nullptr);
  EXPECT_EQ(g_level.camera_edict, ninja);
  int frames = 0;
  for (; fake_->clock + 10 <= 8500; ++frames) {
    fake_->clock += 10;
    glrec::Reset();
    Render(module);
    SCOPED_TRACE(frames);
    ASSERT_EQ(g_level.camera_edict, ninja);
    // The frame's view is his, one step of the swing further each frame.
    EXPECT_NEAR(CameraBearing(*ninja), 135.0 + 0.3 * frames, 1e-2);
    EXPECT_NEAR(g_level.view_origin[1], ninja->origin[1] - 12.5f, 1e-3);
  }
  EXPECT_EQ(frames, 50);
  EXPECT_NEAR(g_ninja.camera_yaw, 135.0f + 0.3f * 50, 1e-3);
  // The first tick starts stanza 1: the picture frame's view.
  fake_->clock += 10;
  Render(module);
  EXPECT_EQ(g_level.stanza_counter, 1);
  EXPECT_EQ(g_level.camera_edict, g_level.kept.picture_frame);
  Quit(module);
}

}  // namespace
