// SlingShot's act on real Mesa with the gfx pack: the flight through its
// riding camera, a roll watched from the middle of the hall, and the loops.
#include <filesystem>
#include <functional>

#include "dancers/slingshot.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "frame/beat.h"
#include "frame/compose.h"
#include "golden.h"
#include "hall/room.h"
#include "host.h"
#include "platform/offscreen/offscreen.h"
#include "saved_globals.h"
#include "scene.h"
#include "shell/level.h"
#include "shell/persistent.h"

namespace render {
namespace {

class SlingShotRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_persistent.report_guard = 0;
    g_slingshot = kSlingShotAtLoad;
    g_persistent.disco_cycle = kDiscoCycleAtLoad;
    g_persistent.disco_light_angle = 0.0f;
    g_persistent.working_level = 1.0f;
    ASSERT_EQ(Start(), 0);
    if (!std::filesystem::exists(RootFolder() + "/gfx/SlingShot/tris.md2")) {
      Stop();
      GTEST_SKIP() << "no gfx pack under " << RootFolder();
    }
    ASSERT_TRUE(plat::offscreen::Boxes().empty()) << plat::offscreen::Boxes()[0].text;
    ASSERT_NE(g_level.kept.slingshot, nullptr);
    g_persistent.fade_value = 0.0f;
    g_level.next_stanza_time = 0;  // no director: SlingShot keeps the view
    g_level.camera_edict = g_level.kept.slingshot;
  }
  void TearDown() override {
    Stop();
    g_slingshot = kSlingShotAtLoad;
  }

  // Airborne over its corner, the flight set up with the mode that the draw
  // modulo 10 gives.
  static void TakeOff(int mode_draw) {
    Edict* e = g_level.kept.slingshot;
    e->origin[1] = 40.0f;
    e->on_timer = SlingShotAct;  // as the timer leaves it for the act
    g_slingshot.current_sequence = 1;
    for (std::uint32_t seed = 1;; ++seed) {
      SeedRandom(seed);
      if (Random() % 10 == mode_draw) {
        SeedRandom(seed);
        break;
      }
    }
    SlingShotAct(e);
    ASSERT_EQ(e->on_frame, &SlingShotFlight);
  }

  // Renders until the test holds (at most n frames); the frame it held in.
  static const Frame& RenderUntil(int n, const std::function<bool()>& done) {
    for (int i = 0; i < n && !done(); ++i) {
      FillSyntheticSound(Module(), static_cast<std::uint32_t>((FramesRendered() + 1) * FrameMs()));
      RenderFrame();
    }
    EXPECT_TRUE(done());
    return plat::offscreen::LastFrame();
  }

  static int LitInMiddle(const Frame& frame) {
    int lit = 0;
    for (int y = kHeight / 2 - 40; y < kHeight / 2 + 40; ++y)
      for (int x = kWidth / 2 - 40; x < kWidth / 2 + 40; ++x) {
        const Rgb c = PixelAt(frame, x, y);
        lit += c.r + c.g + c.b > 90;
      }
    return lit;
  }

  support::SavedGlobals saved_;
};

TEST_F(SlingShotRenderTest, MidFlightThroughItsRidingCamera) {
  TakeOff(5);  // a plain glide
  Edict* e = g_level.kept.slingshot;
  const Frame& frame = RenderUntil(400, [e] { return e->origin[0] > -40.0f && g_slingshot.flight_mode == kFlightGlide; });
  // The camera rides at its origin, looking where it flies: along the hall.
  EXPECT_EQ(g_level.view_origin[0], e->origin[0]);
  EXPECT_EQ(g_level.view_angles[1], e->angles[1]);
  ExpectMatchesGolden(frame, "slingshot_riding.png");
}

TEST_F(SlingShotRenderTest, ARollWatchedFromTheMiddle) {
  TakeOff(1);  // glide with roll
  Edict* e = g_level.kept.slingshot;
  const Frame& frame =
      RenderUntil(400, [e] { return e->origin[0] > -60.0f && (g_slingshot.flight_mode & kFlightRoll) != 0; });
  EXPECT_EQ(g_level.view_origin[1], 5.0f);
  EXPECT_NE(e->angles[2], 0.0f);  // rolled
  // It is looked at: the middle of the picture shows it.
  EXPECT_GT(LitInMiddle(frame), 200);
  ExpectMatchesGolden(frame, "slingshot_roll_watched.png");
}

TEST_F(SlingShotRenderTest, HalfwayThroughTheLoops) {
  TakeOff(8);  // glide with loop
  Edict* e = g_level.kept.slingshot;
  const Frame& frame = RenderUntil(800, [e] { return e->angles[0] >= 270.0f; });
  EXPECT_TRUE(g_slingshot.flight_mode & kFlightLoop);
  EXPECT_GT(e->origin[1], 40.0f);  // over the top of the first loop and on
  ExpectMatchesGolden(frame, "slingshot_loop_riding.png");
}

}  // namespace
}  // namespace render
