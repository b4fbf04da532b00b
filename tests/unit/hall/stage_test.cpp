// Stage pieces: the lathe about each axis, the mesh and its texture rows
// built once, the wood texture shared, and the top fan and the single strip
// of seven bands as drawn, the wood projected from above across the whole
// top, every face turned outwards.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "assets/skin.h"
#include "cast_test.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "fake_platform.h"
#include "glrec.h"
#include "hall/stage.h"
#include "saved_globals.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "world_art.h"

namespace {

using Vec3 = std::array<double, 3>;

constexpr int kRingVertices = 2 * kStageSegments + 2;  // one band of the strip
constexpr int kBands = 7;

class StagePieceTest : public support::CastTest {
 protected:
  void SetUp() override {
    CastTest::SetUp();
    g_stage_piece = kStagePieceAtLoad;
  }

  // Draws the piece under the identity, as its on_draw sees its local units.
  static void Draw(Edict* e) {
    glrec::Reset();
    DrawStagePiece(e);
  }
};

TEST(RevolveProfileTest, TurnsEachPointAboutTheAxisItIsAskedFor) {
  // One point off every axis; four segments, a quarter turn each (a little
  // less, by the constant a little below 2 pi).
  const float profile[1][3] = {{2.0f, 3.0f, 5.0f}};
  struct Case {
    int axis;
    Vec3 quarter;  // segment 1, about 90 degrees
  };
  const Case cases[] = {
      {0, {2, 0, -3}},   // about x, radius y; x kept
      {1, {0, 3, -2}},   // about y, radius x; y kept, z of the profile unused
      {2, {-3, 0, 5}},   // about z, radius y; z kept, x of the profile unused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    float ring[4][3] = {};
    float(*rings[1])[3] = {ring};
    RevolveProfile(profile, 1, 4, c.axis, rings);
    // Segment 0 is the point itself turned by 0.
    const Vec3 start = c.axis == 0 ? Vec3{2, 3, 0} : c.axis == 1 ? Vec3{2, 3, 0} : Vec3{0, 3, 5};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ring[0][k], start[k], 1e-6) << k;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ring[1][k], c.quarter[k], 1e-5) << k;
    // Every segment exactly by the formula with a = i / 4 x 6.283182.
    for (int i = 0; i < 4; ++i) {
      const double a = static_cast<float>(i) / 4.0f * 6.283182f;
      const double cs = std::cos(a), sn = std::sin(a);
      const Vec3 want = c.axis == 0   ? Vec3{2, 3 * cs, -3 * sn}
                        : c.axis == 1 ? Vec3{2 * cs, 3, -2 * sn}
                                      : Vec3{-3 * sn, 3 * cs, 5};
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(ring[i][k], want[k], 1e-6) << i << " " << k;
    }
  }
  // Half a turn falls short of pi: the sine stays positive, so about y the
  // vertex lies a hair towards -z.
  float ring[4][3] = {};
  float(*rings[1])[3] = {ring};
  RevolveProfile(profile, 1, 4, kLatheAxisY, rings);
  EXPECT_LT(ring[2][2], 0.0f);
  EXPECT_NEAR(ring[2][0], -2.0, 1e-6);
}

TEST(RevolveProfileTest, AnotherAxisFillsNothing) {
  const float profile[2][3] = {{1, 2, 3}, {4, 5, 6}};
  float ring_a[3][3], ring_b[3][3];
  for (auto* ring : {&ring_a, &ring_b})
    for (auto& v : *ring)
      for (float& f : v) f = 77.0f;
  float(*rings[2])[3] = {ring_a, ring_b};
  for (int axis : {-1, 3, 100}) {
    RevolveProfile(profile, 2, 3, axis, rings);
    for (auto* ring : {&ring_a, &ring_b})
      for (auto& v : *ring)
        for (float f : v) EXPECT_EQ(f, 77.0f) << axis;
  }
}

TEST_F(StagePieceTest, TheMeshIsTheProfileTurnedAboutYWithItsTextureRows) {
  ASSERT_NE(SpawnStagePiece(), nullptr);
  EXPECT_FALSE(g_stage_piece.mesh_to_build);
  const StagePieceMesh& m = g_stage_piece.mesh;
  for (int j = 0; j < kStageProfilePoints; ++j) {
    const double r = kStagePieceProfile[j][0], y = kStagePieceProfile[j][1];
    for (int i = 0; i < kStageSegments; ++i) {
      SCOPED_TRACE(std::to_string(j) + "," + std::to_string(i));
      const double a = static_cast<float>(i) / 20.0f * 6.283182f;
      EXPECT_NEAR(m.vertices[j][i][0], r * std::cos(a), 1e-5);
      EXPECT_EQ(m.vertices[j][i][1], y);
      EXPECT_NEAR(m.vertices[j][i][2], -r * std::sin(a), 1e-5);
    }
  }
  // 18 degrees apart, from +x towards -z: segment 5 of the top edge at -z.
  EXPECT_NEAR(m.vertices[1][5][0], 0.0, 1e-5);
  EXPECT_NEAR(m.vertices[1][5][2], -10.0, 1e-5);
  for (int i = 0; i < kStageSegments; ++i) {
    SCOPED_TRACE(i);
    for (int j : {0, 7}) {
      EXPECT_EQ(m.coords[j][i][0], 1.0f);
      EXPECT_EQ(m.coords[j][i][1], 1.0f);
    }
    for (int j : {1, 3, 4, 5}) {
      EXPECT_FLOAT_EQ(m.coords[j][i][0], (m.vertices[j][i][0] + 10.0f) * 0.1f);
      EXPECT_FLOAT_EQ(m.coords[j][i][1], (m.vertices[j][i][2] + 10.0f) * 0.1f);
    }
    EXPECT_EQ(m.coords[2][i][0], m.coords[1][i][0]);
    EXPECT_FLOAT_EQ(m.coords[2][i][1], m.coords[1][i][1] + 0.05f);
    EXPECT_EQ(m.coords[6][i][0], m.coords[5][i][0]);
    EXPECT_FLOAT_EQ(m.coords[6][i][1], m.coords[5][i][1] + 0.05f);
  }
  // The top's projection: its diameter spans two texture widths.
  EXPECT_NEAR(m.coords[1][0][0], 2.0, 1e-6);
  EXPECT_NEAR(m.coords[1][10][0], 0.0, 1e-5);
}

TEST_F(StagePieceTest, TheFirstPieceLoadsTheWoodAndEveryLaterOneSharesMeshAndTexture) {
  g_level.texture_name_counter = 6;
  Edict* first = SpawnStagePiece();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(first->texture, 6u);
  EXPECT_EQ(first->skin, FindSkin("c:/Glimmerax/gfx/wood.tga"));
  ASSERT_NE(first->skin, -1);
  const glrec::Texture* wood = glrec::TextureImage(6);
  ASSERT_NE(wood, nullptr);
  EXPECT_EQ(wood->pixels[0], world_art::kWoodColour.r);
  EXPECT_EQ(wood->pixels[3], 254);  // alpha mode 255 adds 255 to the opaque alpha
  int wraps = 0;
  for (const auto& p : wood->parameters) {
    if (p.first == GL_TEXTURE_WRAP_S || p.first == GL_TEXTURE_WRAP_T) {
      EXPECT_EQ(p.second, GL_REPEAT);
      ++wraps;
    }
  }
  EXPECT_EQ(wraps, 2);
  EXPECT_EQ(first->flags, 0x03u);
  EXPECT_EQ(first->scale, 0.5f);
  for (float c : first->color) EXPECT_EQ(c, 1.0f);
  for (float o : first->origin) EXPECT_EQ(o, 0.0f);
  EXPECT_EQ(first->on_draw, &DrawStagePiece);
  EXPECT_EQ(first->on_timer, nullptr);
  EXPECT_EQ(first->on_view, nullptr);
  EXPECT_EQ(first->on_frame, nullptr);

  // A mark in the mesh shows it is not built again.
  g_stage_piece.mesh.vertices[3][3][1] = 99.0f;
  glrec::Reset();
  for (int i = 0; i < 3; ++i) {
    Edict* e = SpawnStagePiece();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->texture, 6u);
    EXPECT_EQ(e->skin, 0);
  }
  EXPECT_EQ(glrec::Count("glTexImage2D"), 0);
  EXPECT_EQ(g_stage_piece.mesh.vertices[3][3][1], 99.0f);

  // A new run uploads the wood again; the mesh stays.
  ResetSkinLibrary();
  ResetTextureNameCounter();
  Edict* again = SpawnStagePiece();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->texture, 0u);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 1);
  EXPECT_EQ(g_stage_piece.mesh.vertices[3][3][1], 99.0f);
}

TEST_F(StagePieceTest, AMissingWoodImageIsReportedAndThePieceIsMade) {
  const assetfiles::TempRoot empty;
  Edict* e = SpawnStagePiece();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "TGA LOAD: Skin 'c:/Glimmerax/gfx/wood.tga' could not be loaded.\n");
  EXPECT_EQ(e->on_draw, &DrawStagePiece);
  EXPECT_NE(CachedTexture(g_stage_piece.texture_cache), kNoTexture);
}

TEST_F(StagePieceTest, AFullEdictListGivesNoPiece) {
  for (int i = 0; i < kMaxEdicts; ++i) AllocEdict();
  EXPECT_EQ(SpawnStagePiece(), nullptr);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 0);
}

TEST_F(StagePieceTest, TheTopIsAClosedFanAndTheRestOneStripOfSevenBands) {
  Edict* e = SpawnStagePiece();
  ASSERT_NE(e, nullptr);
  const StagePieceMesh& m = g_stage_piece.mesh;
  g_persistent.last_bound_texture = -1;
  Draw(e);
  const auto& v = glrec::Vertices();
  ASSERT_EQ(v.size(), static_cast<std::size_t>(kStageSegments + 2 + kBands * kRingVertices));
  auto expect_at = [&](std::size_t n, int ring, int i, double s, double t) {
    SCOPED_TRACE(n);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[n].object[k], m.vertices[ring][i][k]) << k;
    EXPECT_NEAR(v[n].tex[0], s, 1e-6);
    EXPECT_NEAR(v[n].tex[1], t, 1e-6);
  };
  // The fan: the centre with the projection's centre, the top edge, closed.
  for (std::size_t n = 0; n < kStageSegments + 2; ++n)
    EXPECT_EQ(v[n].primitive, static_cast<GLenum>(GL_TRIANGLE_FAN));
  expect_at(0, 0, 0, 1.0, 1.0);
  for (int i = 0; i < kStageSegments; ++i) expect_at(1 + i, 1, i, m.coords[1][i][0], m.coords[1][i][1]);
  expect_at(kStageSegments + 1, 1, 0, m.coords[1][0][0], m.coords[1][0][1]);

  // The strip: band b from ring b + 1 to ring b + 2 (the last to ring 0),
  // each pair for i = 0 .. 19 and the pair of i = 0 again.
  const std::size_t strip = kStageSegments + 2;
  for (std::size_t n = strip; n < v.size(); ++n) EXPECT_EQ(v[n].primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
  for (int b = 0; b < kBands; ++b) {
    const int from = b + 1, to = (b + 2) % 8;
    for (int k = 0; k <= kStageSegments; ++k) {
      const int i = k % kStageSegments;
      const std::size_t n = strip + b * kRingVertices + 2 * k;
      expect_at(n, from, i, m.coords[from][i][0], m.coords[from][i][1]);
      if (from == 3)  // the column: its foot takes the top's coordinate half a texture on
        expect_at(n + 1, to, i, m.coords[3][i][0], m.coords[3][i][1] + 0.5);
      else
        expect_at(n + 1, to, i, m.coords[to][i][0], m.coords[to][i][1]);
    }
  }
  EXPECT_EQ(glrec::Count("glBegin"), 2);
  EXPECT_EQ(g_persistent.last_bound_texture, static_cast<int>(e->texture));
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
}

// The wood lies on the top as one projection from above: every vertex of the
// fan, the centre on the axis too, takes s = (x + 10) / 10 and t = (z + 10) / 10
// of its own place, so the centre takes (1, 1). Entry 1 of the top edge's row
// there, about (1.951, 0.691), would smear the grain of one edge across the
// disc.
TEST_F(StagePieceTest, TheTopFanTakesTheProjectionFromAboveAtEveryVertexTheCentreToo) {
  Edict* e = SpawnStagePiece();
  ASSERT_NE(e, nullptr);
  Draw(e);
  const auto& v = glrec::Vertices();
  ASSERT_GE(v.size(), static_cast<std::size_t>(kStageSegments + 2));
  for (std::size_t n = 0; n < kStageSegments + 2; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(v[n].primitive, static_cast<GLenum>(GL_TRIANGLE_FAN));
    EXPECT_NEAR(v[n].tex[0], (v[n].object[0] + 10.0) * 0.1, 1e-6);
    EXPECT_NEAR(v[n].tex[1], (v[n].object[2] + 10.0) * 0.1, 1e-6);
  }
  EXPECT_EQ(v[0].object[0], 0.0);  // the centre, on the axis
  EXPECT_EQ(v[0].object[2], 0.0);
}

// The normal of a strip's or fan's triangle as GL takes it to face (counter-
// clockwise from the front).
Vec3 FrontNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const Vec3 w = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  return {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
}
double Length(const Vec3& n) { return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]); }

TEST_F(StagePieceTest, EveryFaceTurnsOutwardsAndTheAxisBandHasNoArea) {
  Edict* e = SpawnStagePiece();
  ASSERT_NE(e, nullptr);
  Draw(e);
  const auto& v = glrec::Vertices();
  auto at = [&](std::size_t n) { return Vec3{v[n].object[0], v[n].object[1], v[n].object[2]}; };
  // The fan faces up.
  for (int k = 1; k <= kStageSegments; ++k) {
    const Vec3 n = FrontNormal(at(0), at(k), at(k + 1));
    EXPECT_GT(n[1], 0.99 * Length(n)) << k;
  }
  // Per band: +1 away from the axis, 2 up, -2 down, 0 no area at all.
  const int facing[kBands] = {1, -2, 1, 2, 1, -2, 0};
  const std::size_t strip = kStageSegments + 2;
  int faces = 0;
  for (int b = 0; b < kBands; ++b) {
    for (int k = 0; k < 2 * kStageSegments; ++k) {
      SCOPED_TRACE(std::to_string(b) + "," + std::to_string(k));
      const std::size_t t = strip + b * kRingVertices + k;
      // Every other triangle of a strip is wound the other way.
      const bool odd = (t - strip) % 2 == 1;
      const Vec3 n = odd ? FrontNormal(at(t + 1), at(t), at(t + 2)) : FrontNormal(at(t), at(t + 1), at(t + 2));
      const double length = Length(n);
      if (facing[b] == 0) {
        EXPECT_NEAR(length, 0.0, 1e-9);
        continue;
      }
      if (b == kBands - 2 && length == 0.0) {
        // Towards the bottom's centre every other triangle has two corners on it.
        EXPECT_EQ(k % 2, 1);
        continue;
      }
      ASSERT_GT(length, 1e-6);
      ++faces;
      if (facing[b] == 1) {
        const Vec3 c = at(t);  // away from the axis at the triangle
        const Vec3 mid = {(c[0] + at(t + 1)[0] + at(t + 2)[0]) / 3, 0, (c[2] + at(t + 1)[2] + at(t + 2)[2]) / 3};
        EXPECT_GT(n[0] * mid[0] + n[2] * mid[2], 0.0);
        EXPECT_NEAR(n[1], 0.0, 1e-6 * length);
      } else {
        EXPECT_GT(n[1] * facing[b] / 2, 0.99 * length);
      }
    }
  }
  EXPECT_EQ(faces, 5 * 2 * kStageSegments + kStageSegments);
  // The joins between bands make only triangles without area.
  for (int b = 0; b + 1 < kBands; ++b)
    for (int k : {2 * kStageSegments, 2 * kStageSegments + 1}) {
      const std::size_t t = strip + b * kRingVertices + k;
      EXPECT_NEAR(Length(FrontNormal(at(t), at(t + 1), at(t + 2))), 0.0, 1e-9) << b << " " << k;
    }
}

}  // namespace
