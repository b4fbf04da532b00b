// The font: the glyph grid with codes above 127 outside the picture, the
// exact measures at scale 1 and their doubling, one strip per call whose
// joining triangles face away, the text cursor, the format buffer, and the
// state that loading the font leaves.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "glrec.h"
#include "overlays/font.h"
#include "printed_text.h"
#include "saved_globals.h"
#include "shell/persistent.h"
#include "world_art.h"

namespace {

constexpr int kFont = 9;  // a name of its own, not the recorder's default 0

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Install();
    glrec::Reset();
    saved_font_ = g_font_texture.gl_name;
    for (int k = 0; k < 3; ++k) saved_cursor_[k] = g_persistent.text_cursor[k];
    g_font_texture.gl_name = kFont;
  }
  void TearDown() override {
    g_font_texture.gl_name = saved_font_;
    for (int k = 0; k < 3; ++k) g_persistent.text_cursor[k] = saved_cursor_[k];
  }

  static void ExpectCursor(float x, float y, float z) {
    EXPECT_EQ(g_persistent.text_cursor[0], x);
    EXPECT_EQ(g_persistent.text_cursor[1], y);
    EXPECT_EQ(g_persistent.text_cursor[2], z);
  }

  int saved_font_ = 0;
  float saved_cursor_[3] = {};
};

struct Corner {
  float s, t, x, y;
};

void ExpectGlyph(const std::vector<glrec::Vertex>& v, std::size_t first, const std::array<Corner, 4>& corners,
                 float z) {
  ASSERT_GE(v.size(), first + 4);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(first + i);
    const glrec::Vertex& got = v[first + i];
    EXPECT_EQ(got.tex[0], corners[i].s);
    EXPECT_EQ(got.tex[1], corners[i].t);
    EXPECT_EQ(got.object[0], corners[i].x);
    EXPECT_EQ(got.object[1], corners[i].y);
    EXPECT_EQ(got.object[2], z);
    EXPECT_EQ(got.primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
    EXPECT_EQ(got.texture, kFont);
  }
}

TEST_F(FontTest, TwoLettersAtScaleOneInOneStripAtTheExactMeasures) {
  float position[3] = {0.0f, 0.0f, -4.0f};
  PrintText(position, "AB", 1.0f);
  const auto& v = glrec::Vertices();
  ASSERT_EQ(v.size(), 8u);
  // A: code 65, column 1, row 4.
  ExpectGlyph(v, 0,
              {{{1 / 16.f, 5 / 16.f, -0.1f, -0.16f},
                {2 / 16.f, 5 / 16.f, 0.1f, -0.16f},
                {1 / 16.f, 4 / 16.f, -0.1f, 0.16f},
                {2 / 16.f, 4 / 16.f, 0.1f, 0.16f}}},
              -4.0f);
  // B: code 66, column 2, row 4, one advance further.
  ExpectGlyph(v, 4,
              {{{2 / 16.f, 5 / 16.f, 0.1f, -0.16f},
                {3 / 16.f, 5 / 16.f, 0.3f, -0.16f},
                {2 / 16.f, 4 / 16.f, 0.1f, 0.16f},
                {3 / 16.f, 4 / 16.f, 0.3f, 0.16f}}},
              -4.0f);
  EXPECT_EQ(position[0], 0.4f);
  EXPECT_EQ(position[1], 0.0f);
  EXPECT_EQ(position[2], -4.0f);
  ExpectCursor(0.4f, 0.0f, -4.0f);
  EXPECT_EQ(glrec::Count("glBegin"), 1);
  EXPECT_EQ(glrec::Count("glEnd"), 1);
  // The font is bound; texturing is the caller's.
  ASSERT_EQ(glrec::CallsNamed("glBindTexture").size(), 1u);
  EXPECT_EQ(glrec::CallsNamed("glBindTexture")[0].args, (std::vector<double>{GL_TEXTURE_2D, kFont}));
  EXPECT_EQ(glrec::Count("glEnable"), 0);
}

TEST_F(FontTest, ScaleTwoDoublesEveryMeasure) {
  float position[3] = {1.0f, 2.0f, -5.0f};
  PrintText(position, "A\nA", 2.0f);
  const auto& v = glrec::Vertices();
  ASSERT_EQ(v.size(), 8u);
  // Half width 0.2, half height 0.32; the line feed goes 0.64 down to the line start.
  EXPECT_FLOAT_EQ(v[0].object[0], 0.8f);
  EXPECT_FLOAT_EQ(v[1].object[0], 1.2f);
  EXPECT_FLOAT_EQ(v[0].object[1], 1.68f);
  EXPECT_FLOAT_EQ(v[2].object[1], 2.32f);
  EXPECT_FLOAT_EQ(v[4].object[0], 0.8f);
  EXPECT_FLOAT_EQ(v[4].object[1], 2.0f - 0.64f - 0.32f);
  EXPECT_FLOAT_EQ(position[0], 1.4f);  // one advance of 0.4 after the line start
  EXPECT_FLOAT_EQ(position[1], 1.36f);
}

TEST_F(FontTest, ATrailingLineFeedLeavesTheNextLineStartForTheNextCall) {
  float position[3] = {-5.1f, -3.55f, -4.0f};
  PrintText(position, "[DEBUG]\n", 1.0f);
  EXPECT_EQ(glrec::Vertices().size(), 7u * 4u);
  EXPECT_EQ(position[0], -5.1f);
  EXPECT_EQ(position[1], -3.55f - 0.32f);
  ExpectCursor(-5.1f, -3.55f - 0.32f, -4.0f);

  // No position: the cursor, which goes on from there.
  PrintText(nullptr, "Z", 1.0f);
  const auto& v = glrec::Vertices();
  ASSERT_EQ(v.size(), 8u * 4u);
  EXPECT_EQ(v[28].object[0], -5.1f - 0.1f);
  EXPECT_EQ(v[28].object[1], -3.55f - 0.32f - 0.16f);
  EXPECT_EQ(position[0], -5.1f);  // the caller's position is left alone
  ExpectCursor(-5.1f + 0.2f, -3.55f - 0.32f, -4.0f);
}

TEST_F(FontTest, AnEmptyTextDrawsNothingButSetsTheCursor) {
  g_persistent.text_cursor[0] = 9.0f;
  float position[3] = {3.0f, 4.0f, -5.0f};
  PrintText(position, "", 1.0f);
  EXPECT_TRUE(glrec::Vertices().empty());
  ExpectCursor(3.0f, 4.0f, -5.0f);
  EXPECT_EQ(position[0], 3.0f);
}

TEST_F(FontTest, CodesAboveOneTwentySevenTakeRowsAboveThePicture) {
  struct Case {
    unsigned char code;
    float s, t;  // top-left of the cell
  };
  const Case cases[] = {{0x00 + ' ', 0 / 16.f, 2 / 16.f},
                        {0x7F, 15 / 16.f, 7 / 16.f},
                        {0x80, 0 / 16.f, -8 / 16.f},
                        {0xC1, 1 / 16.f, -4 / 16.f},
                        {0xFF, 15 / 16.f, -1 / 16.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    glrec::Reset();
    const char text[2] = {static_cast<char>(c.code), 0};
    float position[3] = {0.0f, 0.0f, -4.0f};
    PrintText(position, text, 1.0f);
    const auto& v = glrec::Vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].tex[0], c.s);
    EXPECT_EQ(v[0].tex[1], c.t + 1 / 16.f);
    EXPECT_EQ(v[3].tex[0], c.s + 1 / 16.f);
    EXPECT_EQ(v[3].tex[1], c.t);
    EXPECT_EQ(position[0], 0.2f);  // every code advances the same
  }
}

// Signed area of strip triangle i in eye x-y, in the order GL takes its
// corners: positive is counter-clockwise, facing the viewer.
double StripTriangleArea(const std::vector<glrec::Vertex>& v, std::size_t i) {
  const auto& a = v[i % 2 ? i + 1 : i].eye;
  const auto& b = v[i % 2 ? i : i + 1].eye;
  const auto& c = v[i + 2].eye;
  return (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
}

TEST_F(FontTest, OnlyTheGlyphQuadsFaceTheViewerSoCullingHidesTheJoins) {
  float position[3] = {0.0f, 1.0f, -4.0f};
  PrintText(position, "ab\ncd", 1.0f);
  const auto& v = glrec::Vertices();
  ASSERT_EQ(v.size(), 16u);
  for (std::size_t i = 0; i + 2 < v.size(); ++i) {
    SCOPED_TRACE(i);
    const bool in_glyph = i % 4 < 2;
    if (in_glyph) {
      EXPECT_GT(StripTriangleArea(v, i), 0.0);
    } else {
      EXPECT_LT(StripTriangleArea(v, i), 0.0);  // between glyphs and across the line feed
    }
  }
}

TEST_F(FontTest, PrintFormattedFormatsAtScaleOneAndCutsAtTheBuffer) {
  float position[3] = {-1.0f, 0.5f, -4.0f};
  PrintFormatted(position, "%i-%u %s", -3, 4000000000u, "ok");
  const auto lines = printed::Lines(kFont);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "-3-4000000000 ok");
  EXPECT_FLOAT_EQ(glrec::Vertices()[0].object[1], 0.5f - 0.16f);  // scale 1
  EXPECT_FLOAT_EQ(position[0], -1.0f + 16 * 0.2f);

  // A longer result keeps its first 1023 characters and writes nothing past the buffer.
  glrec::Reset();
  const std::string long_text(3000, 'x');
  PrintFormatted(nullptr, "%s", long_text.c_str());
  EXPECT_EQ(glrec::Vertices().size(), 4u * (kFormatBufferSize - 1));
}

// Loading the font and the console's pictures ends with the default state,
// whatever it found: world setup must not be the only one to put it back.
TEST_F(FontTest, LoadingTheFontPutsBackTheDefaultState) {
  support::SavedGlobals saved;
  fake::State& fake = world_art::FreshPlugin();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_ALPHA_TEST);
  glBlendFunc(GL_ONE, GL_ONE);
  glMatrixMode(GL_PROJECTION);
  LoadFont("c:/Glimmerax/gfx/conchars.tga");
  EXPECT_TRUE(fake.boxes.empty());
  ASSERT_EQ(glrec::CallsNamed("glTexImage2D").size(), 3u);
  EXPECT_TRUE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glrec::Enabled(GL_CULL_FACE));
  EXPECT_FALSE(glrec::Enabled(GL_ALPHA_TEST));
  EXPECT_EQ(glrec::BlendFunc(), std::make_pair(GLenum(GL_SRC_ALPHA), GLenum(GL_ONE_MINUS_SRC_ALPHA)));
  EXPECT_EQ(glrec::MatrixModeNow(), GLenum(GL_MODELVIEW));
}

}  // namespace
