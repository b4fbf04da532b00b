// The console backdrop and its flower with the beat, the HUD's four lines
// and its countdown, the help screen, and the state each leaves.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "entities/edict.h"
#include "fake_platform.h"
#include "glrec.h"
#include "overlays/font.h"
#include "overlays/screens.h"
#include "printed_text.h"
#include "saved_globals.h"
#include "shell/clock.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/version.h"

namespace {

// Three distinct texture names, put into the globals by SetUp, let DrawnWith and printed::Lines
// tell the backdrop, the flower and the text apart by the texture recorded with each vertex.
constexpr int kFont = 11, kConsole = 12, kFlower = 13;

class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Install();
    glrec::Reset();
    ResetEdictLists();
    // The real names have to be read before the three assignments below overwrite them; TearDown
    // puts them back in the same order: font, console, flower.
    names_ = {g_font_texture.gl_name, g_console_texture.gl_name, g_flower_texture.gl_name};
    g_font_texture.gl_name = kFont;
    g_console_texture.gl_name = kConsole;
    g_flower_texture.gl_name = kFlower;
    // DrawConsole adds one degree to this on each call, so a test that compares positions needs a
    // known starting angle.
    g_persistent.console_spin = 0.0f;
  }
  void TearDown() override {
    ResetEdictLists();
    g_font_texture.gl_name = names_[0];
    g_console_texture.gl_name = names_[1];
    g_flower_texture.gl_name = names_[2];
    g_level.next_stanza_time = next_stanza_time_;
  }

  // Keeps the draw order, so index i of the result is corner i of a strip and can be compared with
  // row i of kScreen.
  static std::vector<glrec::Vertex> DrawnWith(int texture) {
    std::vector<glrec::Vertex> out;
    for (const auto& v : glrec::Vertices())
      if (v.texture == texture) out.push_back(v);
    return out;
  }

  support::SavedGlobals saved_;
  std::array<int, 3> names_{};
  // This initialiser runs when the fixture is constructed, before SetUp and the test body, so it
  // holds the value from before HudLines overwrites it. TearDown writes it back.
  std::uint32_t next_stanza_time_ = g_level.next_stanza_time;
};

// The window-covering strip: texture coordinate and vertex of each corner.
constexpr std::array<std::array<double, 5>, 4> kScreen = {{
    {0, 1, -5.2, -4, -4},
    {1, 1, 5.2, -4, -4},
    {0, 0, -5.2, 4, -4},
    {1, 0, 5.2, 4, -4},
}};

// The beat of 0.5 matters here: the flower's object coordinates must still equal the full window
// strip, because the swelling is done by the matrix. Only the backdrop is therefore compared in
// eye space as well.
TEST_F(ScreensTest, ConsoleDrawsTheDarkBackdropOpaqueThenTheFlowerBlended) {
  DrawConsole(0.5f);
  const auto backdrop = DrawnWith(kConsole);
  const auto flower = DrawnWith(kFlower);
  ASSERT_EQ(backdrop.size(), 4u);
  ASSERT_EQ(flower.size(), 4u);
  // Four corners each for backdrop and flower; a larger total would mean that something else was
  // drawn with another texture.
  EXPECT_EQ(glrec::Vertices().size(), 8u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    for (const auto* v : {&backdrop[i], &flower[i]}) {
      EXPECT_EQ(v->primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
      EXPECT_EQ(v->tex[0], kScreen[i][0]);
      EXPECT_EQ(v->tex[1], kScreen[i][1]);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(v->object[k], kScreen[i][2 + k], 1e-6);
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(backdrop[i].eye[k], kScreen[i][2 + k], 1e-6);
    EXPECT_EQ(backdrop[i].color, (std::array<double, 4>{0.2f, 0.2f, 0.2f, 1}));
    EXPECT_EQ(flower[i].color, (std::array<double, 4>{0.7f, 0.7f, 0.7f, 0.4f}));
  }
  // The backdrop with blending off, the flower with it on.
  const auto names = glrec::CallNames();
  const auto& calls = glrec::Calls();
  int blend_off = -1, blend_on = -1, first_begin = -1, second_begin = -1;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    // The conditional picks which variable is assigned: the first glBegin goes to first_begin, and
    // later ones overwrite second_begin. With two strips these are the backdrop's and the
    // flower's.
    if (names[i] == "glBegin") (first_begin < 0 ? first_begin : second_begin) = i;
    // Later matches overwrite earlier ones, so blend_off and blend_on hold the last such call. A
    // second glDisable(GL_BLEND) after the backdrop had begun would thus fail the order checks
    // below.
    if (names[i] == "glDisable" && calls[i].args[0] == GL_BLEND) blend_off = i;
    if (names[i] == "glEnable" && calls[i].args[0] == GL_BLEND) blend_on = i;
  }
  ASSERT_GE(blend_off, 0) << "no glDisable(GL_BLEND)";
  ASSERT_GE(first_begin, 0);
  ASSERT_GE(blend_on, 0) << "no glEnable(GL_BLEND)";
  ASSERT_GE(second_begin, 0);
  EXPECT_LT(blend_off, first_begin);
  EXPECT_LT(first_begin, blend_on);
  EXPECT_LT(blend_on, second_begin);
  // What it leaves: depth test off, texturing and blending on, the flower's matrix.
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glrec::Enabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glrec::Enabled(GL_BLEND));
  // A depth of 1 means that each matrix push was matched by a pop.
  EXPECT_EQ(glrec::ModelviewDepth(), 1);
}

// Where the flower's corner (5.2, 4) lands for a beat level and the spin.
std::array<double, 2> FlowerCorner(double beat, double spin) {
  // Scaling comes first, then the turn: the spin in degrees plus 36 for a full beat. For beat 1
  // and spin 0 the corner (5.2, 4) turns by 36 degrees and lands near (1.86, 6.29); for beat 0.5
  // and spin 200 the corner (2.6, 2) turns by 218 degrees.
  const double a = (spin + 36.0 * beat) * M_PI / 180.0;
  const double x = 5.2 * beat, y = 4.0 * beat;
  return {x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
}

TEST_F(ScreensTest, TheFlowerSwellsAndTurnsWithTheBeatAndSpinsADegreeAFrame) {
  struct Case {
    float beat;
    float spin;
  };
  // The cases cover a flower shrunk to a point, the beat's turn alone, the beat's turn added to a
  // spin, and a half beat, where scale and turn both change.
  const Case cases[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 90.0f}, {0.5f, 200.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "beat " << c.beat << " spin " << c.spin);
    glrec::Reset();
    g_persistent.console_spin = c.spin;
    DrawConsole(c.beat);
    // The step is exactly one degree whatever the beat, even at beat 0. The expected corner below
    // uses c.spin, so the frame is drawn with the angle from before the step.
    EXPECT_EQ(g_persistent.console_spin, c.spin + 1.0f);
    const auto flower = DrawnWith(kFlower);
    ASSERT_EQ(flower.size(), 4u);
    const auto want = FlowerCorner(c.beat, c.spin);
    // Index 3 is the strip's last corner, (5.2, 4), which is the one FlowerCorner computes; index
    // 0 is the opposite corner, (-5.2, -4).
    EXPECT_NEAR(flower[3].eye[0], want[0], 1e-4);
    EXPECT_NEAR(flower[3].eye[1], want[1], 1e-4);
    EXPECT_NEAR(flower[3].eye[2], -4.0, 1e-6);
    // The rotation is about the window's centre: the opposite corner mirrors it.
    EXPECT_NEAR(flower[0].eye[0], -want[0], 1e-4);
    EXPECT_NEAR(flower[0].eye[1], -want[1], 1e-4);
  }
  // At silence the flower is a point; at level 1 it covers the window.
  glrec::Reset();
  // The spin left over from the last case does not matter here, since a scale of zero puts each
  // corner on the centre at any angle.
  DrawConsole(0.0f);
  for (const auto& v : DrawnWith(kFlower)) {
    EXPECT_NEAR(v.eye[0], 0.0, 1e-9);
    EXPECT_NEAR(v.eye[1], 0.0, 1e-9);
  }
}

TEST_F(ScreensTest, TheConsoleStartsFromTheIdentityWhateverTheMatrix) {
  glrec::Reset();
  // Leaves a shifted and turned matrix behind. If DrawConsole multiplied onto it instead of
  // replacing it, the backdrop's eye coordinates would no longer match kScreen.
  glTranslatef(3, 4, 5);
  glRotatef(30, 0, 1, 0);
  DrawConsole(0.3f);
  const auto backdrop = DrawnWith(kConsole);
  ASSERT_EQ(backdrop.size(), 4u);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(backdrop[i].eye[k], kScreen[i][2 + k], 1e-6);
}

// The HUD's lines with edicts in the list and the stanza clock as given.
std::vector<printed::Line> HudLines(int edicts, std::uint32_t world, std::uint32_t next) {
  glrec::Reset();
  ResetEdictLists();
  // The number printed after "Num Edicts" is checked against this count, so the lists must be
  // emptied first, or edicts left from an earlier call would be added to it.
  for (int i = 0; i < edicts; ++i) AllocEdict();
  g_level.world_time = world;
  g_level.next_stanza_time = next;
  glTranslatef(9, 9, 9);  // the HUD starts from the identity
  glEnable(GL_DEPTH_TEST);  // and turns the depth test off itself
  DrawHUD();
  return printed::Lines(kFont);
}

TEST_F(ScreensTest, HudPrintsFourLinesInTwoCornersInTheirColours) {
  // 42500 - 40000 leaves 2500 ms, which the second line shows as 2 whole seconds.
  const auto lines = HudLines(26, 40000, 42500);
  ASSERT_EQ(lines.size(), 4u);
  struct Want {
    std::string text;
    double x, y;
    std::array<double, 4> color;
  };
  const std::array<double, 4> blue = {0.6f, 0.4f, 1.0f, 1}, amber = {0.8f, 0.6f, 0.0f, 1};
  // Each position is the centre of the line's first glyph. Both pairs of lines are 0.32 apart,
  // from -3.55 to -3.87 at the bottom and from 3.7 to 3.38 at the top.
  const Want want[] = {
      {"[DEBUG]", -5.1, -3.55, blue},
      {"Num Edicts: 26 - Next Stanza: -2 sec", -5.1, -3.87, blue},
      {std::string("Glimmerax ") + kPluginVersion, -5.1, 3.7, amber},
      {"F1: Help", -5.1, 3.38, amber},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].text, want[i].text);
    EXPECT_NEAR(lines[i].first[0], want[i].x, 1e-5);
    EXPECT_NEAR(lines[i].first[1], want[i].y, 1e-5);
    EXPECT_NEAR(lines[i].first[2], -4.0, 1e-6);
    EXPECT_EQ(lines[i].color, want[i].color);
  }
  // The comparison above would also pass with an empty version, since both sides would then end
  // after the program's name.
  EXPECT_FALSE(std::string(kPluginVersion).empty());
  // It leaves the identity, the depth test off, texturing and blending on.
  EXPECT_EQ(glrec::Modelview(), glrec::Identity());
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glrec::Enabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glrec::Enabled(GL_BLEND));
}

TEST_F(ScreensTest, TheCountdownRoundsDownAndShowsZeroOnceTheTimeHasPassed) {
  struct Case {
    std::uint32_t world, next;
    const char* seconds;
  };
  // The expected values are those of the 32-bit difference next - world read as signed, with
  // negatives shown as 0. From 2^32 - 5000 to 10000 the difference wraps to 15000, hence 15; from
  // 100 to 0xFFFFFF00 it is -356, hence 0; from 0xFFFFFF00 to 100 it is +356 ms, which rounds down
  // to 0.
  const Case cases[] = {
      {40000, 42500, "2"},         // rounded down
      {40000, 55000, "15"},
      {40000, 40999, "0"},
      {40000, 40000, "0"},
      {40050, 40000, "0"},         // past: stanza 9's frame, or a late tick
      {100, 0x7FFFFF00u, "2147483"},  // far ahead is still counted
      {0u - 5000u, 10000, "15"},      // ahead across the wrap of the clock
      {100, 0xFFFFFF00u, "0"},        // passed across the wrap
      {0xFFFFFF00u, 100, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.world << " -> " << c.next);
    const auto lines = HudLines(3, c.world, c.next);
    ASSERT_GE(lines.size(), 2u);
    // The minus sign is a fixed part of the text, not the sign of the number, so a passed time
    // reads "-0 sec".
    EXPECT_EQ(lines[1].text, std::string("Num Edicts: 3 - Next Stanza: -") + c.seconds + " sec");
  }
}

TEST_F(ScreensTest, HelpListsTheKeysInGreenAtDepthFive) {
  glrec::Reset();
  DrawHelp();
  const auto lines = printed::Lines(kFont);
  // The lines are spelled out here rather than built from kKeys, so a help line that is added,
  // reworded or moved has to be changed here too.
  const std::vector<std::string> want = {"Commands:",
                                         "F1: Help",
                                         "F2: Toggle spectrum analyzer ON/OFF",
                                         "F3: Toggle wave rendering ON/OFF",
                                         "F4: Toggle Console ON/OFF",
                                         "F5: Toggle HUD ON/OFF",
                                         "F6: Toggle Flush ON/OFF",
                                         "F7: Toggle Global DSP Lighting ON/OFF",
                                         "F8: Toggle Skeletal Model Overlay ON/OFF"};
  ASSERT_EQ(lines.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].text, want[i]);
    EXPECT_NEAR(lines[i].first[0], -5.1, 1e-5);
    // Row i sits 0.32 below the one before it: the title is at 2.5 and the ninth line at 2.5 - 8 *
    // 0.32 = -0.06.
    EXPECT_NEAR(lines[i].first[1], 2.5 - 0.32 * static_cast<double>(i), 1e-5);
    EXPECT_NEAR(lines[i].first[2], -5.0, 1e-6);
    EXPECT_EQ(lines[i].color, (std::array<double, 4>{0, 1, 0, 1}));
  }
  // It sets no state of its own.
  EXPECT_EQ(glrec::Count("glEnable") + glrec::Count("glDisable") + glrec::Count("glLoadIdentity"), 0);
}

}  // namespace
