// The console, HUD and help screens on real Mesa with the gfx pack's font and
// pictures: the darkened backdrop at silence, the flower filling the window
// at beat level 1, the HUD's lines in their corners and the help's list,
// each compared with its golden image and checked where its text lands.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "entities/edict.h"
#include "frame/beat.h"
#include "golden.h"
#include "overlays/font.h"
#include "overlays/screens.h"
#include "saved_globals.h"
#include "scene.h"
#include "shell/clock.h"
#include "shell/level.h"
#include "shell/persistent.h"

namespace render {
namespace {

class ScreensRenderTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    g_persistent.console_spin = 0.0f;
    g_level.next_stanza_time = 0;
  }
  void TearDown() override {
    SceneTest::TearDown();
    g_level.next_stanza_time = 0;
  }

  // One frame with the beat level of the frame given (silence keeps it).
  static const Frame& FrameAtLevel(float level) {
    SetSpectrum(0);
    g_persistent.working_level = level;
    return RenderFrame();
  }

  static double Brightness(const Rgb& c) { return (c.r + c.g + c.b) / 3.0; }

  // Pixels in a box (x0..x1, y0..y1) that pass a test.
  template <typename Test>
  static int CountIn(const Frame& frame, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(PixelAt(frame, x, y));
    return n;
  }

  // The screen box of a line of `glyphs` glyphs whose first centre is at eye (x, y, z).
  struct Box {
    int x0, y0, x1, y1;
  };
  static Box LineBox(double x, double y, double z, int glyphs) {
    const ScreenPoint top_left = ProjectEye(x - 0.1, y + 0.16, z);
    const ScreenPoint bottom_right = ProjectEye(x - 0.1 + 0.2 * glyphs, y - 0.16, z);
    return {static_cast<int>(top_left.x), static_cast<int>(top_left.y), static_cast<int>(bottom_right.x) + 1,
            static_cast<int>(bottom_right.y) + 1};
  }

  support::SavedGlobals saved_;
};

TEST_F(ScreensRenderTest, ConsoleAtSilenceShowsOnlyTheDarkenedBackdrop) {
  g_level.display_flags = kShowConsole;  // in place of clearing the colour
  const Frame& frame = FrameAtLevel(0.0f);
  ExpectMatchesGolden(frame, "console_beat0.png");
  // The backdrop at a fifth of its brightness covers the window, and nothing brighter.
  int lit = 0, bright = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = PixelAt(frame, x, y);
      lit += Brightness(c) > 2;
      bright += std::max({c.r, c.g, c.b}) > 0.2 * 255 + 4;
    }
  EXPECT_GT(lit, kWidth * kHeight * 9 / 10);
  EXPECT_EQ(bright, 0);
}

TEST_F(ScreensRenderTest, ConsoleAtLevelOneHasTheFlowerOverTheWindow) {
  g_level.display_flags = kShowConsole;
  const Frame silent = FrameAtLevel(0.0f);
  g_persistent.console_spin = 0.0f;
  const Frame& frame = FrameAtLevel(1.1f);  // 1 after this frame's decay
  ExpectMatchesGolden(frame, "console_beat1.png");
  // The flower lies over most of the backdrop, and all of it round the middle.
  const auto changed = [&](int x0, int y0, int x1, int y1) {
    int n = 0, all = 0;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2, ++all) {
        const Rgb a = PixelAt(frame, x, y), b = PixelAt(silent, x, y);
        n += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
      }
    return static_cast<double>(n) / all;
  };
  EXPECT_GT(changed(0, 0, kWidth, kHeight), 0.3);
  EXPECT_GT(changed(kWidth / 2 - 20, kHeight / 2 - 20, kWidth / 2 + 20, kHeight / 2 + 20), 0.9);
  EXPECT_EQ(g_persistent.console_spin, 1.0f);
}

TEST_F(ScreensRenderTest, HudShowsItsFourLinesInTheTwoLeftCorners) {
  g_level.display_flags = kClearColour | kShowHud;
  for (int i = 0; i < 26; ++i) AllocEdict();  // the hall's count, none drawn
  g_level.next_stanza_time = g_level.world_time + 12500;   // "-12 sec"
  const Frame& frame = RenderFrame();
  ExpectMatchesGolden(frame, "hud.png");

  // Amber at the top ("Glimmerax ..." and "F1: Help"), violet at the bottom.
  const auto amber = [](const Rgb& c) { return c.r > 120 && c.g > 80 && c.b < 40 && c.r > c.g; };
  const auto violet = [](const Rgb& c) { return c.b > 150 && c.r > 80 && c.g < c.r; };
  const Box name = LineBox(-5.1, 3.7, -4.0, 15), help = LineBox(-5.1, 3.38, -4.0, 8);
  const Box debug = LineBox(-5.1, -3.55, -4.0, 7), count = LineBox(-5.1, -3.87, -4.0, 36);
  for (const Box& b : {name, help}) EXPECT_GT(CountIn(frame, b.x0, b.y0, b.x1, b.y1, amber), 100);
  for (const Box& b : {debug, count}) EXPECT_GT(CountIn(frame, b.x0, b.y0, b.x1, b.y1, violet), 100);
  // Nothing outside the lines: the middle of the window stays black.
  EXPECT_EQ(CountIn(frame, 0, 60, kWidth, 400, [](const Rgb& c) { return !IsBlack(c); }), 0);
  // The second top line ends after 8 glyphs; the first runs on.
  const Box after_help = LineBox(-5.1 + 0.2 * 8, 3.38, -4.0, 4);
  EXPECT_EQ(CountIn(frame, after_help.x0, after_help.y0 + 2, after_help.x1, after_help.y1 - 2, amber), 0);
}

}  // namespace
}  // namespace render
