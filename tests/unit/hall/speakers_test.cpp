// Speakers: the three textures made once and their order, modes and wraps,
// the box found in the skin library, missing images, the box, front and
// woofer as drawn, and the woofer scale at the beat levels that matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/skin.h"
#include "cast_test.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "fake_platform.h"
#include "glrec.h"
#include "hall/speakers.h"
#include "saved_globals.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "world_art.h"

namespace {

constexpr const char* kBoxPath = "C:/Glimmerax/gfx/Speaker/box.tga";

class SpeakerTest : public support::CastTest {
 protected:
  void SetUp() override {
    CastTest::SetUp();
    g_speaker = kSpeakerAtLoad;
  }

  static const glrec::Texture& Image(int name) {
    static const glrec::Texture none;
    const glrec::Texture* t = glrec::TextureImage(name);
    return t ? *t : none;
  }
  static double Parameter(int name, GLenum pname) {
    for (const auto& p : Image(name).parameters)
      if (p.first == pname) return p.second;
    return -1;
  }
  // Draws the speaker as the world pass would, at the origin unturned.
  static void Draw(Edict* e) {
    glrec::Reset();
    glPushMatrix();
    glScalef(e->scale, e->scale, e->scale);
    DrawSpeaker(e);
    glPopMatrix();
  }
};

TEST_F(SpeakerTest, TheFirstSpeakerMakesFrontWooferAndBoxInThatOrder) {
  g_level.texture_name_counter = 4;
  Edict* e = SpawnSpeaker();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(glrec::Count("glTexImage2D"), 3);
  // Front, opaque.
  EXPECT_EQ(CachedTexture(g_speaker.front_texture), 4);
  EXPECT_EQ(Image(4).pixels[0], world_art::kSpeakerFrontColour.r);
  EXPECT_EQ(Image(4).pixels[3], 255);
  // Woofer: pure black turns transparent, the ring stays.
  EXPECT_EQ(CachedTexture(g_speaker.woofer_texture), 5);
  ASSERT_EQ(Image(5).pixels.size(), 4u * 4u * 4u);
  EXPECT_EQ(Image(5).pixels[3], 0);
  EXPECT_EQ(Image(5).pixels[1 * 4 + 3], 255);
  // Box: the edict's texture, in the skin library and the cache.
  EXPECT_EQ(e->texture, 6u);
  EXPECT_EQ(CachedTexture(g_speaker.texture_cache), 6);
  EXPECT_EQ(Image(6).pixels[0], world_art::kSpeakerBoxColour.r);
  EXPECT_EQ(e->skin, FindSkin(kBoxPath));
  ASSERT_NE(e->skin, -1);
  EXPECT_EQ(g_skin_library[e->skin].skin->gl_name, 6);
  for (int name : {4, 5, 6}) {
    EXPECT_EQ(Parameter(name, GL_TEXTURE_WRAP_S), GL_CLAMP) << name;
    EXPECT_EQ(Parameter(name, GL_TEXTURE_WRAP_T), GL_CLAMP) << name;
  }
  // The fields of the spawn.
  EXPECT_EQ(e->flags, 0x0Bu);
  EXPECT_EQ(e->scale, 0.4f);
  EXPECT_EQ(e->loop_frame, -1);
  for (float c : e->color) EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(e->on_draw, &DrawSpeaker);
  EXPECT_EQ(e->on_frame, &UpdateWoofer);
  EXPECT_EQ(e->on_timer, nullptr);
  EXPECT_EQ(e->on_view, nullptr);
}

TEST_F(SpeakerTest, LaterSpeakersLoadNothingAndShareTheTextures) {
  Edict* first = SpawnSpeaker();
  ASSERT_NE(first, nullptr);
  const int opened = static_cast<int>(fake_->opened_paths.size());
  glrec::Reset();
  for (int i = 0; i < 3; ++i) {
    Edict* e = SpawnSpeaker();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->texture, first->texture);
    EXPECT_EQ(e->skin, 0);  // from the cache
  }
  EXPECT_EQ(glrec::Count("glTexImage2D"), 0);
  EXPECT_EQ(static_cast<int>(fake_->opened_paths.size()), opened);
  EXPECT_EQ(g_level.texture_name_counter, 3);
  EXPECT_EQ(g_edicts.count, 4);
}

TEST_F(SpeakerTest, TheCacheOfAnEarlierRunCountsAsEmpty) {
  ASSERT_NE(SpawnSpeaker(), nullptr);
  ResetEdictLists();
  ResetSkinLibrary();
  ResetTextureNameCounter();
  g_level.texture_name_counter = 10;
  glrec::Reset();
  Edict* e = SpawnSpeaker();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 3);
  EXPECT_EQ(CachedTexture(g_speaker.front_texture), 10);
  EXPECT_EQ(CachedTexture(g_speaker.woofer_texture), 11);
  EXPECT_EQ(e->texture, 12u);
}

TEST_F(SpeakerTest, ABoxFoundInTheSkinLibraryIsTakenAndNothingIsMade) {
  Skin* record = new Skin();
  record->gl_name = 9;
  SpawnSkin("c:/glimmerax/GFX/speaker/BOX.tga", record);  // the lookup ignores case
  Edict* e = SpawnSpeaker();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->skin, 0);
  EXPECT_EQ(e->texture, 9u);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 0);
  EXPECT_EQ(CachedTexture(g_speaker.texture_cache), kNoTexture);
  // No front or woofer texture of this run: only the box faces are drawn.
  Draw(e);
  EXPECT_EQ(glrec::Vertices().size(), 12u);
  for (const glrec::Vertex& v : glrec::Vertices()) EXPECT_EQ(v.texture, 9);
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glrec::DepthMask());
}

TEST_F(SpeakerTest, MissingImagesAreReportedOnceAndTheSpeakerIsMade) {
  const assetfiles::TempRoot empty;  // "c:/Glimmerax/" without any image
  Edict* e = SpawnSpeaker();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "TGA LOAD: Skin 'C:/Glimmerax/gfx/Speaker/boxfront.tga' could not be loaded.\n");
  EXPECT_EQ(glrec::Count("glTexImage2D"), 3);  // empty textures all the same
  EXPECT_EQ(e->on_draw, &DrawSpeaker);
  EXPECT_EQ(e->skin, 0);
}

TEST_F(SpeakerTest, AFullEdictListGivesNoSpeaker) {
  for (int i = 0; i < kMaxEdicts; ++i) AllocEdict();
  EXPECT_EQ(SpawnSpeaker(), nullptr);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 0);
  ASSERT_EQ(fake_->boxes.size(), 1u);
}

// Eye-space positions of the vertices of one primitive run, from `first`.
std::vector<std::array<double, 3>> Places(std::size_t first, std::size_t count) {
  std::vector<std::array<double, 3>> places;
  for (std::size_t i = first; i < first + count; ++i) {
    const auto& eye = glrec::Vertices()[i].eye;
    places.push_back({eye[0], eye[1], eye[2]});
  }
  return places;
}

TEST_F(SpeakerTest, TheBoxIsDrawnWithItsTexturesAndTheWooferWithoutDepthWrites) {
  Edict* e = SpawnSpeaker();
  ASSERT_NE(e, nullptr);
  const int front = CachedTexture(g_speaker.front_texture);
  const int woofer = CachedTexture(g_speaker.woofer_texture);
  g_speaker.woofer_scale = 0.2f;
  g_persistent.last_bound_texture = -1;
  Draw(e);
  const auto& v = glrec::Vertices();
  ASSERT_EQ(v.size(), 20u);
  for (std::size_t i = 0; i < v.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
    EXPECT_EQ(v[i].texture, i < 12 ? static_cast<int>(e->texture) : i < 16 ? front : woofer);
  }
  // Top at y = 30 local, 12 world units; the front at z = 15 local.
  const auto top = Places(0, 4);
  EXPECT_NEAR(top[0][0], -6.0, 1e-6);
  EXPECT_NEAR(top[0][1], 12.0, 1e-6);
  EXPECT_NEAR(top[3][2], 6.0, 1e-6);
  EXPECT_EQ(v[12].tex, (std::array<double, 2>{1, 0}));
  EXPECT_NEAR(v[13].object[1], 0.0, 1e-9);
  EXPECT_NEAR(v[12].object[2], 15.0, 1e-9);
  // Depth test on throughout, depth writes off only for the woofer.
  const auto names = glrec::CallNames();
  const auto first_enable = std::find(names.begin(), names.end(), "glEnable");
  const auto mask_off = std::find(names.begin(), names.end(), "glDepthMask");
  ASSERT_NE(mask_off, names.end());
  EXPECT_LT(first_enable, mask_off);
  EXPECT_EQ(std::count(names.begin(), mask_off, "glBegin"), 4);
  EXPECT_EQ(glrec::CallsNamed("glDepthMask")[0].args[0], 0.0);
  EXPECT_EQ(glrec::CallsNamed("glEnable")[0].args[0], static_cast<double>(GL_DEPTH_TEST));
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glrec::DepthMask());
  // The box texture is what the pass knows as bound, though the woofer's is.
  EXPECT_EQ(g_persistent.last_bound_texture, static_cast<int>(e->texture));
  EXPECT_EQ(glrec::BoundTexture(), woofer);
  EXPECT_EQ(glrec::ModelviewDepth(), 1);
}

TEST_F(SpeakerTest, TheWooferFollowsTheBeatLevelUpTo1Point2) {
  Edict* e = SpawnSpeaker();
  ASSERT_NE(e, nullptr);
  struct Case {
    float beat_level;
    float scale;       // of the woofer
    double half_side;  // of the disc, local units
  };
  const Case cases[] = {
      {0.0f, 0.12f, 1.8},  {0.5f, 0.195f, 2.925}, {1.0f, 0.27f, 4.05},
      {1.2f, 0.3f, 4.5},   {1.5f, 0.3f, 4.5},     {3.0f, 0.3f, 4.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beat_level);
    g_level.beat_level = c.beat_level;
    g_speaker.woofer_scale = -1.0f;
    UpdateWoofer(nullptr, nullptr);  // both arguments unused
    EXPECT_FLOAT_EQ(g_speaker.woofer_scale, c.scale);
    Draw(e);
    ASSERT_EQ(glrec::Vertices().size(), 20u);
    // The disc round the point 10 up the front, half a unit before it; in
    // world units the local ones times the speaker's 0.4.
    const auto disc = Places(16, 4);
    const double s = 0.4;
    EXPECT_NEAR(disc[0][0], -c.half_side * s, 1e-5);
    EXPECT_NEAR(disc[0][1], (10.0 + c.half_side) * s, 1e-5);
    EXPECT_NEAR(disc[1][1], (10.0 - c.half_side) * s, 1e-5);
    EXPECT_NEAR(disc[3][0], c.half_side * s, 1e-5);
    for (const auto& p : disc) EXPECT_NEAR(p[2], 15.5 * s, 1e-5);
  }
}

TEST_F(SpeakerTest, TheFacesTurnOutwardsAndTheBackIsOpen) {
  Edict* e = SpawnSpeaker();
  ASSERT_NE(e, nullptr);
  g_speaker.woofer_scale = 0.3f;
  Draw(e);
  const auto& v = glrec::Vertices();
  ASSERT_EQ(v.size(), 20u);
  // Counter-clockwise from outside: the normal of each strip's first
  // triangle points away from the box's middle (0, 15, 0) local.
  const std::array<double, 3> expected[] = {{0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}};
  for (int f = 0; f < 5; ++f) {
    SCOPED_TRACE(f);
    const auto& a = v[f * 4].object;
    const auto& b = v[f * 4 + 1].object;
    const auto& c = v[f * 4 + 2].object;
    const std::array<double, 3> u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const std::array<double, 3> w = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const std::array<double, 3> n = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double dot = n[0] * expected[f][0] + n[1] * expected[f][1] + n[2] * expected[f][2];
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    EXPECT_NEAR(dot, length, 1e-9);
  }
  // No strip lies in the back (z = -15) or the bottom (y = 0).
  for (int f = 0; f < 5; ++f) {
    int back = 0, bottom = 0;
    for (int k = 0; k < 4; ++k) {
      back += v[f * 4 + k].object[2] == -15.0;
      bottom += v[f * 4 + k].object[1] == 0.0;
    }
    EXPECT_LT(back, 4) << f;
    EXPECT_LT(bottom, 4) << f;
  }
}

}  // namespace
