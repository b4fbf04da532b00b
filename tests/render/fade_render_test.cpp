// The fade-in on real Mesa: the first frames of a library's first run are
// darkened by a black quad whose alpha falls by 0.004 a frame, so the
// waveform's pure green rises from nearly black to full over 250 frames.
#include "scene.h"
#include "shell/level.h"
#include "shell/persistent.h"

namespace render {
namespace {

class FadeRenderTest : public SceneTest {
 protected:
  static int LineGreen(const Frame& frame) {
    const ScreenPoint p = ProjectEye(4.0, -3.875, -4.0);
    return PixelAt(frame, static_cast<int>(p.x), static_cast<int>(p.y)).g;
  }
};

TEST_F(FadeRenderTest, DarkeningFallsFrameByFrameUntilItEnds) {
  g_level.overlay_flags = kShowWaveform;
  g_persistent.fade_value = 1.0f;  // as at load
  float fade = 1.0f;
  int previous = -1;
  for (int n = 1; n <= 260; ++n) {
    const Frame& frame = RenderFrame();
    const int green = LineGreen(frame);
    if (fade > 0.0f) fade -= 0.004f;
    const double expected = fade > 0.0f ? 255.0 * (1.0 - fade) : 255.0;
    ASSERT_NEAR(green, expected, 1.5) << "frame " << n;
    ASSERT_GE(green, previous) << "frame " << n;
    previous = green;
  }
  EXPECT_LE(g_persistent.fade_value, 0.0f);
}

TEST_F(FadeRenderTest, FirstFrameIsAlmostBlackAndTheHundredAndTwentyFifthHalfBright) {
  g_level.overlay_flags = kShowWaveform;
  g_persistent.fade_value = 1.0f;
  EXPECT_LE(LineGreen(RenderFrame()), 2);
  for (int n = 2; n < 125; ++n) RenderFrame();
  EXPECT_NEAR(LineGreen(RenderFrame()), 127.5, 2.0);
}

TEST_F(FadeRenderTest, DimmingByTheBeatLevelDarkensLikeTheFade) {
  // F7: alpha one minus the beat level. At silence the level rests at its
  // floor, so the picture is darkened by at least 0.8.
  g_level.overlay_flags = kShowWaveform;
  g_level.display_flags |= kGlobalLighting;
  RenderFrame();
  for (int n = 0; n < 20; ++n) RenderFrame();
  const int dim = LineGreen(plat::offscreen::LastFrame());
  EXPECT_LE(dim, static_cast<int>(255 * 0.2 + 1));
  g_level.display_flags &= ~kGlobalLighting;
  EXPECT_EQ(LineGreen(RenderFrame()), 255);
}

}  // namespace
}  // namespace render
