// Ginny on real Mesa with the gfx pack: shown by F8 over the hall, her
// pieces adding the disco colour to the picture behind them.
#include <cstdio>
#include <filesystem>

#include "entities/edict.h"
#include "frame/beat.h"
#include "frame/compose.h"
#include "golden.h"
#include "hall/room.h"
#include "host.h"
#include "platform/offscreen/offscreen.h"
#include "platform/platform.h"
#include "saved_globals.h"
#include "scene.h"
#include "shell/level.h"
#include "shell/persistent.h"

namespace render {
namespace {

class GinnyRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_persistent.report_guard = 0;
    SetValues();
    ASSERT_EQ(Start(), 0);
    if (!std::filesystem::exists(RootFolder() + "/gfx/ginny.kvx")) {
      Stop();
      GTEST_SKIP() << "no gfx pack under " << RootFolder();
    }
    ASSERT_TRUE(plat::offscreen::Boxes().empty()) << plat::offscreen::Boxes()[0].text;
    ASSERT_NE(g_level.kept.ginny, nullptr);
    g_persistent.fade_value = 0.0f;
  }
  void TearDown() override { Stop(); }

  // What the run starts from: a bright violet start of the colour cycle.
  static constexpr DiscoCycle kBrightViolet = {0.5f, 0.2f, 0.9f, 0.07f, 0.03f, 0.04f};
  static void SetValues(const DiscoCycle& cycle = kBrightViolet) {
    g_persistent.disco_cycle = cycle;
    g_persistent.disco_light_angle = 0.0f;
    g_persistent.working_level = 1.0f;
  }

  // Frame n of a fresh run of the loaded library, Ginny shown by F8 just
  // before it or not.
  static Frame FrameOfRun(int n, bool show, const DiscoCycle& cycle = kBrightViolet) {
    SetValues(cycle);
    EXPECT_EQ(StartAgain(), 0);
    g_persistent.fade_value = 0.0f;
    // The free camera and no director: both runs see the same hall.
    g_level.camera_edict = nullptr;
    g_level.next_stanza_time = 0;
    while (FramesRendered() < n) {
      if (show && FramesRendered() == n - 1) HandleKeyDown(plat::kVkF8);
      FillSyntheticSound(Module(), static_cast<std::uint32_t>((FramesRendered() + 1) * FrameMs()));
      RenderFrame();
    }
    return plat::offscreen::LastFrame();
  }

  // Frame n of a fresh run whose first stanza is `stanza`, the director
  // running, Ginny shown by F8 just before it or not.
  static Frame FrameOfStanza(int stanza, int n, bool show) {
    SetValues();
    EXPECT_EQ(StartAgain(), 0);
    g_persistent.fade_value = 0.0f;
    g_level.stanza_counter = stanza - 1;
    while (FramesRendered() < n) {
      if (show && FramesRendered() == n - 1) HandleKeyDown(plat::kVkF8);
      FillSyntheticSound(Module(), static_cast<std::uint32_t>((FramesRendered() + 1) * FrameMs()));
      RenderFrame();
    }
    EXPECT_EQ(g_level.stanza_counter, stanza);
    return plat::offscreen::LastFrame();
  }

  // The share of the middle of the picture, where her body stands straight
  // ahead, that she brightens.
  static double BrightenedMiddle(const Frame& hidden, const Frame& shown) {
    int brighter = 0, all = 0;
    for (int y = kHeight * 3 / 10; y < kHeight * 7 / 10; ++y)
      for (int x = kWidth * 9 / 20; x < kWidth * 11 / 20; ++x, ++all) {
        const Rgb a = PixelAt(hidden, x, y), b = PixelAt(shown, x, y);
        brighter += (b.r - a.r) + (b.g - a.g) + (b.b - a.b) > 15;
      }
    return static_cast<double>(brighter) / all;
  }

  support::SavedGlobals saved_;
};

// Nothing of the hall covers her, in any stanza's view: not the picture
// frame, which comes after her in slot order, in its own stanza. Her body
// brightens the middle of the picture.
TEST_F(GinnyRenderTest, SheShowsInEveryStanza) {
  for (int stanza = 1; stanza <= 8; ++stanza) {
    SCOPED_TRACE(testing::Message() << "stanza " << stanza);
    const int n = 40;  // the first stanza starts with the first tick, 500 ms in
    const double share = BrightenedMiddle(FrameOfStanza(stanza, n, false), FrameOfStanza(stanza, n, true));
    std::printf("stanza %d: %.1f %% of the middle\n", stanza, 100.0 * share);
    EXPECT_GT(share, 0.75);
  }
}

TEST_F(GinnyRenderTest, F8ShowsHerGlowingOverTheHall) {
  const Frame hidden = FrameOfRun(8, false);
  const Frame shown = FrameOfRun(8, true);
  ASSERT_TRUE(g_level.kept.ginny->flags & kEdictVisible);
  // She only adds light: no pixel gets darker, and a figure's worth brightens
  // in the middle of the screen, where she stands straight ahead.
  int brighter = 0, middle = 0, darker = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb a = PixelAt(hidden, x, y), b = PixelAt(shown, x, y);
      const int gain = (b.r - a.r) + (b.g - a.g) + (b.b - a.b);
      if (gain > 15) {
        ++brighter;
        middle += std::abs(x - kWidth / 2) < kWidth / 4;
      }
      darker += gain < -30;
    }
  EXPECT_GT(brighter, 2000);
  EXPECT_GT(middle, brighter * 9 / 10);
  EXPECT_EQ(darker, 0);
  ExpectMatchesGolden(shown, "ginny_over_the_hall.png");
}

// In a dim disco colour too she reads as a figure: each of her triangles adds
// only a tenth of the colour, so her pieces lie over each other in shells
// that add up to a glow, strongest in the middle of a limb.
TEST_F(GinnyRenderTest, SheGlowsAsAFigureInADimColour) {
  constexpr DiscoCycle kDimCyan = {0.05f, 0.3f, 0.35f, 0.0f, 0.001f, 0.001f};
  const Frame hidden = FrameOfRun(8, false, kDimCyan);
  const Frame shown = FrameOfRun(8, true, kDimCyan);
  int lit = 0, glowing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb a = PixelAt(hidden, x, y), b = PixelAt(shown, x, y);
      const int gain = (b.r - a.r) + (b.g - a.g) + (b.b - a.b);
      lit += gain > 15;
      glowing += gain > 60;
    }
  // About a tenth of the picture is her figure, and most of it glows clearly.
  EXPECT_GT(lit, kWidth * kHeight / 20);
  EXPECT_GT(glowing, lit / 2);
}

}  // namespace
}  // namespace render
