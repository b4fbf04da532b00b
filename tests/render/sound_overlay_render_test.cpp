// The sound overlay on real Mesa: the ten bars behind their glass, green at
// silence and red when loud, at the heights the spectrum asks for, and the
// waveform line along the bottom of the window.
#include <vector>

#include "scene.h"
#include "shell/level.h"

namespace render {
namespace {

// The camera 40 units in front of the bars' base line, a little above it.
constexpr float kCamera[3] = {0.0f, 20.0f, -119.24f};
constexpr double kBarsZ = -159.24;
constexpr double kBarsBaseY = 13.2;
constexpr double kBarsLeftX = -14.0;
constexpr double kBarWidth = 2.8;  // world units

// What the glass adds over black: its colour 0.38 at full destination alpha.
constexpr int kGlass = 97;

class SoundOverlayRenderTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    PlaceCamera(kCamera[0], kCamera[1], kCamera[2]);
  }

  static ScreenPoint Project(double x, double y) { return ProjectWorld(kCamera, x, y, kBarsZ); }

  static double BarCentreX(int bar) {
    return Project(kBarsLeftX + kBarWidth * (bar + 0.5), kBarsBaseY).x;
  }

  // Height in pixels of the bar's colour in the bar's centre column: the
  // rows where red or green stands clearly above the glass's grey.
  static int MeasuredHeight(const Frame& frame, int bar) {
    const int x = static_cast<int>(BarCentreX(bar));
    int rows = 0;
    for (int y = 0; y < kHeight; ++y) {
      const Rgb c = PixelAt(frame, x, y);
      rows += (c.r > c.b + 40 || c.g > c.b + 40);
    }
    return rows;
  }

  // Expected height in pixels for a spectrum byte.
  static double ExpectedHeight(unsigned char level) {
    const float q = static_cast<float>(level) * 0.0052083335f;
    const double local = 4.0 + 30.0 * q;
    return Project(0, kBarsBaseY).y - Project(0, kBarsBaseY + 0.4 * local).y;
  }

  static Rgb BarMiddle(const Frame& frame, int bar, unsigned char level) {
    const double base = Project(0, kBarsBaseY).y;
    return At(frame, BarCentreX(bar), base - ExpectedHeight(level) / 2);
  }
};

TEST_F(SoundOverlayRenderTest, SilentBarsAreTenGreenBlocksBehindTheGlass) {
  g_level.overlay_flags = kShowSpectrumBars;
  const Frame& frame = RenderFrame();
  for (int bar = 0; bar < 10; ++bar) {
    SCOPED_TRACE(bar);
    const Rgb c = BarMiddle(frame, bar, 0);
    EXPECT_TRUE(IsGreen(c)) << c.r << " " << c.g << " " << c.b;
    // The glass adds to the bar instead of covering it: 0.7 green plus 0.38.
    EXPECT_EQ(c.g, 255);
    EXPECT_NEAR(c.r, kGlass, 2);
    EXPECT_NEAR(MeasuredHeight(frame, bar), ExpectedHeight(0), 1.5);
  }
}

TEST_F(SoundOverlayRenderTest, LoudBarsAreRedAndTall) {
  g_level.overlay_flags = kShowSpectrumBars;
  SetSpectrum(255);
  const Frame& frame = RenderFrame();
  for (int bar = 0; bar < 10; ++bar) {
    SCOPED_TRACE(bar);
    const Rgb c = BarMiddle(frame, bar, 255);
    EXPECT_TRUE(IsRed(c)) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(c.g, kGlass, 2);
    EXPECT_NEAR(MeasuredHeight(frame, bar), ExpectedHeight(255), 1.5);
  }
}

TEST_F(SoundOverlayRenderTest, EachBarShowsItsBandRisingFromGreenToRed) {
  g_level.overlay_flags = kShowSpectrumBars;
  for (int i = 0; i < 10; ++i) Module()->spectrum_data[0][i] = static_cast<unsigned char>(i * 28);
  for (auto& b : Module()->spectrum_data[1]) b = 255;  // the second channel is not shown
  const Frame& frame = RenderFrame();
  int previous_height = -1, previous_red = -1;
  for (int bar = 0; bar < 10; ++bar) {
    SCOPED_TRACE(bar);
    const unsigned char level = static_cast<unsigned char>(bar * 28);
    const int height = MeasuredHeight(frame, bar);
    const Rgb c = BarMiddle(frame, bar, level);
    EXPECT_NEAR(height, ExpectedHeight(level), 1.5);
    EXPECT_GT(height, previous_height);
    EXPECT_GE(c.r, previous_red);
    previous_height = height;
    previous_red = c.r;
  }
  EXPECT_TRUE(IsGreen(BarMiddle(frame, 0, 0)));
  EXPECT_TRUE(IsRed(BarMiddle(frame, 9, 252)));
}

TEST_F(SoundOverlayRenderTest, BarsTouchAndTheGlassFramesThemWithAMargin) {
  g_level.overlay_flags = kShowSpectrumBars;
  const Frame& frame = RenderFrame();
  const double row = Project(0, kBarsBaseY).y - ExpectedHeight(0) / 2;
  const double left = Project(kBarsLeftX, kBarsBaseY).x;
  const double right = Project(kBarsLeftX + 10 * kBarWidth, kBarsBaseY).x;
  for (int x = static_cast<int>(left) + 2; x < static_cast<int>(right) - 1; ++x)
    EXPECT_TRUE(IsGreen(At(frame, x, row))) << x;

  // The glass runs from local x -6 to 76 and y -3 to 58: world x +-16.4, y 12 to 36.4.
  const ScreenPoint glass_low = Project(-16.4, 12.0);
  const ScreenPoint glass_high = Project(16.4, 36.4);
  const Rgb inside_left = At(frame, (glass_low.x + left) / 2, row);
  const Rgb above = At(frame, kWidth / 2.0, (glass_high.y + Project(0, 20.0).y) / 2);
  for (const Rgb& c : {inside_left, above}) {
    EXPECT_NEAR(c.r, kGlass, 2);
    EXPECT_NEAR(c.g, kGlass, 2);
    EXPECT_NEAR(c.b, kGlass, 2);
  }
  EXPECT_TRUE(IsBlack(At(frame, glass_low.x - 3, row)));
  EXPECT_TRUE(IsBlack(At(frame, glass_high.x + 3, row)));
  EXPECT_TRUE(IsBlack(At(frame, kWidth / 2.0, glass_high.y - 3)));
  EXPECT_TRUE(IsBlack(At(frame, kWidth / 2.0, glass_low.y + 3)));
}

// Columns whose pixel in `row` is pure green.
static std::vector<int> GreenColumns(const Frame& frame, int row) {
  std::vector<int> columns;
  for (int x = 0; x < kWidth; ++x) {
    const Rgb c = PixelAt(frame, x, row);
    if (c.g == 255 && c.r == 0 && c.b == 0) columns.push_back(x);
  }
  return columns;
}

TEST_F(SoundOverlayRenderTest, SilentWaveformIsAGreenLineAlongTheBottomFromXThreePointFour) {
  g_level.overlay_flags = kShowWaveform;
  const Frame& frame = RenderFrame();
  const ScreenPoint start = ProjectEye(3.4, -3.875, -4.0);
  const int row = static_cast<int>(start.y);
  const std::vector<int> green = GreenColumns(frame, row);
  ASSERT_FALSE(green.empty());
  EXPECT_NEAR(green.front(), start.x, 1.5);
  EXPECT_EQ(green.back(), kWidth - 1);  // runs past the right edge
  EXPECT_EQ(static_cast<int>(green.size()), green.back() - green.front() + 1);
  // Nothing else on screen: no bars with flag 0x4 alone, the line one pixel thick.
  int lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) lit += !IsBlack(PixelAt(frame, x, y));
  EXPECT_EQ(lit, static_cast<int>(green.size()));
}

TEST_F(SoundOverlayRenderTest, LoudestSamplesLiftTheLineByAQuarterUnit) {
  g_level.overlay_flags = kShowWaveform;
  SetWaveform(127);
  const Frame& frame = RenderFrame();
  const ScreenPoint lifted = ProjectEye(4.0, -4.0 + 255.0 / 1024.0, -4.0);
  EXPECT_GT(GreenColumns(frame, static_cast<int>(lifted.y)).size(), 100u);
  EXPECT_TRUE(GreenColumns(frame, static_cast<int>(ProjectEye(4.0, -3.875, -4.0).y)).empty());
}

TEST_F(SoundOverlayRenderTest, BothPicturesTogetherAndNoneWithTheOverlayOff) {
  g_level.overlay_flags = kShowSpectrumBars | kShowWaveform;
  const Frame& both = RenderFrame();
  EXPECT_TRUE(IsGreen(BarMiddle(both, 4, 0)));
  EXPECT_FALSE(GreenColumns(both, static_cast<int>(ProjectEye(4.0, -3.875, -4.0).y)).empty());

  g_level.display_flags &= ~kShowSoundOverlay;
  const Frame& none = RenderFrame();
  for (int y = 0; y < kHeight; y += 3)
    for (int x = 0; x < kWidth; x += 3) ASSERT_TRUE(IsBlack(PixelAt(none, x, y))) << x << "," << y;
}

}  // namespace
}  // namespace render
