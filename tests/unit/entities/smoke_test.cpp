// Smoke puffs: the fields a spawn leaves with its two random draws in order,
// the texture loaded once and then cached, the image missing and the effect
// list full; the fade, growth and blend of each draw; no depth writes in the
// effect pass; the rise and roll of the motion pass and the end of a puff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets/skin.h"
#include "cast_test.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "entities/motion.h"
#include "entities/random.h"
#include "entities/smoke.h"
#include "fake_platform.h"
#include "glrec.h"
#include "platform/posix/posix.h"
#include "saved_globals.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "world_art.h"

namespace {

constexpr float kPosition[3] = {3.0f, 12.0f, -40.0f};
constexpr float kColour[3] = {0.75f, 0.5f, 0.25f};
constexpr double kFraction = 3.0518509e-05;  // 1/32767 in single precision

class SmokeTest : public support::CastTest {
 protected:
  void SetUp() override {
    CastTest::SetUp();
    g_smoke = SmokeKind{};
    g_level.world_time = 30000;
  }
};

TEST_F(SmokeTest, APuffTakesItsSpinThenItsRollFromTheGenerator) {
  SeedRandom(4321);
  const int r1 = Random(), r2 = Random(), r3 = Random(), r4 = Random();
  SeedRandom(4321);
  Edict* a = SpawnSmoke(kPosition, 0.25f, kColour, 0.8f);
  Edict* b = SpawnSmoke(kPosition, 0.25f, kColour, 0.8f);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  // Four draws for two puffs: u1 of each for its spin, then u2 for its roll.
  EXPECT_FLOAT_EQ(a->spin[2], static_cast<float>(-5.0 * (1.0 - r1 * kFraction)));
  EXPECT_FLOAT_EQ(a->angles[2], static_cast<float>(360.0 * r2 * kFraction));
  EXPECT_FLOAT_EQ(b->spin[2], static_cast<float>(-5.0 * (1.0 - r3 * kFraction)));
  EXPECT_FLOAT_EQ(b->angles[2], static_cast<float>(360.0 * r4 * kFraction));
  EXPECT_NE(a->spin[2], b->spin[2]);

  EXPECT_EQ(g_effects.count, 2);
  EXPECT_EQ(g_edicts.count, 0);
  EXPECT_EQ(a->flags, 0x1Bu);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(a->origin[k], kPosition[k]);
  EXPECT_EQ(a->velocity[0], 0.25f);
  EXPECT_EQ(a->velocity[1], 0.25f);
  EXPECT_EQ(a->velocity[2], 0.0f);
  EXPECT_EQ(a->spin[0], 0.0f);
  EXPECT_EQ(a->spin[1], 0.0f);
  EXPECT_EQ(a->angles[0], 0.0f);
  EXPECT_EQ(a->angles[1], 0.0f);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(a->color[c], kColour[c]);
  EXPECT_EQ(a->color[3], 0.8f);
  EXPECT_EQ(a->gravity, -0.015f);
  EXPECT_EQ(a->scale, 0.18f);
  EXPECT_EQ(a->speed, 0.04f);
  EXPECT_EQ(a->free_at, 31000u);
  EXPECT_EQ(a->timer_at, 0u);
  EXPECT_EQ(a->on_draw, &DrawSmoke);
  EXPECT_EQ(a->on_frame, nullptr);
  EXPECT_EQ(a->on_timer, nullptr);
}

TEST_F(SmokeTest, TheFirstPuffLoadsTheImageAndTheRestTakeTheCache) {
  Edict* first = SpawnSmoke(kPosition, 0.0f, kColour, 1.0f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->skin, 0);
  EXPECT_EQ(first->texture, 0u);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 1);
  const glrec::Texture* image = glrec::TextureImage(0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixels[3], world_art::kSmokeColour.a);  // alpha as read
  EXPECT_EQ(CachedTexture(g_smoke.texture_cache), 0);

  Edict* second = SpawnSmoke(kPosition, 0.0f, kColour, 1.0f);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->texture, 0u);
  EXPECT_EQ(second->skin, 0);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 1);

  // A new run: the cache names nothing of it, the library has the image.
  ResetTextureNameCounter();
  Edict* found = SpawnSmoke(kPosition, 0.0f, kColour, 1.0f);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->skin, 0);
  EXPECT_EQ(found->texture, 0u);  // the record's name
  EXPECT_EQ(glrec::Count("glTexImage2D"), 1);
  EXPECT_EQ(CachedTexture(g_smoke.texture_cache), kNoTexture);
}

TEST_F(SmokeTest, AMissingImageIsReportedAndThePuffIsStillMade) {
  const assetfiles::TempRoot empty;
  plat::posix::SetRoot(empty.Dir());
  Edict* puff = SpawnSmoke(kPosition, 0.0f, kColour, 1.0f);
  world_art::UseWorldArt();
  ASSERT_NE(puff, nullptr);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "TGA LOAD: Marble 'c:/Glimmerax/gfx/smoke0.tga' could not be loaded.\n");
  EXPECT_EQ(puff->on_draw, &DrawSmoke);
  EXPECT_EQ(puff->flags, 0x1Bu);
}

TEST_F(SmokeTest, AFullEffectListGivesNoPuff) {
  for (int i = 0; i < kMaxEdicts; ++i) ASSERT_NE(AllocEffect(), nullptr);
  SeedRandom(99);
  const int next = Random();
  SeedRandom(99);
  EXPECT_EQ(SpawnSmoke(kPosition, 0.0f, kColour, 1.0f), nullptr);
  EXPECT_EQ(g_effects.count, kMaxEdicts);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "Edict Allocation Failure: Edict List is full, please free more edicts.\n");
  EXPECT_EQ(Random(), next);  // no draw taken
}

TEST_F(SmokeTest, EachDrawFadesByTheTimeLeftGrowsAndAddsItsColour) {
  Edict* puff = SpawnSmoke(kPosition, 0.0f, kColour, 1.0f);
  ASSERT_NE(puff, nullptr);
  struct Step {
    std::uint32_t time;
    float alpha;
    float scale;
  };
  // The alpha falls in steps of the tick; the scale grows by 0.04 per draw.
  const Step steps[] = {{30000, 1.0f, 0.22f}, {30000, 1.0f, 0.26f}, {30050, 0.95f, 0.30f},
                        {30600, 0.4f, 0.34f}, {31000, 0.0f, 0.38f}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.time);
    g_level.world_time = s.time;
    glrec::Reset();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawSmoke(puff);
    EXPECT_FLOAT_EQ(puff->color[3], s.alpha);
    EXPECT_NEAR(puff->scale, s.scale, 1e-6);
    const auto names = glrec::CallNames();
    const auto blends = glrec::CallsNamed("glBlendFunc");
    ASSERT_EQ(blends.size(), 3u);  // the test's, the puff's, the restore
    EXPECT_EQ(blends[1].args, (std::vector<double>{GL_SRC_ALPHA, GL_DST_ALPHA}));
    EXPECT_EQ(blends[2].args, (std::vector<double>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    // The strip lies between the two.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == "glBlendFunc" || names[i] == "glBegin" || names[i] == "glEnd") at.push_back(i);
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ(names[at[1]], "glBlendFunc");
    EXPECT_EQ(names[at[2]], "glBegin");
    EXPECT_EQ(names[at[3]], "glEnd");
    EXPECT_EQ(names[at[4]], "glBlendFunc");
    EXPECT_EQ(glrec::BlendFunc().first, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(glrec::BlendFunc().second, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
  }
  // The strip: (-5, -5) to (5, 5) in the puff's plane, the image upright.
  const auto& v = glrec::Vertices();
  ASSERT_EQ(v.size(), 4u);
  const double corners[4][4] = {{-5, -5, 0, 1}, {5, -5, 1, 1}, {-5, 5, 0, 0}, {5, 5, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
    EXPECT_EQ(v[i].object[0], corners[i][0]);
    EXPECT_EQ(v[i].object[1], corners[i][1]);
    EXPECT_EQ(v[i].object[2], 0.0);
    EXPECT_EQ(v[i].tex[0], corners[i][2]);
    EXPECT_EQ(v[i].tex[1], corners[i][3]);
  }
}

TEST_F(SmokeTest, TheDrawBindsOnlyATextureOtherThanTheLastBound) {
  Edict* puff = SpawnSmoke(kPosition, 0.0f, kColour, 1.0f);
  ASSERT_NE(puff, nullptr);
  glrec::Reset();
  g_persistent.last_bound_texture = 5;
  DrawSmoke(puff);
  EXPECT_EQ(glrec::Count("glBindTexture"), 1);
  EXPECT_EQ(g_persistent.last_bound_texture, 0);
  glrec::Reset();
  DrawSmoke(puff);
  EXPECT_EQ(glrec::Count("glBindTexture"), 0);
}

TEST_F(SmokeTest, OverlappingPuffsInTheEffectPassNeverWriteDepth) {
  for (int i = 0; i < 3; ++i) ASSERT_NE(SpawnSmoke(kPosition, 0.0f, kColour, 1.0f), nullptr);
  g_level.view_angles[1] = 30.0f;
  glrec::Reset();
  LoadView();
  DrawEffectEdicts();
  ASSERT_EQ(glrec::Vertices().size(), 12u);
  // Depth writes go off before the first puff and come back only after the last.
  const auto& calls = glrec::Calls();
  std::size_t first_begin = calls.size(), last_end = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name == "glBegin") first_begin = std::min(first_begin, i);
    if (calls[i].name == "glEnd") last_end = i;
  }
  bool off_before = false;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name != "glDepthMask") continue;
    if (i < first_begin) off_before = calls[i].args[0] == GL_FALSE;
    EXPECT_FALSE(i > first_begin && i < last_end) << "depth mask changed between puffs";
    if (i > last_end) {
      EXPECT_EQ(calls[i].args[0], GL_TRUE);
    }
  }
  EXPECT_TRUE(off_before);
  EXPECT_TRUE(glrec::DepthMask());
  // Each puff faces the camera, turned by the view's yaw: its corners lie at
  // one depth, whatever its roll.
  const auto& v = glrec::Vertices();
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i].eye[2], v[i - i % 4].eye[2], 1e-5) << i;
}

TEST_F(SmokeTest, APuffAtRestRisesEverFasterAndTurnsBySpin) {
  Edict* puff = SpawnSmoke(kPosition, 0.0f, kColour, 1.0f);
  ASSERT_NE(puff, nullptr);
  const float roll = puff->angles[2], spin = puff->spin[2];
  for (int n = 1; n <= 40; ++n) {
    MotionPass();
    SCOPED_TRACE(n);
    EXPECT_NEAR(puff->origin[1] - kPosition[1], 0.015 * n * (n + 1) / 2.0, 1e-4);
    EXPECT_EQ(puff->origin[0], kPosition[0]);
    EXPECT_EQ(puff->origin[2], kPosition[2]);
    EXPECT_NEAR(puff->angles[2], roll + n * spin, 1e-3);
  }
}

TEST_F(SmokeTest, APuffLeavesInTheFirstMotionPassPastItsEnd) {
  Edict* puff = SpawnSmoke(kPosition, 0.0f, kColour, 1.0f);
  ASSERT_NE(puff, nullptr);
  g_level.world_time = puff->free_at;
  MotionPass();
  EXPECT_TRUE(puff->inuse);
  DrawSmoke(puff);
  EXPECT_EQ(puff->color[3], 0.0f);
  g_level.world_time = puff->free_at + 1;
  MotionPass();
  EXPECT_FALSE(puff->inuse);
}

// The world time wraps after 49.7 days: a puff born just before the wrap
// still fades over its second and leaves at its end, whether the end falls
// on the wrap (where 0 would mean it lives for ever) or past it.
TEST_F(SmokeTest, APuffLivesItsSecondAcrossTheClockWrap) {
  for (std::uint32_t birth : {30000u, 0u - 1000u, 0u - 500u}) {
    SCOPED_TRACE(birth);
    ResetEdictLists();
    g_level.world_time = birth;
    Edict* puff = SpawnSmoke(kPosition, 0.0f, kColour, 1.0f);
    ASSERT_NE(puff, nullptr);
    EXPECT_NE(puff->free_at, 0u);
    int ticks = 0;
    while (puff->inuse && ticks < 100) {
      g_level.world_time += 50;
      ++ticks;
      MotionPass();
      if (!puff->inuse) break;
      DrawSmoke(puff);
      EXPECT_GE(puff->color[3], 0.0f);
      EXPECT_LE(puff->color[3], 1.0f);
    }
    EXPECT_EQ(ticks, 21);  // the first tick of 50 ms past its 1000
  }
}

}  // namespace
