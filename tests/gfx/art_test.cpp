// The conventions the hall is laid out for, checked on the generated art:
// where figures stand and face, how big they are, that their dances loop,
// where props sit, and the properties the plug-in's alpha rules rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/md2.h"
#include "gfx_test_util.h"
#include "md2_encode.h"
#include "paint.h"

namespace {

using gfx::Vec3;

const char* const kDancers[] = {"BobaFett", "Snork", "Jupiter", "Martian", "Ninja", "SlingShot", "Zumlin"};

struct Box {
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};
Box Bounds(const std::vector<Vec3>& v) {
  Box b;
  for (const Vec3& p : v) {
    b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
    b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
  }
  return b;
}

TEST(Figures, StandOnTheFloorFacingForwardAtTheirSize) {
  for (const char* name : kDancers) {
    SCOPED_TRACE(name);
    const gfx::Figure* f = gfxtest::FindFigure(name);
    ASSERT_NE(f, nullptr);
    const auto& v = f->model.frames[0].verts;
    const Box b = Bounds(v);
    EXPECT_NEAR(b.lo.z, -24.0f, 0.05f) << "feet at file z = -24";
    EXPECT_GT(b.hi.z - b.lo.z, 46.0f);
    EXPECT_LT(b.hi.z - b.lo.z, 64.0f);
    // The feet point along +x: their points lie mostly in front of the ankles.
    float sum = 0;
    int n = 0;
    for (const Vec3& p : v)
      if (p.z < b.lo.z + 2.5f) sum += p.x, ++n;
    ASSERT_GT(n, 0);
    EXPECT_GT(sum / n, 0.3f);
    EXPECT_LE(static_cast<int>(v.size()), kMD2MaxVerts);
    EXPECT_LE(static_cast<int>(f->model.st.size()), kMD2MaxTexCoords);
  }
}

float Step(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  float m = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const float dx = a[i].x - b[i].x, dy = a[i].y - b[i].y, dz = a[i].z - b[i].z;
    m = std::max(m, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return m;
}

Vec3 Centroid(const std::vector<Vec3>& v) {
  Vec3 c;
  for (const Vec3& p : v) c = {c.x + p.x, c.y + p.y, c.z + p.z};
  const float n = static_cast<float>(v.size());
  return {c.x / n, c.y / n, c.z / n};
}

// The ranges the kinds loop (dances, run cycles, gestures).
struct Loop {
  const char* figure;
  int first, last;
};
const Loop kLoops[] = {
    {"BobaFett", 123, 134}, {"BobaFett", 112, 122}, {"BobaFett", 0, 20},   {"BobaFett", 0, 39},
    {"Snork", 72, 83},      {"Snork", 46, 53},      {"Snork", 95, 111},    {"Snork", 0, 39},
    {"Snork", 66, 71},      {"SlingShot", 84, 94},  {"SlingShot", 72, 83}, {"SlingShot", 66, 71},
    {"Martian", 99, 110},   {"Martian", 60, 70},    {"Martian", 71, 87},   {"Martian", 88, 98},
    {"Martian", 54, 59},    {"Martian", 0, 39},     {"Martian", 40, 45},   {"Ninja", 6, 68},
    {"Zumlin", 6, 22},      {"Zumlin", 0, 5},       {"Jupiter", 40, 45},   {"Jupiter", 123, 134},
    {"Jupiter", 95, 111},   {"Jupiter", 84, 94},
};

// A loop closes: from its last frame back to its first is no bigger a jump
// than the steps within it. And it moves the whole body, rhythmically.
TEST(Figures, LoopsCloseAndMoveTheWholeBody) {
  for (const Loop& l : kLoops) {
    SCOPED_TRACE(std::string(l.figure) + " " + std::to_string(l.first) + "-" + std::to_string(l.last));
    const gfx::Figure* f = gfxtest::FindFigure(l.figure);
    ASSERT_NE(f, nullptr);
    const auto& fr = f->model.frames;
    ASSERT_LT(l.last, static_cast<int>(fr.size()));
    float largest = 0;
    std::vector<Vec3> centres;
    for (int i = l.first; i <= l.last; ++i) {
      if (i < l.last) largest = std::max(largest, Step(fr[i].verts, fr[i + 1].verts));
      centres.push_back(Centroid(fr[i].verts));
    }
    const Box travel = Bounds(centres);
    EXPECT_LE(Step(fr[l.last].verts, fr[l.first].verts), 1.5f * largest + 0.3f) << "the loop jumps";
    EXPECT_GT(largest, 1.0f) << "nothing moves";
    EXPECT_GT(std::max({travel.hi.x - travel.lo.x, travel.hi.y - travel.lo.y, travel.hi.z - travel.lo.z}), 0.3f)
        << "the body itself stays still";
  }
}

TEST(Props, ChairStandsOnFileZeroAndFrameHangsOnTheWall) {
  const gfx::Figure* chair = gfxtest::FindFigure("Chair");
  ASSERT_NE(chair, nullptr);
  ASSERT_EQ(chair->model.frames.size(), 1u);
  const Box c = Bounds(chair->model.frames[0].verts);
  EXPECT_NEAR(c.lo.z, 0.0f, 0.01f);
  EXPECT_GT(c.hi.z, 30.0f);

  const gfx::Figure* frame = gfxtest::FindFigure("Frame");
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->model.frames.size(), 1u);
  const auto& v = frame->model.frames[0].verts;
  const Box b = Bounds(v);
  // Turned by 90 degrees of yaw at (0, 24, -159.6), file -y points into the
  // hall and file y = 0.4 is the wall: nothing may stick into it.
  EXPECT_LE(b.hi.y, 0.4f);
  EXPECT_LT(b.lo.y, -1.5f);
  EXPECT_GT(b.hi.x - b.lo.x, 30.0f) << "wide along the wall";
  // The spectrum bars stand 0.36 units in front of the origin, their pane at
  // x -16.4 to 16.4 and 12 to 12.4 units below and above it: inside the
  // moulding the painting lies behind them.
  int opening = 0;
  for (const Vec3& p : v)
    if (std::fabs(p.x) < 16.4f && p.z > -12.0f && p.z < 12.4f) {
      ++opening;
      EXPECT_GT(p.y, -0.36f) << p.x << ", " << p.z;
    }
  EXPECT_GT(opening, 0);
  // The painting's texels: the frame's camera shows it over about 40 % of a
  // picture's rows, 430 of 1080, and 36 units wide against 26 high.
  float front = 1e9f;
  for (const Vec3& p : v)
    if (std::fabs(p.x) < 16.4f && std::fabs(p.z) < 12.0f) front = std::min(front, p.y);
  int s0 = 1 << 20, s1 = -1, t0 = 1 << 20, t1 = -1;
  for (const gfx::Md2Triangle& t : frame->model.tris) {
    bool on_face = true;
    for (int c = 0; c < 3; ++c) on_face = on_face && std::fabs(v[t.vert[c]].y - front) < 0.01f;
    if (!on_face) continue;
    for (int c = 0; c < 3; ++c) {
      const auto& st = frame->model.st[t.st[c]];
      s0 = std::min(s0, st[0]), s1 = std::max(s1, st[0]), t0 = std::min(t0, st[1]), t1 = std::max(t1, st[1]);
    }
  }
  EXPECT_GE(t1 - t0, 430) << "texel rows of the painting";
  EXPECT_GE(s1 - s0, 430 * 36 / 26) << "texel columns of the painting";
  // The surface faces the hall: outward normals (clockwise triangles) sum to -y.
  float ny = 0, total = 0;
  for (const gfx::Md2Triangle& t : frame->model.tris) {
    const Vec3 a = v[t.vert[0]], p = v[t.vert[1]], q = v[t.vert[2]];
    const Vec3 e1 = {p.x - a.x, p.y - a.y, p.z - a.z}, e2 = {q.x - a.x, q.y - a.y, q.z - a.z};
    const Vec3 n = {-(e1.y * e2.z - e1.z * e2.y), -(e1.z * e2.x - e1.x * e2.z), -(e1.x * e2.y - e1.y * e2.x)};
    ny += n.y;
    total += std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  }
  EXPECT_LT(ny, -0.3f * total);
}

TEST(Props, SnorkCostumesDiffer) {
  const gfx::Figure* snork = gfxtest::FindFigure("Snork");
  ASSERT_NE(snork, nullptr);
  ASSERT_EQ(snork->skins.size(), 5u);
  for (std::size_t a = 0; a < 5; ++a)
    for (std::size_t b = a + 1; b < 5; ++b) {
      ASSERT_EQ(snork->skins[a].rgba.size(), snork->skins[b].rgba.size());
      long diff = 0;
      for (std::size_t i = 0; i < snork->skins[a].rgba.size(); ++i)
        diff += std::abs(snork->skins[a].rgba[i] - snork->skins[b].rgba[i]);
      EXPECT_GT(diff / static_cast<long>(snork->skins[a].rgba.size()), 4) << a << " and " << b;
    }
}

// ---- pictures, through the writer's input

TEST(Pictures, FontCellsHoldTheirGlyphs) {
  const gfx::Image font = gfx::MakeFont(gfx::FontPath(true));
  ASSERT_EQ(font.width, font.height);
  ASSERT_EQ(font.width % 16, 0);
  const int cell = font.width / 16;
  EXPECT_GE(cell, 32) << "glyphs sharp in a 1080-row picture";
  EXPECT_LE(font.width, 1024) << "the texture upload keeps sides up to 1024";
  auto texel = [&](int code, int x, int y) { return font.At((code % 16) * cell + x, (code / 16) * cell + y)[0]; };
  auto ink = [&](int code) {
    int core = 0;
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) core += texel(code, x, y) > 200;
    return core;
  };
  EXPECT_GT(ink('A'), cell * cell / 10);
  EXPECT_GT(ink('g'), cell * cell / 10);
  EXPECT_EQ(ink(' '), 0);
  EXPECT_EQ(ink(10), 0);
  // No glyph spills into its neighbours: the cells' four edge lines stay
  // black, so the linear filter at a glyph quad's edge finds no ink.
  for (int code = 0; code < 256; ++code)
    for (int k = 0; k < cell; ++k) {
      ASSERT_EQ(texel(code, k, 0), 0) << "code " << code;
      ASSERT_EQ(texel(code, 0, k), 0) << "code " << code;
      ASSERT_EQ(texel(code, k, cell - 1), 0) << "code " << code;
      ASSERT_EQ(texel(code, cell - 1, k), 0) << "code " << code;
    }
  // The glyphs with their outlines fill their cells: a capital and a
  // descender reach near the cell's top and bottom, and 'M' spans most of
  // its width.
  auto rows = [&](int code) {
    int first = cell, last = -1;
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x)
        if (texel(code, x, y) > 64) first = std::min(first, y), last = std::max(last, y);
    return std::pair(first, last);
  };
  EXPECT_LE(rows('l').first, cell / 8);
  EXPECT_GE(rows('g').second, cell - 1 - cell / 8);
  auto columns = [&](int code, int above) {
    int n = 0;
    for (int x = 0; x < cell; ++x) {
      bool any = false;
      for (int y = 0; y < cell; ++y) any |= texel(code, x, y) > above;
      n += any;
    }
    return n;
  };
  EXPECT_GE(columns('M', 64), cell * 10 / 16);
  EXPECT_GE(columns('M', 200), cell / 2) << "its white ink alone";
  // White on black: grey levels only.
  for (std::size_t i = 0; i < font.rgba.size(); i += 4) ASSERT_TRUE(font.rgba[i] == font.rgba[i + 1] && font.rgba[i] == font.rgba[i + 2]);
}

// The font's alpha is its grey level: round the white ink lies a band of
// middle grey, half opaque and dark, that dims whatever lies behind the text.
// It is at least three texels wide all round, and darker than the ink.
TEST(Pictures, GlyphsHaveADarkOutline) {
  const gfx::Image font = gfx::MakeFont(gfx::FontPath(true));
  const int cell = font.width / 16;
  constexpr int kWidth = 3;
  for (int code : {'A', 'g', 'M', 'H', '1', 'e'}) {
    SCOPED_TRACE(static_cast<char>(code));
    auto texel = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= cell || y >= cell) return 0;
      return static_cast<int>(font.At((code % 16) * cell + x, (code / 16) * cell + y)[0]);
    };
    auto near_core = [&](int x, int y, float reach) {
      const int r = static_cast<int>(std::ceil(reach));
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
          if (dx * dx + dy * dy <= reach * reach && texel(x + dx, y + dy) >= 230) return true;
      return false;
    };
    int band = 0;
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        const int v = texel(x, y);
        if (near_core(x, y, kWidth)) {
          ASSERT_GE(v, 90) << "a gap in the outline at " << x << ", " << y;
        }
        if (!near_core(x, y, 1.5f)) {
          ASSERT_LE(v, 170) << "a bright texel off the ink at " << x << ", " << y;
        }
        band += v >= 90 && v <= 170;
      }
    EXPECT_GT(band, 0);
  }
}

TEST(Pictures, CutOutPicturesHaveNoDarkFringe) {
  // Pure black is cut out; any other pixel shows fully, so a dark one would
  // show as a dark spot over the floor.
  for (gfx::Image (*make)() : {&gfx::MakeDiscoLight, &gfx::MakeWoofer}) {
    const gfx::Image img = make();
    int black = 0;
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
      const int m = std::max({img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]});
      if (m == 0) ++black;
      else ASSERT_GE(m, 14) << "a dim pixel that would show opaque";
    }
    EXPECT_GT(black, static_cast<int>(img.rgba.size() / 4 / 5));
    EXPECT_EQ(img.At(0, 0)[0] + img.At(0, 0)[1] + img.At(0, 0)[2], 0);
  }
}

TEST(Pictures, TheDiscoLightsSpotsHaveSoftEdges) {
  // Its spots are laid as opaque as the beat: solid to their rims they would
  // lie on the floor as flat blobs. The big middle spot (radius 35 texels)
  // is solid at its core, thins out towards its rim and ends there.
  const gfx::Image img = gfx::MakeDiscoLight();
  const float c = img.width * 0.5f;
  const auto lit_share = [&](float from, float to) {
    int lit = 0, all = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
        if (d < from || d >= to) continue;
        ++all;
        lit += img.At(x, y)[0] + img.At(x, y)[1] + img.At(x, y)[2] > 0;
      }
    return static_cast<double>(lit) / all;
  };
  EXPECT_EQ(lit_share(0, 15), 1.0);
  EXPECT_GT(lit_share(20, 25), 0.6);
  const double rim = lit_share(28, 33);
  EXPECT_GT(rim, 0.03);
  EXPECT_LT(rim, 0.4);
  EXPECT_LT(rim, lit_share(20, 25) / 2);
}

TEST(Pictures, ClampedSpritesFadeToBlackAtTheirEdges) {
  // The smoke is added to what lies behind it and clamped: its border must add nothing.
  const gfx::Image smoke = gfx::MakeSmoke();
  for (int k = 0; k < smoke.width; ++k)
    for (int y : {0, smoke.height - 1}) EXPECT_EQ(smoke.At(k, y)[0] + smoke.At(y, k)[0], 0);
  EXPECT_GT(smoke.At(smoke.width / 2, smoke.height / 2)[0], 60);
  // The flower: dark is transparent, so its corners must be black.
  const gfx::Image flower = gfx::MakeFlower();
  EXPECT_EQ(flower.At(0, 0)[0] + flower.At(flower.width - 1, flower.height - 1)[1], 0);
}

}  // namespace
