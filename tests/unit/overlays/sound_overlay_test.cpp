// The sound overlay: the ten bars and their pane in world space under the
// frame's camera, the waveform line in eye space, and the GL state both leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "entities/draw.h"
#include "entities/edict.h"
#include "fake_platform.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "glrec.h"
#include "hall/room.h"
#include "overlays/sound_overlay.h"
#include "saved_globals.h"
#include "shell/display.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"

namespace {

constexpr int kBars = 10;
// Each bar is a strip of its own with four corners, so bar b starts at vertex 4 * b and the pane's
// corners follow at index 40.
constexpr int kBarVertices = 4 * kBars;
constexpr int kPaneVertices = 4;
constexpr int kWaveVertices = 200;

// Gives each test a silent module, a known chrome texture and a camera at (0, 40, 0) without
// rotation. Tests then change only what they are about, draw, and read the recorder.
class SoundOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Install();
    glrec::Reset();
    // All zero means silence: the bars keep their base height of 4 local units, and the waveform
    // is flat.
    std::memset(&module_, 0, sizeof(module_));
    // The name the pane is expected to bind; tests look for 7 in the recorded vertices.
    g_level.chrome_texture = 7;
    g_level.overlay_flags = kInitialOverlayFlags;
    for (float& v : g_level.view_origin) v = 0.0f;
    for (float& v : g_level.view_angles) v = 0.0f;
    g_level.view_origin[1] = 40.0f;
  }
  // Draws the bars alone from a fresh recorder and returns their vertices.
  std::vector<glrec::Vertex> Bars() {
    glrec::Reset();
    DrawSpectrumBars(&module_);
    // The result is a copy, so a test can keep it and compare it with a later Bars() call, which
    // resets the recorder.
    return glrec::Vertices();
  }

  static std::vector<glrec::Vertex> Of(GLenum primitive) {
    std::vector<glrec::Vertex> out;
    for (const auto& v : glrec::Vertices())
      if (v.primitive == primitive) out.push_back(v);
    return out;
  }

  // Returns the first match at or after `from`, or -1 if there is none. The start index lets a
  // test pass over the GL calls it made itself while setting up.
  static int IndexOf(const std::vector<std::string>& names, const std::string& name, int from = 0) {
    for (int i = from; i < static_cast<int>(names.size()); ++i)
      if (names[i] == name) return i;
    return -1;
  }

  // Colours are recorded as they were passed, unclamped, so tests that compare with what OpenGL
  // shows clamp them here first.
  static double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

  support::SavedGlobals saved_;
  VisModule module_;
};

// --- the bars ---------------------------------------------------------------

struct BarCase {
  const char* name;
  unsigned char level;
  // The height is 4 + 30 * q, where q is the level times 0.0052083335, or about level / 192. Level
  // 96 gives q = 0.5 and a height of 19; level 255 gives q = 1.328125 and 43.84375.
  double height;                  // local units
  // Red is q and green is 1 - q, each clamped to 0..1, so from level 192 upwards the bar stays
  // pure red while its height still grows.
  double red, green;              // as OpenGL shows them (clamped)
};

class BarLevelTest : public SoundOverlayTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarLevelTest, HeightAndColourFollowTheBand) {
  const BarCase& c = GetParam();
  for (int i = 0; i < kBars; ++i) module_.spectrum_data[0][i] = c.level;
  // At 255 this would lift the first bar to 43.84 if the second channel were used, which the lower
  // cases would show.
  module_.spectrum_data[1][0] = 255;  // the second channel is not read
  const auto verts = Bars();
  ASSERT_EQ(static_cast<int>(verts.size()), kBarVertices + kPaneVertices);

  for (int bar = 0; bar < kBars; ++bar) {
    SCOPED_TRACE(bar);
    const glrec::Vertex* v = &verts[4 * bar];
    // Strip order: bottom left, bottom right, top left, top right. Other tests rely on it too,
    // taking vertex 0 as a bar's base and vertex 2 as its top.
    const double corners[4][2] = {{0, 0}, {7, 0}, {0, c.height}, {7, c.height}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(v[k].primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
      EXPECT_DOUBLE_EQ(v[k].object[0], corners[k][0]);
      EXPECT_FLOAT_EQ(static_cast<float>(v[k].object[1]), static_cast<float>(corners[k][1]));
      EXPECT_DOUBLE_EQ(v[k].object[2], 0.0);
      EXPECT_NEAR(Clamp01(v[k].color[0]), c.red, 1e-6);
      EXPECT_NEAR(Clamp01(v[k].color[1]), c.green, 1e-6);
      EXPECT_DOUBLE_EQ(v[k].color[2], 0.0);
      EXPECT_FLOAT_EQ(static_cast<float>(v[k].color[3]), 0.7f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, BarLevelTest,
                         ::testing::Values(BarCase{"Silence", 0, 4.0, 0.0, 1.0},
                                           BarCase{"Half", 96, 19.0, 0.5, 0.5},
                                           BarCase{"FullRedAt192", 192, 34.0, 1.0, 0.0},
                                           BarCase{"Loudest", 255, 43.84375, 1.0, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundOverlayTest, TheLevelIsNotClampedBeforeTheColourAndHeight) {
  module_.spectrum_data[0][3] = 255;
  const auto verts = Bars();
  // Bar 3, corner 3: the top right corner of the bar for the one band that is set.
  const glrec::Vertex& top = verts[4 * 3 + 3];
  const float q = 255.0f * 0.0052083335f;
  EXPECT_FLOAT_EQ(static_cast<float>(top.color[0]), q);
  // With q = 1.328125 the green passed to OpenGL is negative, about -0.328. This test compares the
  // raw value, while the parameterised one above compares the clamped one.
  EXPECT_FLOAT_EQ(static_cast<float>(top.color[1]), 1.0f - q);
  EXPECT_FLOAT_EQ(static_cast<float>(top.object[1]), 43.84375f);
}

TEST_F(SoundOverlayTest, EachBarReadsItsOwnBandLeftToRight) {
  // Levels rise in steps of 20 up to 180, so each bar has its own height and a swapped or repeated
  // band would show. Bar 9 has q = 0.9375 and is 32.125 high.
  for (int i = 0; i < kBars; ++i) module_.spectrum_data[0][i] = static_cast<unsigned char>(i * 20);
  module_.spectrum_data[0][kBars] = 255;  // past the ten bands
  const auto verts = Bars();
  for (int bar = 0; bar < kBars; ++bar) {
    const float q = static_cast<float>(bar * 20) * 0.0052083335f;
    EXPECT_FLOAT_EQ(static_cast<float>(verts[4 * bar + 2].object[1]), 4.0f + 30.0f * q) << bar;
    EXPECT_FLOAT_EQ(static_cast<float>(verts[4 * bar].color[0]), q) << bar;
  }
}

TEST_F(SoundOverlayTest, BarsStandInTheHallTouchingEachOther) {
  // Free camera at (0, 40, 0) looking along -z: eye space is world minus the origin.
  const auto verts = Bars();
  for (int bar = 0; bar < kBars; ++bar) {
    SCOPED_TRACE(bar);
    const glrec::Vertex& base_left = verts[4 * bar];
    const glrec::Vertex& base_right = verts[4 * bar + 1];
    // A bar is 7 local units wide, and at a scale of 0.4 that makes 2.8 in the world. Bar b's
    // right edge, checked below at b + 1 steps, is therefore the left edge of bar b + 1.
    EXPECT_NEAR(base_left.eye[0], -14.0 + 2.8 * bar, 1e-4);
    EXPECT_NEAR(base_left.eye[1], 13.2 - 40.0, 1e-4);
    EXPECT_NEAR(base_left.eye[2], -159.24, 1e-3);
    EXPECT_NEAR(base_right.eye[0], -14.0 + 2.8 * (bar + 1), 1e-4);
    EXPECT_NEAR(verts[4 * bar + 2].eye[1] - base_left.eye[1], 1.6, 1e-5);  // 4 local units at silence
  }
}

TEST_F(SoundOverlayTest, BarsIgnoreTheMatrixTheyAreHanded) {
  const auto plain = Bars();
  glrec::Reset();
  glTranslatef(100.0f, -50.0f, 25.0f);
  glRotatef(33.0f, 0.0f, 1.0f, 0.0f);
  // Called directly, because Bars() begins with a recorder reset and the transform set just above
  // has to be in force when the drawing starts.
  DrawSpectrumBars(&module_);
  const auto& moved = glrec::Vertices();
  ASSERT_EQ(moved.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(moved[i].eye[k], plain[i].eye[k], 1e-9) << i;
}

TEST_F(SoundOverlayTest, BarsFollowTheCameraYawAndOrigin) {
  // Yaw 90 looks along -x: the bars, which lie along -z, show on the right.
  g_level.view_origin[0] = 10.0f;
  g_level.view_angles[1] = 90.0f;
  const auto verts = Bars();
  const glrec::Vertex& v = verts[0];  // world (-14, 13.2, -159.24)
  // With yaw 90 the view's right is world -z and its forward is world -x. Eye x is thus the
  // negated world z, 159.24, and eye z is world x minus the camera's x, -14 - 10 = -24.
  EXPECT_NEAR(v.eye[0], 159.24, 1e-3);
  EXPECT_NEAR(v.eye[1], -26.8, 1e-4);
  EXPECT_NEAR(v.eye[2], -24.0, 1e-3);  // world x -14 is 24 units ahead of x = 10
}

TEST_F(SoundOverlayTest, BarsAreUntexturedWithoutDepthWrites) {
  DrawSpectrumBars(&module_);
  const auto names = glrec::CallNames();
  // This is the first glEnable of all, and the check on its argument below requires it to be the
  // one for the depth test.
  const int depth_on = IndexOf(names, "glEnable");
  const int first_begin = IndexOf(names, "glBegin");
  ASSERT_GE(depth_on, 0);
  ASSERT_GT(first_begin, depth_on);
  EXPECT_EQ(glrec::Calls()[depth_on].args[0], GL_DEPTH_TEST);
  const auto masks = glrec::CallsNamed("glDepthMask");
  // Exactly two calls, off and then on again, so depth writes are back on when the function
  // returns.
  ASSERT_EQ(masks.size(), 2u);
  EXPECT_EQ(masks[0].args[0], GL_FALSE);
  EXPECT_EQ(masks[1].args[0], GL_TRUE);
  // The bars' vertices are drawn with texturing off: the disable comes before
  // the first strip and the enable after the tenth.
  const auto disables = glrec::CallsNamed("glDisable");
  ASSERT_FALSE(disables.empty());
  EXPECT_EQ(disables[0].args[0], GL_TEXTURE_2D);
  int ends = 0, enable_texture_at = -1;
  // Counts the finished strips up to the first glEnable(GL_TEXTURE_2D). Ten means that texturing
  // came on after the last bar and before the pane's own glEnd; if it were never enabled, the
  // result would stay -1.
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    if (names[i] == "glEnd") ++ends;
    if (names[i] == "glEnable" && glrec::Calls()[i].args[0] == GL_TEXTURE_2D) {
      enable_texture_at = ends;
      break;
    }
  }
  EXPECT_EQ(enable_texture_at, kBars);
}

// --- the pane ---------------------------------------------------------------

TEST_F(SoundOverlayTest, PaneIsTheChromeTextureAtHalfAUnitInFront) {
  const auto verts = Bars();
  ASSERT_EQ(static_cast<int>(verts.size()), kBarVertices + kPaneVertices);
  const glrec::Vertex* pane = &verts[kBarVertices];
  // The ten bars cover 0 to 70 in x, so the pane reaches 6 units past them on both sides. The
  // bars' local origin is (-35, 33, -398.1) before the 0.4 scale; adding the first corner (-6, -3,
  // 0.5) gives the (-41, 30, -397.6) used below.
  const double corners[4][3] = {{-6, -3, 0.5}, {76, -3, 0.5}, {-6, 58, 0.5}, {76, 58, 0.5}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(pane[k].primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
    EXPECT_EQ(pane[k].texture, 7);
    for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(pane[k].object[a], corners[k][a]);
    EXPECT_FLOAT_EQ(static_cast<float>(pane[k].color[0]), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(pane[k].color[3]), 0.38f);
  }
  // World placement of the bottom-left corner: 0.4 x (-41, 30, -397.6).
  EXPECT_NEAR(pane[0].eye[0], -16.4, 1e-4);
  EXPECT_NEAR(pane[0].eye[1], 12.0 - 40.0, 1e-4);
  EXPECT_NEAR(pane[0].eye[2], -159.04, 1e-3);
}

TEST_F(SoundOverlayTest, PaneBlendsOntoDestinationAlphaAndRestoresTheDefault) {
  DrawSpectrumBars(&module_);
  const auto& calls = glrec::Calls();
  int pane_begin = -1, pane_end = -1, begins = 0;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    // The counter goes up only on a glBegin, because && stops at the name test for other calls.
    // The eleventh strip, after the ten bars, is the pane.
    if (calls[i].name == "glBegin" && ++begins == kBars + 1) pane_begin = i;
    // The pane_end < 0 test keeps the first glEnd after the pane's glBegin and ignores later ones.
    if (calls[i].name == "glEnd" && pane_begin >= 0 && pane_end < 0) pane_end = i;
  }
  ASSERT_GT(pane_begin, 0);
  ASSERT_GT(pane_end, pane_begin);
  std::vector<std::pair<int, std::pair<double, double>>> blends;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i)
    if (calls[i].name == "glBlendFunc") blends.push_back({i, {calls[i].args[0], calls[i].args[1]}});
  // Two changes in total: one before the pane and one after it. The bars therefore set no blend
  // function of their own.
  ASSERT_EQ(blends.size(), 2u);
  EXPECT_LT(blends[0].first, pane_begin);
  EXPECT_EQ(blends[0].second, std::make_pair(double(GL_SRC_ALPHA), double(GL_DST_ALPHA)));
  EXPECT_GT(blends[1].first, pane_end);
  EXPECT_EQ(blends[1].second, std::make_pair(double(GL_SRC_ALPHA), double(GL_ONE_MINUS_SRC_ALPHA)));
}

TEST_F(SoundOverlayTest, LeavesDepthOffWritesOnTexturingOnAndTheMatrixAsFound) {
  glEnable(GL_TEXTURE_2D);
  // A matrix other than the identity, so that a function that ended by loading the identity would
  // not pass as having restored it.
  glTranslatef(1.0f, 2.0f, 3.0f);
  const glrec::Matrix before = glrec::Modelview();
  DrawSpectrumBars(&module_);
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glrec::DepthMask());
  EXPECT_TRUE(glrec::Enabled(GL_TEXTURE_2D));
  EXPECT_EQ(glrec::BlendFunc(), std::make_pair(GLenum(GL_SRC_ALPHA), GLenum(GL_ONE_MINUS_SRC_ALPHA)));
  EXPECT_EQ(glrec::ModelviewDepth(), 1);
  EXPECT_EQ(glrec::Modelview(), before);
}

TEST_F(SoundOverlayTest, LastBoundTextureIsUnknownAfterTheBars) {
  // Starting from the very name the pane binds shows that the remembered value is really
  // overwritten: it becomes -1 although the texture bound in GL is still 7.
  g_persistent.last_bound_texture = 7;  // as if an edict had bound the chrome texture itself
  DrawSpectrumBars(&module_);
  EXPECT_EQ(g_persistent.last_bound_texture, -1);
  EXPECT_EQ(glrec::BoundTexture(), 7);
}

struct PaneCase {
  const char* name;
  float origin[3];
  float angles[3];
};

class PaneSlideTest : public SoundOverlayTest, public ::testing::WithParamInterface<PaneCase> {};

TEST_P(PaneSlideTest, TextureSlidesWithXAndZOnly) {
  const PaneCase& c = GetParam();
  for (int k = 0; k < 3; ++k) {
    g_level.view_origin[k] = c.origin[k];
    g_level.view_angles[k] = c.angles[k];
  }
  const auto verts = Bars();
  // The factor is about 1/430, so 43 units along x move the texture by 0.1, and 86 along z move it
  // by -0.2, since t has the opposite sign.
  const float s0 = c.origin[0] * 0.0023255814f;
  const float t0 = c.origin[2] * -0.0023255814f;
  // The pane shows a patch of 0.1 by 0.1 of the texture. Its bottom corners have the larger t, and
  // the order is that of the strip's corners.
  const float expected[4][2] = {{s0, t0 + 0.1f}, {s0 + 0.1f, t0 + 0.1f}, {s0, t0}, {s0 + 0.1f, t0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(static_cast<float>(verts[kBarVertices + k].tex[0]), expected[k][0]) << k;
    EXPECT_FLOAT_EQ(static_cast<float>(verts[kBarVertices + k].tex[1]), expected[k][1]) << k;
  }
}

// UpAndTurned has x and z at zero, so it expects the same coordinates as AtStart despite its
// height and angles.
INSTANTIATE_TEST_SUITE_P(
    Cameras, PaneSlideTest,
    ::testing::Values(PaneCase{"AtStart", {0, 40, 0}, {0, 0, 0}},
                      PaneCase{"AlongX", {43, 40, 0}, {0, 0, 0}},
                      PaneCase{"AlongZ", {0, 40, 86}, {0, 0, 0}},
                      PaneCase{"BackwardsInBoth", {-215, 40, -43}, {0, 0, 0}},
                      PaneCase{"UpAndTurned", {0, 120, 0}, {30, 135, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundOverlayTest, HeightAndTurningLeaveThePaneTextureWhereItIs) {
  const auto still = Bars();
  g_level.view_origin[1] = 95.0f;
  g_level.view_angles[0] = -20.0f;
  g_level.view_angles[1] = 250.0f;
  g_level.view_angles[2] = 5.0f;
  const auto moved = Bars();
  // Exact equality is right here: x and z have not changed, and no other input may reach the
  // texture coordinates.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(moved[kBarVertices + k].tex, still[kBarVertices + k].tex) << k;
  // 4.3 / 430 gives the slide of 0.01 expected below. The height and angles set above stay in
  // force, so they must not alter the slide either.
  g_level.view_origin[0] = 4.3f;
  const auto slid = Bars();
  EXPECT_FLOAT_EQ(static_cast<float>(slid[kBarVertices].tex[0] - still[kBarVertices].tex[0]), 0.01f);
}

// --- the waveform -----------------------------------------------------------

TEST_F(SoundOverlayTest, SilentWaveformIsAFlatGreenLineOfTwoHundredPoints) {
  for (auto& b : module_.waveform_data[0]) b = 0;  // signed zero
  g_level.overlay_flags = kShowWaveform;
  DrawSoundOverlay(&module_);
  const auto line = Of(GL_LINE_STRIP);
  ASSERT_EQ(static_cast<int>(line.size()), kWaveVertices);
  EXPECT_EQ(glrec::Vertices().size(), line.size());  // no bars with flag 0x4 alone
  // x is summed up in float, step by step, to match the drawn points exactly; i * 0.012f would
  // round differently for some of them.
  float x = 0.0f;
  for (int i = 0; i < kWaveVertices; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<float>(line[i].object[0]), x);
    // A zero sample sits in the middle of the range: 0 with its top bit flipped is 128, and 128 /
    // 1024 = 0.125. With the line's base at -4 this gives the eye height of -3.875.
    EXPECT_DOUBLE_EQ(line[i].object[1], 0.125);
    EXPECT_NEAR(line[i].eye[0], 3.4 + x, 1e-6);
    EXPECT_NEAR(line[i].eye[1], -3.875, 1e-6);
    EXPECT_NEAR(line[i].eye[2], -4.0, 1e-6);
    EXPECT_EQ(line[i].color, (std::array<double, 4>{0, 1, 0, 1}));
    x += 0.012f;
  }
  EXPECT_NEAR(line.back().object[0], 2.388, 1e-4);
}

TEST_F(SoundOverlayTest, WaveformReadsEverySecondByteOfTheFirstChannelAsSigned) {
  // Even bytes hold the samples, 28 to 227, which fit in a byte and cross from positive to
  // negative at 128. Odd bytes hold a constant that would stand out if they were read.
  for (int i = 0; i < 2 * kWaveVertices; ++i)
    module_.waveform_data[0][i] = (i % 2) ? 0x55 : static_cast<unsigned char>(i / 2 + 28);
  for (auto& b : module_.waveform_data[1]) b = 0x7F;
  const float position[3] = {0.0f, 0.0f, 0.0f};
  DrawWaveform(position, &module_);
  const auto line = Of(GL_LINE_STRIP);
  ASSERT_EQ(static_cast<int>(line.size()), kWaveVertices);
  for (int i = 0; i < kWaveVertices; ++i) {
    // Flipping the top bit turns a signed byte into 0..255 in rising order: 28 becomes 156, 127
    // becomes 255, 128 (that is, -128) becomes 0, and 227 (-29) becomes 99.
    const unsigned flipped = static_cast<unsigned>(i + 28) ^ 0x80u;
    EXPECT_DOUBLE_EQ(line[i].object[1], flipped / 1024.0) << i;
  }
}

TEST_F(SoundOverlayTest, WaveformExtremesReachTheBottomEdgeAndAQuarterAboveIt) {
  module_.waveform_data[0][0] = 0x80;  // most negative sample
  // Byte 2 is the second point of the line, since every other byte is skipped. 0x7F becomes 255, a
  // height of 255 / 1024 or just under 0.25, while 0x80 above becomes 0.
  module_.waveform_data[0][2] = 0x7F;  // most positive
  g_level.overlay_flags = kShowWaveform;
  DrawSoundOverlay(&module_);
  const auto line = Of(GL_LINE_STRIP);
  ASSERT_GE(line.size(), 2u);
  EXPECT_NEAR(line[0].eye[1], -4.0, 1e-9);
  EXPECT_NEAR(line[1].eye[1], -4.0 + 255.0 / 1024.0, 1e-6);
}

TEST_F(SoundOverlayTest, WaveformIsUntexturedAndRestoresMatrixAndTexturing) {
  glTranslatef(0.0f, 0.0f, -4.0f);
  glEnable(GL_TEXTURE_2D);
  const glrec::Matrix before = glrec::Modelview();
  // Searches start here, past the test's own glTranslatef and glEnable; otherwise `on` would find
  // the glEnable made above.
  const int first = static_cast<int>(glrec::Calls().size());
  const float position[3] = {3.4f, -4.0f, 0.0f};
  DrawWaveform(position, &module_);
  const auto names = glrec::CallNames();
  const int off = IndexOf(names, "glDisable", first);
  const int end = IndexOf(names, "glEnd", first);
  const int on = IndexOf(names, "glEnable", first);
  const int begin = IndexOf(names, "glBegin", first);
  ASSERT_GE(off, 0);
  ASSERT_GE(begin, 0);
  ASSERT_GE(end, 0);
  ASSERT_GE(on, 0);
  EXPECT_LT(off, begin);
  EXPECT_EQ(glrec::Calls()[off].args[0], GL_TEXTURE_2D);
  // As `on` is the first glEnable since the call began, this also shows that nothing was enabled
  // before the line was finished.
  EXPECT_GT(on, end);
  EXPECT_EQ(glrec::Calls()[on].args[0], GL_TEXTURE_2D);
  EXPECT_TRUE(glrec::Enabled(GL_TEXTURE_2D));
  EXPECT_EQ(glrec::Modelview(), before);
  EXPECT_EQ(glrec::ModelviewDepth(), 1);
}

// --- the entry ----------------------------------------------------------------

TEST_F(SoundOverlayTest, OverlayFlagsZeroDrawNothingButResetTheMatrix) {
  g_level.overlay_flags = 0;
  glTranslatef(5.0f, 5.0f, 5.0f);
  DrawSoundOverlay(&module_);
  EXPECT_TRUE(glrec::Vertices().empty());
  EXPECT_EQ(glrec::Count("glBegin"), 0);
  EXPECT_EQ(glrec::Count("glBindTexture"), 0);
  glrec::Matrix expected = glrec::Identity();
  // Element 14 of a column-major matrix is the z translation. The expected result is a fresh
  // identity moved back by 4, with nothing left of the (5, 5, 5) shift.
  expected[14] = -4.0;
  EXPECT_EQ(glrec::Modelview(), expected);
}

TEST_F(SoundOverlayTest, BothFlagsDrawBarsThenTheWaveform) {
  // The extra bit 0x1 must add no vertices: the total below is exactly bars, pane and waveform, 40
  // + 4 + 200.
  g_level.overlay_flags = kShowSpectrumBars | kShowWaveform | 0x1;
  DrawSoundOverlay(&module_);
  const auto& verts = glrec::Vertices();
  ASSERT_EQ(static_cast<int>(verts.size()), kBarVertices + kPaneVertices + kWaveVertices);
  EXPECT_EQ(verts[0].primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
  EXPECT_EQ(verts.back().primitive, static_cast<GLenum>(GL_LINE_STRIP));
  // The bars' own view does not leak into the waveform's eye space.
  EXPECT_NEAR(verts[kBarVertices + kPaneVertices].eye[2], -4.0, 1e-9);
}

TEST_F(SoundOverlayTest, FrameWithTheOverlayBitClearDrawsNeitherPicture) {
  // The edict lists and the kept edicts are emptied and the fade is set to zero, so that the
  // strips counted below can be put down to the overlay alone.
  ResetEdictLists();
  g_level.kept = KeptEdicts{};
  const float fade = g_persistent.fade_value;
  g_persistent.fade_value = 0.0f;
  g_level.overlay_flags = kShowSpectrumBars | kShowWaveform;
  // Both pictures are still asked for in overlay_flags; it is the cleared bit in display_flags
  // that has to hold them back.
  g_level.display_flags = 0;
  ComposeFrame(&module_);
  EXPECT_TRUE(Of(GL_LINE_STRIP).empty());
  EXPECT_TRUE(Of(GL_TRIANGLE_STRIP).empty());

  glrec::Reset();
  // Only this bit changes between the two frames, so the strips that appear now are due to it.
  g_level.display_flags = kShowSoundOverlay;
  ComposeFrame(&module_);
  EXPECT_EQ(static_cast<int>(Of(GL_LINE_STRIP).size()), kWaveVertices);
  EXPECT_EQ(static_cast<int>(Of(GL_TRIANGLE_STRIP).size()), kBarVertices + kPaneVertices);
  // Put back by hand at the end. The checks above are EXPECTs, which do not leave the function
  // when they fail; an ASSERT among them could skip this line.
  g_persistent.fade_value = fade;
}

}  // namespace
