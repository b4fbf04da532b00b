// Zumlin: the spawn hidden under the opening; the tint by the beat; under
// the fake clock, unseen and unmoving until the director starts it, then the
// rise of about 240 frames with the kept lift level with the floor when it
// lands; the landing frame drawn at its unclamped height; the rings of smoke;
// the rise without a lift; the walk round the triangle with its rests; a
// second start while walking keeping its course; and the two cameras.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assets/md2.h"
#include "assets/skin.h"
#include "cast_test.h"
#include "dancers/zumlin.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "entities/md2_family.h"
#include "entities/motion.h"
#include "entities/random.h"
#include "entities/smoke.h"
#include "entities/vecmath.h"
#include "fake_platform.h"
#include "frame/director.h"
#include "glrec.h"
#include "saved_globals.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"
#include "world_art.h"

namespace {

class ZumlinTest : public support::CastTest {
 protected:
  void SetUp() override {
    CastTest::SetUp();
    g_zumlin = kZumlinAtLoad;
    g_smoke = SmokeKind{};
    g_level.kept = KeptEdicts{};
    g_level.world_time = 30000;
    g_level.animation_phase = 0.0f;
  }

  // Zumlin spawned with a lift after it, as world setup keeps them.
  Edict* SpawnWithLift() {
    Edict* z = SpawnZumlin();
    lift_ = AllocEdict();
    if (lift_) {
      lift_->flags = kEdictSpawned | kEdictVisible | kEdictBallistic;
      lift_->origin[1] = -24.0f;
    }
    g_level.kept.zumlin = z;
    g_level.kept.lift = lift_;
    return z;
  }

  // The world pass over the edict list, recorded afresh.
  static void DrawPass() {
    glrec::Reset();
    DrawWorldEdicts();
  }

  // The y of the translation the draw pass placed Zumlin at.
  static double DrawnHeight(const Edict* z) {
    for (const glrec::Call& c : glrec::CallsNamed("glTranslatef"))
      if (c.args[0] == z->origin[0] && c.args[2] == z->origin[2]) return c.args[1];
    return NAN;
  }

  // A seed whose next draw throws a ring (the low three bits 0) or not.
  static std::uint32_t SeedForRing(bool ring) {
    for (std::uint32_t seed = 1;; ++seed) {
      SeedRandom(seed);
      if (((Random() & 7) == 0) == ring) return seed;
    }
  }

  static double Distance(const float a[3], const float b[3]) {
    double d = 0;
    for (int k = 0; k < 3; ++k) d += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(d);
  }

  Edict* lift_ = nullptr;
};

TEST_F(ZumlinTest, SpawnsUnderTheOpeningNeitherDrawnNorTimed) {
  Edict* e = SpawnZumlin();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(e->flags, 0x0bu);
  EXPECT_EQ(e->origin[0], 0.0f);
  EXPECT_EQ(e->origin[1], -17.0f);
  EXPECT_EQ(e->origin[2], 0.0f);
  EXPECT_EQ(e->goal[0], 30.0f);
  EXPECT_EQ(e->goal[1], 7.0f);
  EXPECT_EQ(e->goal[2], 30.0f);
  EXPECT_EQ(e->state, 0);
  EXPECT_EQ(e->color[0], 1.0f);
  EXPECT_EQ(e->color[1], 0.5f);
  EXPECT_EQ(e->color[2], 1.0f);
  EXPECT_EQ(e->color[3], 1.0f);
  EXPECT_EQ(e->frame, 6);
  EXPECT_EQ(e->loop_frame, 6);
  EXPECT_EQ(e->end_frame, 22);
  EXPECT_EQ(e->next_frame, 0);
  EXPECT_EQ(e->scale, 0.3f);
  EXPECT_EQ(e->speed, 1.2f);
  EXPECT_EQ(e->timer_at, 0u);
  EXPECT_EQ(e->on_draw, nullptr);
  EXPECT_EQ(e->on_view, nullptr);
  EXPECT_EQ(e->on_frame, &ZumlinTint);
  EXPECT_EQ(e->on_timer, &ZumlinRise);
  EXPECT_EQ(e->on_arrive, &ZumlinNextGoal);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(e->velocity[a], 0.0f);
    EXPECT_EQ(e->spin[a], 0.0f);
  }
  const glrec::Texture* skin = glrec::TextureImage(static_cast<int>(e->texture));
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->pixels[0], world_art::kZumlinColour.r);
}

TEST_F(ZumlinTest, AModelThatCannotBeReadIsReportedWithItsOwnMessage) {
  const assetfiles::TempRoot root;
  plat::posix::SetRoot(root.Dir());
  Edict* e = SpawnZumlin();
  world_art::UseWorldArt();
  ASSERT_NE(e, nullptr);
  ASSERT_FALSE(fake_->boxes.empty());
  EXPECT_EQ(fake_->boxes[0].text, "SpawnZumlin: Error reading Alias md2 'c:/Glimmerax/gfx/zumlin.md2'");
}

TEST_F(ZumlinTest, TheTintGoesFromBlueToRedWithTheBeat) {
  Edict* e = SpawnZumlin();
  ASSERT_NE(e, nullptr);
  struct Case {
    float beat, red, blue;
  };
  // Above 1 is left to the GL colour clamping.
  const Case cases[] = {{0.0f, 0.5f, 1.5f}, {0.15f, 0.65f, 1.35f}, {0.5f, 1.0f, 1.0f}, {1.9f, 2.4f, -0.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beat);
    g_level.beat_level = c.beat;
    ZumlinTint(e, nullptr);
    EXPECT_FLOAT_EQ(e->color[0], c.red);
    EXPECT_EQ(e->color[1], 0.5f);
    EXPECT_FLOAT_EQ(e->color[2], c.blue);
    EXPECT_EQ(e->color[3], 1.0f);
  }
}

// Through Init and Render on the fake clock, with the whole world: Zumlin
// waits unseen under the floor while the director runs the first stanzas;
// stanza 7 starts it, and it rises with the lift until it stands at 7 with
// the lift level with the floor; 5000 ms later it walks.
TEST_F(ZumlinTest, UnderTheClockItWaitsUnseenThenRisesWithTheLiftToTheFloor) {
  VisModule* module = GetModule(0);
  fake_->clock = 10000;
  ASSERT_EQ(Init(module), 0);
  ASSERT_TRUE(fake_->boxes.empty());
  Edict* z = g_level.kept.zumlin;
  Edict* lift = g_level.kept.lift;
  ASSERT_NE(z, nullptr);
  ASSERT_NE(lift, nullptr);
  const int zumlin_texture = static_cast<int>(z->texture);

  auto frame = [&](int n) {
    fake_->clock += 15;
    module->spectrum_data[0][0] = static_cast<std::uint8_t>((n * 37) % 256);
    glrec::Reset();
    Render(module);
  };
  auto drawn_in_its_texture = [&] {
    int n = 0;
    for (const glrec::Vertex& v : glrec::Vertices()) n += v.texture == zumlin_texture;
    return n;
  };

  // Before the director starts it: 20 s of frames, stanzas 1 and 2.
  for (int n = 0; n < 1333; ++n) {
    frame(n);
    SCOPED_TRACE(n);
    ASSERT_NE(g_level.camera_edict, z);
    ASSERT_EQ(drawn_in_its_texture(), 0);
    ASSERT_EQ(z->origin[0], 0.0f);
    ASSERT_EQ(z->origin[1], -17.0f);
    ASSERT_EQ(z->origin[2], 0.0f);
    ASSERT_EQ(z->frame, 6);
    ASSERT_EQ(z->next_frame, 0);
    ASSERT_EQ(z->timer_at, 0u);
    ASSERT_EQ(lift->origin[1], -24.0f);
    // The tint follows the beat all the same.
    ASSERT_FLOAT_EQ(z->color[0], g_level.beat_level + 0.5f);
  }
  EXPECT_GE(g_level.stanza_counter, 2);

  // The eve of stanza 7: the next tick starts Zumlin.
  g_level.stanza_counter = 6;
  g_level.next_stanza_time = g_level.world_time;
  int n = 0;
  while (g_level.camera_edict != z && n < 10) frame(n++);
  ASSERT_EQ(g_level.camera_edict, z);
  EXPECT_EQ(z->on_timer, &ZumlinWalk);
  EXPECT_FLOAT_EQ(lift->velocity[1], 0.1f);

  // The rise: both climb 0.1 a frame until Zumlin's draw lands it.
  int rising = 1;  // the frame of the start drew it rising already
  int most_puffs = 0;
  float lift_at_landing = 0.0f;
  while (z->on_draw == &ZumlinRisingDraw && rising < 400) {
    ASSERT_GT(drawn_in_its_texture(), 0);
    ASSERT_NEAR(lift->origin[1] + 7.0f, z->origin[1], 1e-3);
    frame(n++);
    ++rising;
    most_puffs = std::max(most_puffs, g_effects.count);
    lift_at_landing = lift->origin[1];
  }
  EXPECT_NEAR(rising, 240, 1);
  EXPECT_EQ(z->on_draw, &DrawMD2EdictWithShadow);
  EXPECT_EQ(z->origin[1], 7.0f);
  EXPECT_EQ(z->velocity[1], 0.0f);
  EXPECT_EQ(z->spin[1], 0.0f);
  EXPECT_EQ(lift->velocity[1], 0.0f);
  EXPECT_GT(lift_at_landing, -1e-3f);  // level with the floor, up to one step above
  EXPECT_LT(lift_at_landing, 0.1f + 1e-3f);
  EXPECT_EQ(z->timer_at, g_level.world_time + 5000);
  EXPECT_GE(most_puffs, 9);  // rings of smoke on the way

  // Standing, then walking once the timer has run; the lift stays.
  const std::uint32_t walk_at = z->timer_at;
  while (z->on_view != &ZumlinWalkView && n < 5000) {
    frame(n++);
    ASSERT_EQ(lift->origin[1], lift_at_landing);
    if (z->on_view != &ZumlinWalkView) {
      ASSERT_EQ(z->origin[1], 7.0f);
    }
  }
  EXPECT_GT(g_level.world_time, walk_at);
  EXPECT_LE(g_level.world_time, walk_at + 65);
  EXPECT_TRUE(z->flags & kEdictSeeking);
  EXPECT_EQ(z->end_frame, 5);
  Quit(module);
}

TEST_F(ZumlinTest, TheLandingFrameIsDrawnAtItsUnclampedHeight) {
  Edict* z = SpawnWithLift();
  ASSERT_NE(z, nullptr);
  ASSERT_NE(lift_, nullptr);
  ZumlinRise(z);
  z->origin[1] = 6.95f;  // one step below the landing
  lift_->origin[1] = -0.05f;
  SeedRandom(SeedForRing(false));
  MotionPass();
  ASSERT_NEAR(z->origin[1], 7.05f, 1e-5);
  SeedRandom(SeedForRing(false));
  DrawPass();
  // Placed at 7.05 by the pass, then landed: clamped to 7 for later frames.
  EXPECT_NEAR(DrawnHeight(z), 7.05, 1e-5);
  EXPECT_EQ(z->origin[1], 7.0f);
  EXPECT_EQ(z->on_draw, &DrawMD2EdictWithShadow);
  EXPECT_EQ(z->timer_at, 35000u);
  EXPECT_EQ(z->velocity[1], 0.0f);
  EXPECT_EQ(z->spin[1], 0.0f);
  EXPECT_EQ(lift_->velocity[1], 0.0f);
  // The landing call drew the figure only, no shadow: one triangle.
  EXPECT_EQ(glrec::Vertices().size(), 3u);
  // From then on at 7, with the lift at rest and the shadow drawn.
  MotionPass();
  DrawPass();
  EXPECT_NEAR(DrawnHeight(z), 7.0, 1e-6);
  EXPECT_NEAR(lift_->origin[1], 0.05f, 1e-5);
  EXPECT_EQ(glrec::Vertices().size(), 6u);
}

TEST_F(ZumlinTest, WhileRisingItIsDrawnWithoutItsShadowAndDoesNotLandBelowSeven) {
  Edict* z = SpawnWithLift();
  ZumlinRise(z);
  EXPECT_EQ(z->velocity[0], 0.0f);
  EXPECT_FLOAT_EQ(z->velocity[1], 0.1f);
  EXPECT_EQ(z->velocity[2], 0.0f);
  EXPECT_EQ(z->spin[1], 2.0f);
  EXPECT_EQ(z->on_draw, &ZumlinRisingDraw);
  EXPECT_EQ(z->on_view, &ZumlinRiseView);
  EXPECT_EQ(z->on_timer, &ZumlinWalk);
  EXPECT_EQ(z->loop_frame, 6);
  EXPECT_EQ(z->next_frame, 6);
  EXPECT_EQ(z->end_frame, 22);
  EXPECT_EQ(z->timer_at, 0u);  // the walk waits for the landing's timer
  EXPECT_FLOAT_EQ(lift_->velocity[1], 0.1f);
  z->origin[1] = 6.99f;
  glrec::Reset();
  g_persistent.last_bound_texture = -1;
  ZumlinRisingDraw(z);
  EXPECT_EQ(z->on_draw, &ZumlinRisingDraw);
  EXPECT_EQ(z->origin[1], 6.99f);
  EXPECT_EQ(glrec::Vertices().size(), 3u);
  EXPECT_EQ(glrec::BoundTexture(), static_cast<int>(z->texture));
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  // The next frame's motion step turns it by 2 degrees and lifts both.
  const float yaw = z->angles[1];
  MotionPass();
  EXPECT_FLOAT_EQ(z->angles[1], yaw + 2.0f);
  EXPECT_NEAR(lift_->origin[1], -23.9f, 1e-5);
}

TEST_F(ZumlinTest, WithoutALiftItRisesAndLandsAlone) {
  Edict* z = SpawnZumlin();
  ASSERT_NE(z, nullptr);
  g_level.kept.zumlin = z;
  g_level.kept.lift = nullptr;  // the lift could not be had
  ZumlinRise(z);
  EXPECT_EQ(z->on_draw, &ZumlinRisingDraw);
  int frames = 0;
  while (z->on_draw == &ZumlinRisingDraw && frames < 400) {
    MotionPass();
    DrawPass();
    ++frames;
  }
  EXPECT_NEAR(frames, 240, 1);
  EXPECT_EQ(z->origin[1], 7.0f);
  EXPECT_EQ(z->timer_at, g_level.world_time + 5000);
}

TEST_F(ZumlinTest, OneRisingDrawInEightThrowsARingOfNinePuffs) {
  Edict* z = SpawnWithLift();
  ZumlinRise(z);
  z->origin[0] = 3.0f;
  z->origin[1] = -4.0f;
  z->origin[2] = -2.0f;
  g_level.disco_colour[0] = 0.2f;
  g_level.disco_colour[1] = 0.7f;
  g_level.disco_colour[2] = 0.9f;
  SeedRandom(SeedForRing(false));
  ZumlinRisingDraw(z);
  EXPECT_EQ(g_effects.count, 0);

  SeedRandom(SeedForRing(true));
  ZumlinRisingDraw(z);
  ASSERT_EQ(g_effects.count, 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const Edict& p = g_effects.slots[i];
    EXPECT_EQ(p.on_draw, &DrawSmoke);
    // Six units out from Zumlin, 40 degrees apart, starting from its front
    // at angle 0, then raised to -2 below the floor.
    const float flat[3] = {p.origin[0] - z->origin[0], 0.0f, p.origin[2] - z->origin[2]};
    EXPECT_NEAR(std::hypot(flat[0], flat[2]), 6.0, 1e-4);
    double yaw = YawOfVector(flat);
    if (yaw < -1.0) yaw += 360.0;
    EXPECT_NEAR(yaw, 40.0 * i, 1e-2);
    EXPECT_EQ(p.origin[1], -2.0f);
    EXPECT_EQ(p.speed, 0.1f);
    EXPECT_EQ(p.velocity[0], 0.0f);
    EXPECT_EQ(p.velocity[1], 1.0f);
    EXPECT_EQ(p.velocity[2], 0.0f);
    EXPECT_EQ(p.color[0], 0.2f);
    EXPECT_EQ(p.color[1], 0.7f);
    EXPECT_EQ(p.color[2], 0.9f);
    EXPECT_EQ(p.color[3], 0.4f);
    EXPECT_EQ(p.free_at, g_level.world_time + 1000);
  }
  // Over many calls, about one in eight.
  SeedRandom(99);
  int rings = 0;
  for (int call = 0; call < 800; ++call) {
    const int before = g_effects.count;
    ZumlinRisingDraw(z);
    z->origin[1] = -4.0f;
    rings += g_effects.count > before;
  }
  EXPECT_GT(rings, 70);
  EXPECT_LT(rings, 130);
}

TEST_F(ZumlinTest, AFullEffectListLeavesTheRingUndoneAndZumlinDrawn) {
  Edict* z = SpawnWithLift();
  ZumlinRise(z);
  while (AllocEffect()) {
  }
  fake_->boxes.clear();
  const int count = g_effects.count;
  SeedRandom(SeedForRing(true));
  glrec::Reset();
  ZumlinRisingDraw(z);
  EXPECT_EQ(g_effects.count, count);
  EXPECT_EQ(glrec::Vertices().size(), 3u);
}

TEST_F(ZumlinTest, TheRiseViewCirclesTheLandingPointFromThirtyAbove) {
  Edict* z = SpawnWithLift();
  z->origin[0] = 2.0f;
  z->origin[2] = -1.0f;
  const float landing[3] = {2.0f, 7.0f, -1.0f};
  float first[3] = {};
  for (int call = 0; call <= 360; ++call) {
    SCOPED_TRACE(call);
    z->origin[1] = -17.0f + 0.1f * static_cast<float>(call);  // whatever its height
    glrec::Reset();
    ZumlinRiseView(z);
    EXPECT_EQ(g_zumlin.rise_view_angle, static_cast<float>(call + 1));
    EXPECT_NEAR(Distance(g_level.view_origin, landing), 30.0, 1e-3);
    EXPECT_NEAR(g_level.view_origin[1] - 7.0f, 15.0, 1e-3);  // 30 degrees above
    const auto eye = glrec::Transform(glrec::Modelview(), landing[0], landing[1], landing[2]);
    EXPECT_NEAR(eye[0], 0.0, 1e-3);
    EXPECT_NEAR(eye[1], 0.0, 1e-3);
    EXPECT_NEAR(eye[2], -30.0, 1e-3);
    if (call == 0) {
      for (int a = 0; a < 3; ++a) first[a] = g_level.view_origin[a];
    }
    if (call == 180) {
      EXPECT_NEAR(Distance(g_level.view_origin, first), 2 * 30.0 * std::cos(30.0 * M_PI / 180.0), 1e-2);
    }
    if (call == 360) {
      EXPECT_NEAR(Distance(g_level.view_origin, first), 0.0, 1e-3);
    }
  }
  const std::vector<std::string> calls = {"glLoadIdentity", "glRotatef", "glRotatef", "glRotatef", "glTranslatef"};
  EXPECT_EQ(glrec::CallNames(), calls);
}

TEST_F(ZumlinTest, TheWalkViewCirclesItCloseFromTwentyFiveBelow) {
  Edict* z = SpawnWithLift();
  z->origin[0] = 20.0f;
  z->origin[1] = 7.0f;
  z->origin[2] = 12.0f;
  g_zumlin.walk_view_angle = 90.0f;  // kept from an earlier stanza
  for (int call = 0; call < 360; ++call) {
    SCOPED_TRACE(call);
    glrec::Reset();
    ZumlinWalkView(z);
    EXPECT_EQ(g_zumlin.walk_view_angle, 91.0f + static_cast<float>(call));
    EXPECT_NEAR(Distance(g_level.view_origin, z->origin), 10.0, 1e-4);
    EXPECT_NEAR(g_level.view_origin[1] - z->origin[1], -10.0 * std::sin(25.0 * M_PI / 180.0), 1e-4);
    const auto eye = glrec::Transform(glrec::Modelview(), z->origin[0], z->origin[1], z->origin[2]);
    EXPECT_NEAR(eye[0], 0.0, 1e-3);
    EXPECT_NEAR(eye[1], 0.0, 1e-3);
    EXPECT_NEAR(eye[2], -10.0, 1e-3);
  }
  EXPECT_EQ(g_zumlin.rise_view_angle, 0.0f);  // the other camera's angle stays
}

TEST_F(ZumlinTest, ItWalksTheTriangleAndDancesAtEachCorner) {
  Edict* z = SpawnWithLift();
  ZumlinRise(z);
  z->origin[1] = 7.0f;
  z->velocity[1] = 0.0f;
  z->spin[1] = 0.0f;
  SeedRandom(3);
  struct Leg {
    float goal[3];  // walked to
    float next[3];  // set on arrival
    int state_after;
  };
  const Leg legs[] = {
      {{30, 7, 30}, {0, 7, 60}, 1},
      {{0, 7, 60}, {0, 7, 0}, 2},
      {{0, 7, 0}, {30, 7, 30}, 0},
      {{30, 7, 30}, {0, 7, 60}, 1},
  };
  for (const Leg& leg : legs) {
    SCOPED_TRACE(leg.state_after);
    for (int a = 0; a < 3; ++a) ASSERT_EQ(z->goal[a], leg.goal[a]);
    ZumlinWalk(z);
    EXPECT_EQ(z->on_draw, &DrawMD2EdictWithShadow);
    EXPECT_EQ(z->on_view, &ZumlinWalkView);
    EXPECT_EQ(z->loop_frame, 0);
    EXPECT_EQ(z->next_frame, 0);
    EXPECT_EQ(z->end_frame, 5);
    ASSERT_TRUE(z->flags & kEdictSeeking);
    // 1.2 units per motion step towards the goal.
    EXPECT_NEAR(std::sqrt(z->velocity[0] * z->velocity[0] + z->velocity[2] * z->velocity[2]), 1.2, 1e-4);
    int steps = 0;
    while ((z->flags & kEdictSeeking) && steps < 200) {
      MotionPass();
      ++steps;
    }
    ASSERT_FALSE(z->flags & kEdictSeeking);
    EXPECT_LE(Distance(z->origin, leg.goal), 6.0 + 1e-4);
    EXPECT_NEAR(z->origin[1], 7.0f, 1e-4);
    // Arrived: the next corner, and a dance for 10000 ms and up to 4095 ms more.
    for (int a = 0; a < 3; ++a) EXPECT_EQ(z->goal[a], leg.next[a]);
    EXPECT_EQ(z->state, leg.state_after);
    EXPECT_GE(z->timer_at, g_level.world_time + 10000);
    EXPECT_LE(z->timer_at, g_level.world_time + 14095);
    EXPECT_EQ(z->loop_frame, 6);
    EXPECT_EQ(z->next_frame, 6);
    EXPECT_EQ(z->end_frame, 22);
    EXPECT_EQ(z->on_timer, &ZumlinWalk);
  }
}

TEST_F(ZumlinTest, TheRestLastsTenSecondsAndTheLowTwelveBitsOfADraw) {
  Edict* z = SpawnWithLift();
  // 4988 draws 0x3fc7: bit 0x800 set, and bits above the twelve.
  for (std::uint32_t seed : {2u, 40u, 65535u, 4988u}) {
    SCOPED_TRACE(seed);
    SeedRandom(seed);
    const int r = Random();
    if (seed == 4988u) {
      ASSERT_NE(r & 0x800, 0);
      ASSERT_NE(r & ~0xfff, 0);
    }
    SeedRandom(seed);
    z->state = 0;
    ZumlinNextGoal(z);
    EXPECT_EQ(z->timer_at, g_level.world_time + 10000 + static_cast<std::uint32_t>(r & 0xfff));
  }
}

// The director starts Zumlin's timer operation again at a later stanza 7
// when no timer is armed, as while it walks: the walk restarts its frames
// and heads for the same goal.
TEST_F(ZumlinTest, ASecondStartWhileWalkingKeepsItsCourse) {
  Edict* z = SpawnWithLift();
  ZumlinRise(z);
  z->origin[1] = 7.0f;
  z->velocity[1] = 0.0f;
  z->spin[1] = 0.0f;
  z->on_draw = DrawMD2EdictWithShadow;
  ZumlinWalk(z);
  for (int i = 0; i < 10; ++i) MotionPass();
  ASSERT_TRUE(z->flags & kEdictSeeking);
  z->frame = 3;
  z->next_frame = 4;
  const float course[3] = {z->velocity[0], z->velocity[1], z->velocity[2]};
  const float at[3] = {z->origin[0], z->origin[1], z->origin[2]};
  ASSERT_EQ(z->timer_at, 0u);

  g_level.stanza_counter = 6;
  AdvanceStanza();
  EXPECT_EQ(g_level.camera_edict, z);
  EXPECT_EQ(z->on_view, &ZumlinWalkView);
  EXPECT_EQ(z->next_frame, 0);  // the walking frames from their start
  EXPECT_EQ(z->end_frame, 5);
  EXPECT_TRUE(z->flags & kEdictSeeking);
  EXPECT_EQ(z->goal[0], 30.0f);
  EXPECT_EQ(z->goal[1], 7.0f);
  EXPECT_EQ(z->goal[2], 30.0f);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(z->origin[a], at[a]);
    EXPECT_NEAR(z->velocity[a], course[a], 1e-5);
  }
  // It still arrives where it was going.
  for (int i = 0; i < 100 && (z->flags & kEdictSeeking); ++i) MotionPass();
  EXPECT_EQ(z->state, 1);
  EXPECT_EQ(z->goal[2], 60.0f);
  // Resting, its timer armed: a stanza 7 now leaves it alone.
  const Edict resting = *z;
  g_level.stanza_counter = 6;
  AdvanceStanza();
  EXPECT_EQ(z->timer_at, resting.timer_at);
  EXPECT_EQ(z->end_frame, 22);
  EXPECT_FALSE(z->flags & kEdictSeeking);
}

}  // namespace
