// The centre lift: its spawn at rest under the opening, its texture made
// once per run, the platform and the chrome sheen that slides with the
// camera's place, and the state it leaves for the next edict.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <string>
#include <vector>

#include "assets/skin.h"
#include "cast_test.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "fake_platform.h"
#include "glrec.h"
#include "hall/lift.h"
#include "saved_globals.h"
#include "shell/camera.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "world_art.h"

namespace {

constexpr const char* kLiftPath = "c:/Glimmerax/gfx/floor2.tga";
constexpr int kChrome = 42;

class LiftTest : public support::CastTest {
 protected:
  void SetUp() override {
    CastTest::SetUp();
    g_lift = kLiftAtLoad;
    g_level.chrome_texture = kChrome;
  }

  // Draws the lift as the world pass would, under its placement and colour.
  static void Draw(Edict* e) {
    glrec::Reset();
    glPushMatrix();
    glTranslatef(e->origin[0], e->origin[1], e->origin[2]);
    glScalef(e->scale, e->scale, e->scale);
    glColor4fv(e->color);
    DrawLift(e);
    glPopMatrix();
  }
};

TEST_F(LiftTest, ItRests24UnitsDownWithItsOwnTexture) {
  g_level.texture_name_counter = 3;
  Edict* e = SpawnLift();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(e->texture, 3u);
  EXPECT_EQ(e->skin, FindSkin(kLiftPath));
  ASSERT_NE(e->skin, -1);
  EXPECT_EQ(CachedTexture(g_lift.texture_cache), 3);
  const glrec::Texture* t = glrec::TextureImage(3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pixels[2], world_art::kLiftColour.b);
  EXPECT_EQ(t->pixels[3], 254);  // alpha mode 255
  int wraps = 0;
  for (const auto& p : t->parameters) {
    if (p.first == GL_TEXTURE_WRAP_S || p.first == GL_TEXTURE_WRAP_T) {
      EXPECT_EQ(p.second, GL_CLAMP);
      ++wraps;
    }
  }
  EXPECT_EQ(wraps, 2);
  EXPECT_EQ(e->flags, 0x0Bu);
  EXPECT_EQ(e->origin[0], 0.0f);
  EXPECT_EQ(e->origin[1], -24.0f);
  EXPECT_EQ(e->origin[2], 0.0f);
  EXPECT_EQ(e->scale, 0.4f);
  for (float c : e->color) EXPECT_EQ(c, 1.0f);
  for (float v : e->velocity) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(e->gravity, 0.0f);
  EXPECT_EQ(e->model, nullptr);
  EXPECT_EQ(e->on_draw, &DrawLift);
  EXPECT_EQ(e->on_frame, nullptr);
  EXPECT_EQ(e->on_timer, nullptr);
  EXPECT_EQ(e->on_view, nullptr);
}

TEST_F(LiftTest, ItsTextureIsMadeOncePerRun) {
  Edict* first = SpawnLift();
  ASSERT_NE(first, nullptr);
  glrec::Reset();
  Edict* second = SpawnLift();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->texture, first->texture);
  EXPECT_EQ(second->skin, 0);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 0);
  // A new run: uploaded again.
  ResetSkinLibrary();
  ResetTextureNameCounter();
  g_level.texture_name_counter = 8;
  EXPECT_EQ(SpawnLift()->texture, 8u);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 1);
  // Found in the skin library: its name, and the cache left as it is.
  ResetSkinLibrary();
  ResetTextureNameCounter();
  glrec::Reset();
  Skin* record = new Skin();
  record->gl_name = 5;
  SpawnSkin("C:/GLIMMERAX/gfx/FLOOR2.TGA", record);
  Edict* found = SpawnLift();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->texture, 5u);
  EXPECT_EQ(found->skin, 0);
  EXPECT_EQ(CachedTexture(g_lift.texture_cache), kNoTexture);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 0);
}

TEST_F(LiftTest, AMissingImageIsReportedAndTheLiftIsMade) {
  const assetfiles::TempRoot empty;
  Edict* e = SpawnLift();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "TGA LOAD: Skin 'c:/Glimmerax/gfx/floor2.tga' could not be loaded.\n");
  EXPECT_EQ(e->on_draw, &DrawLift);
}

TEST_F(LiftTest, AFullEdictListGivesNoLift) {
  for (int i = 0; i < kMaxEdicts; ++i) AllocEdict();
  EXPECT_EQ(SpawnLift(), nullptr);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 0);
}

TEST_F(LiftTest, ThePlatformFillsTheOpeningFacingUp) {
  Edict* e = SpawnLift();
  ASSERT_NE(e, nullptr);
  g_persistent.last_bound_texture = -1;
  Draw(e);
  const auto& v = glrec::Vertices();
  ASSERT_EQ(v.size(), 8u);
  // World units: +-8 about the middle, 24 down.
  const std::array<double, 2> corners[] = {{-8, 8}, {8, 8}, {-8, -8}, {8, -8}};
  const std::array<double, 2> tex[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(v[k].eye[0], corners[k][0], 1e-6);
    EXPECT_NEAR(v[k].eye[1], -24.0, 1e-6);
    EXPECT_NEAR(v[k].eye[2], corners[k][1], 1e-6);
    EXPECT_EQ(v[k].tex, tex[k]);
    EXPECT_EQ(v[k].texture, static_cast<int>(e->texture));
    EXPECT_EQ(v[k].color, (std::array<double, 4>{1, 1, 1, 1}));
    EXPECT_EQ(v[k].primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
  }
  // Counter-clockwise seen from above.
  const double ux = v[1].object[0] - v[0].object[0], uz = v[1].object[2] - v[0].object[2];
  const double wx = v[2].object[0] - v[0].object[0], wz = v[2].object[2] - v[0].object[2];
  EXPECT_GT(uz * wx - ux * wz, 0.0);
  // The sheen: chrome, 22 percent, one unit up (0.4 in the world), without
  // depth writes.
  for (int k = 4; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(v[k].texture, kChrome);
    EXPECT_NEAR(v[k].color[3], 0.22, 1e-6);
    EXPECT_NEAR(v[k].eye[1], -23.6, 1e-5);
    EXPECT_NEAR(v[k].eye[0], corners[k - 4][0], 1e-6);
    EXPECT_NEAR(v[k].eye[2], corners[k - 4][1], 1e-6);
  }
  const auto masks = glrec::CallsNamed("glDepthMask");
  ASSERT_EQ(masks.size(), 2u);
  EXPECT_EQ(masks[0].args[0], 0.0);
  EXPECT_EQ(masks[1].args[0], 1.0);
  const auto names = glrec::CallNames();
  const auto mask_off = std::find(names.begin(), names.end(), "glDepthMask");
  EXPECT_EQ(std::count(names.begin(), mask_off, "glBegin"), 1);
  // What it leaves: depth off, writes on, the usual blend, chrome recorded.
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glrec::DepthMask());
  const std::pair<GLenum, GLenum> usual_blend = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  EXPECT_EQ(glrec::BlendFunc(), usual_blend);
  EXPECT_EQ(g_persistent.last_bound_texture, kChrome);
}

TEST_F(LiftTest, ItsTextureIsBoundOnlyWhenTheLastBoundDiffers) {
  Edict* e = SpawnLift();
  ASSERT_NE(e, nullptr);
  g_persistent.last_bound_texture = static_cast<int>(e->texture);
  Draw(e);
  const auto binds = glrec::CallsNamed("glBindTexture");
  ASSERT_EQ(binds.size(), 1u);
  EXPECT_EQ(binds[0].args[1], kChrome);
  // A second lift after the first binds its texture again.
  Draw(e);
  ASSERT_EQ(glrec::CallsNamed("glBindTexture").size(), 2u);
  EXPECT_EQ(glrec::CallsNamed("glBindTexture")[0].args[1], static_cast<double>(e->texture));
}

TEST_F(LiftTest, TheSheenSlidesWithTheCamerasPlaceButNotItsTurnOrHeight) {
  Edict* e = SpawnLift();
  ASSERT_NE(e, nullptr);
  struct Case {
    std::array<float, 3> origin, angles;
    double s0, t0;
  };
  const Case cases[] = {
      {{0, 40, 0}, {0, 0, 0}, 0.0, 0.0},        // the camera at the middle: 0 to 0.1 both ways
      {{0, 90, 0}, {-30, 200, 0}, 0.0, 0.0},    // risen and turned: unchanged
      {{33, 40, 0}, {0, 0, 0}, 0.1, 0.0},       // 1/330 of a texture width per unit along x
      {{0, 40, -66}, {0, 0, 0}, 0.0, 0.2},      // and against z
      {{-165, 5, 99}, {10, 45, 0}, -0.5, -0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin[0]);
    for (int a = 0; a < 3; ++a) {
      g_level.view_origin[a] = c.origin[a];
      g_level.view_angles[a] = c.angles[a];
    }
    Draw(e);
    const auto& v = glrec::Vertices();
    ASSERT_EQ(v.size(), 8u);
    const std::array<double, 2> want[] = {
        {c.s0, c.t0 + 0.1}, {c.s0 + 0.1, c.t0 + 0.1}, {c.s0, c.t0}, {c.s0 + 0.1, c.t0}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(v[4 + k].tex[0], want[k][0], 1e-6) << k;
      EXPECT_NEAR(v[4 + k].tex[1], want[k][1], 1e-6) << k;
    }
  }
}

}  // namespace
