// The Snorks: the first spawn loading the five costumes and later spawns
// finding them, the spawn's settings, the costume each skin value draws, the
// sequence table drawn at random with its shared current sequence, the lone
// Snork's puffs only in sequence 0 and only in costume 0, and the orbit camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "assets/md2.h"
#include "assets/skin.h"
#include "cast_test.h"
#include "dancers/snork.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "entities/smoke.h"
#include "entities/vecmath.h"
#include "fake_platform.h"
#include "glrec.h"
#include "saved_globals.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"
#include "world_art.h"

namespace {

class SnorkTest : public support::CastTest {
 protected:
  void SetUp() override {
    CastTest::SetUp();
    g_snork = kSnorkAtLoad;
    g_smoke = SmokeKind{};
    g_level.world_time = 12000;
  }

  static Edict Dancer(int costume) {
    Edict e = BlankEdict();
    e.skin = costume;
    e.frame = 33;
    return e;
  }

  // A seed whose first draw picks the sequence.
  static std::uint32_t SeedFor(unsigned sequence) {
    for (std::uint32_t seed = 1;; ++seed) {
      SeedRandom(seed);
      if (static_cast<unsigned>(Random()) % 5 == sequence) return seed;
    }
  }

};

TEST_F(SnorkTest, TheFirstSpawnLoadsTheFiveCostumesInOrder) {
  Edict* e = SpawnSnork();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  // Disco, Tuxedo, DukeS, Harryit, MrPants: library slots and texture names 0 to 4.
  ASSERT_EQ(glrec::Count("glTexImage2D"), 5);
  for (int c = 0; c < kSnorkCostumes; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(FindSkin((std::string("c:/Glimmerax/gfx/") + world_art::kSnorkCostumeFiles[c]).c_str()), c);
    EXPECT_EQ(g_snork.costume_textures[c], c);
    const glrec::Texture* t = glrec::TextureImage(c);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixels[0], world_art::kSnorkCostumeColours[c].r);
    EXPECT_EQ(t->pixels[2], world_art::kSnorkCostumeColours[c].b);
  }
  EXPECT_EQ(e->texture, 0u);  // Disco
  EXPECT_EQ(e->skin, -1);     // the failed lookup, until world setup writes the costume
  // The model takes MrPants's size: pixel 8 of 16.
  ASSERT_NE(e->model, nullptr);
  EXPECT_FLOAT_EQ(e->model->triangles[0].st[2], 8.0f / world_art::kMrPantsSide);
  EXPECT_EQ(CachedTexture(g_snork.md2.texture_cache), kNoTexture);

  // The settings, with the sequence at load (1: frames 46 to 53, looping).
  EXPECT_EQ(e->flags, 0x0bu);
  EXPECT_EQ(e->origin[0], -15.0f);
  EXPECT_EQ(e->origin[1], 7.0f);
  EXPECT_EQ(e->origin[2], -70.0f);
  for (float c : e->color) EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(e->angles[0], 0.0f);
  EXPECT_EQ(e->angles[1], 180.0f);
  EXPECT_EQ(e->frame, 46);
  EXPECT_EQ(e->loop_frame, 46);
  EXPECT_EQ(e->next_frame, 46);
  EXPECT_EQ(e->end_frame, 53);
  EXPECT_EQ(e->timer_at, 17000u);
  EXPECT_EQ(e->scale, 0.3f);
  EXPECT_EQ(e->on_frame, nullptr);
  EXPECT_EQ(e->on_draw, &DrawSnork);
  EXPECT_EQ(e->on_timer, &SnorkNextSequence);
  EXPECT_EQ(e->on_view, &SnorkOrbitView);
  EXPECT_EQ(e->on_arrive, nullptr);
}

TEST_F(SnorkTest, LaterSpawnsFindTheCostumesAndShareTheModel) {
  Edict* first = SpawnSnork();
  ASSERT_NE(first, nullptr);
  g_snork.current_sequence = 3;  // drawn by some timer meanwhile
  glrec::Reset();
  Edict* second = SpawnSnork();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 0);
  EXPECT_EQ(second->skin, 0);  // the Disco record's slot
  EXPECT_EQ(second->texture, 0u);
  EXPECT_EQ(second->model, first->model);
  EXPECT_FLOAT_EQ(second->model->triangles[0].st[2], 0.5f);  // attached once
  // The shared current sequence sets the new Snork's frames: 0 to 39.
  EXPECT_EQ(second->frame, 0);
  EXPECT_EQ(second->end_frame, 39);
  EXPECT_EQ(second->loop_frame, 0);
}

TEST_F(SnorkTest, AMissingCostumeIsReportedAndTheSpawnGoesOn) {
  const assetfiles::TempRoot root;
  root.Write("Snork/tris.md2", assetfiles::EncodeMD2(world_art::FigureModel()));
  plat::posix::SetRoot(root.Dir());
  Edict* e = SpawnSnork();
  world_art::UseWorldArt();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(fake_->boxes.size(), 1u);  // the first report only
  EXPECT_EQ(fake_->boxes[0].text, "TGA LOAD: Skin 'c:/Glimmerax/gfx/Snork/Disco.tga' could not be loaded.\n");
  EXPECT_EQ(glrec::Count("glTexImage2D"), 5);
  EXPECT_EQ(e->on_draw, &DrawSnork);
}

TEST_F(SnorkTest, AModelThatCannotBeReadIsReportedWithItsOwnMessage) {
  const assetfiles::TempRoot root;
  plat::posix::SetRoot(root.Dir());
  Edict* e = SpawnSnork();
  world_art::UseWorldArt();
  ASSERT_NE(e, nullptr);
  ASSERT_FALSE(fake_->boxes.empty());
  EXPECT_EQ(fake_->boxes[0].text, "SpawnSnork: Error reading Alis md2 'c:/Glimmerax/gfx/Snork/tris.md2'");
}

TEST_F(SnorkTest, EachSkinValueDrawsItsCostumeBoundEveryTime) {
  Edict* e = SpawnSnork();
  ASSERT_NE(e, nullptr);
  struct Case {
    int skin;
    int costume;
  };
  const Case cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}, {77, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    e->skin = c.skin;
    e->angles[1] = 90.0f;
    glrec::Reset();
    g_persistent.last_bound_texture = c.costume;  // bound all the same
    DrawSnork(e);
    const auto binds = glrec::CallsNamed("glBindTexture");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].args[1], c.costume);
    EXPECT_EQ(g_persistent.last_bound_texture, c.costume);
    // The figure, then its shadow turned back to one world direction.
    const auto names = glrec::CallNames();
    const auto rotations = glrec::CallsNamed("glRotatef");
    ASSERT_EQ(rotations.size(), 1u);
    EXPECT_EQ(rotations[0].args, (std::vector<double>{30.0 - 90.0, 0, 1, 0}));
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "glDisable");
    EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  }
  // Skin -1 is still no picture: the MD2 drawing skips it.
  e->skin = -1;
  glrec::Reset();
  DrawSnork(e);
  EXPECT_TRUE(glrec::Vertices().empty());
  e->skin = 2;
  glrec::Reset();
  DrawSnork(e);
  EXPECT_FALSE(glrec::Vertices().empty());
  for (const auto& v : glrec::Vertices())
    if (v.primitive == GL_TRIANGLES && v.color[3] == 1.0) {
      EXPECT_EQ(v.texture, 2);
    }
}

TEST_F(SnorkTest, TheTimerDrawsASequenceAndPlaysItFromItsFirstFrame) {
  struct Row {
    unsigned sequence;
    int first, last;
    std::uint32_t ms;
  };
  const Row table[] = {{0, 72, 83, 10000}, {1, 46, 53, 15000}, {2, 95, 111, 7000}, {3, 0, 39, 11000}, {4, 66, 71, 3000}};
  for (const Row& r : table) {
    SCOPED_TRACE(r.sequence);
    for (int costume : {0, 3}) {
      Edict e = Dancer(costume);
      e.on_frame = SnorkPuff;
      SeedRandom(SeedFor(r.sequence));
      SnorkNextSequence(&e);
      EXPECT_EQ(g_snork.current_sequence, r.sequence);
      EXPECT_EQ(e.next_frame, r.first);
      EXPECT_EQ(e.loop_frame, r.first);
      EXPECT_EQ(e.end_frame, r.last);
      EXPECT_EQ(e.frame, 33);  // the new sequence starts at the next key-frame step
      EXPECT_EQ(e.timer_at, 12000u + r.ms);
      const bool puffs = r.sequence == 0 && costume == 0;
      EXPECT_EQ(e.on_frame, puffs ? &SnorkPuff : nullptr);
    }
  }
}

TEST_F(SnorkTest, TheDrawsOfAllSnorksShareOneCurrentSequence) {
  SeedRandom(2024);
  std::vector<unsigned> expected;
  for (int i = 0; i < 12; ++i) expected.push_back(static_cast<unsigned>(Random()) % 5);
  SeedRandom(2024);
  Edict a = Dancer(0), b = Dancer(4);
  std::set<unsigned> seen;
  for (int i = 0; i < 12; ++i) {
    Edict& e = i % 2 ? b : a;
    SnorkNextSequence(&e);
    EXPECT_EQ(g_snork.current_sequence, expected[i]) << i;
    seen.insert(expected[i]);
  }
  EXPECT_GT(seen.size(), 2u);
}

TEST_F(SnorkTest, ThePuffRisesFromItsHeadAsFastAsTheBeat) {
  SeedRandom(5);
  Edict e = Dancer(0);
  e.origin[0] = -15.0f;
  e.origin[1] = 7.0f;
  e.origin[2] = -70.0f;
  e.angles[1] = 180.0f;
  g_level.beat_level = 0.8f;
  SnorkPuff(&e, nullptr);
  ASSERT_EQ(g_effects.count, 1);
  const Edict& puff = g_effects.slots[0];
  EXPECT_EQ(puff.on_draw, &DrawSmoke);
  EXPECT_NEAR(puff.origin[0], -15.0, 1e-5);
  EXPECT_NEAR(puff.origin[1], 7.0 + 5.5, 1e-5);
  EXPECT_NEAR(puff.origin[2], -70.0 + 2.75, 1e-5);
  EXPECT_NEAR(puff.velocity[0], 0.0, 1e-6);
  EXPECT_NEAR(puff.velocity[1], 0.8 * 0.5, 1e-6);
  EXPECT_NEAR(puff.velocity[2], 0.0, 1e-6);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(puff.color[c], 0.75f);
  EXPECT_EQ(puff.color[3], 1.0f);

  // A tilted Snork puffs along its own up.
  Edict tilted = Dancer(0);
  tilted.angles[0] = 30.0f;
  tilted.angles[1] = 45.0f;
  float up[3];
  DirectionsFromAngles(tilted.angles, nullptr, nullptr, up);
  ASSERT_GT(std::fabs(up[0]), 0.1f);
  ASSERT_GT(std::fabs(up[2]), 0.1f);
  SnorkPuff(&tilted, nullptr);
  ASSERT_EQ(g_effects.count, 2);
  const Edict& leaning = g_effects.slots[1];
  EXPECT_FLOAT_EQ(leaning.origin[0], 5.5f * up[0]);
  EXPECT_FLOAT_EQ(leaning.origin[1], 5.5f * up[1]);
  EXPECT_FLOAT_EQ(leaning.origin[2], 2.75f);
  EXPECT_FLOAT_EQ(leaning.velocity[0], up[0] * 0.8f);
  EXPECT_FLOAT_EQ(leaning.velocity[1], up[1] * 0.8f * 0.5f);
  EXPECT_FLOAT_EQ(leaning.velocity[2], up[2] * 0.8f);
}

TEST_F(SnorkTest, NoPuffCanBeHadFromAFullEffectList) {
  for (int i = 0; i < kMaxEdicts; ++i) ASSERT_NE(AllocEffect(), nullptr);
  Edict e = Dancer(0);
  SnorkPuff(&e, nullptr);
  EXPECT_EQ(g_effects.count, kMaxEdicts);
  ASSERT_EQ(fake_->boxes.size(), 1u);
}

TEST_F(SnorkTest, TheOrbitCircles35AwayAndTenDegreesAboveLookingAtTheSnork) {
  Edict e = Dancer(0);
  e.origin[0] = -15.0f;
  e.origin[1] = 7.0f;
  e.origin[2] = -70.0f;
  g_snork.orbit_angle = 0;
  float start[3] = {};
  for (int call = 0; call <= 360; ++call) {
    SCOPED_TRACE(call);
    glrec::Reset();
    SnorkOrbitView(&e);
    EXPECT_EQ(g_snork.orbit_angle, call + 1);
    const double dx = g_level.view_origin[0] - e.origin[0], dy = g_level.view_origin[1] - e.origin[1],
                 dz = g_level.view_origin[2] - e.origin[2];
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 35.0, 1e-3);
    EXPECT_NEAR(dy, 35.0 * std::sin(10.0 * M_PI / 180.0), 1e-3);
    // The Snork's origin lies straight ahead in the loaded view.
    const auto eye = glrec::Transform(glrec::Modelview(), e.origin[0], e.origin[1], e.origin[2]);
    EXPECT_NEAR(eye[0], 0.0, 1e-3);
    EXPECT_NEAR(eye[1], 0.0, 1e-3);
    EXPECT_NEAR(eye[2], -35.0, 1e-3);
    if (call == 0) {
      // Orbit angle 0 looks from +x (yaw -90).
      EXPECT_GT(dx, 30.0);
      for (int a = 0; a < 3; ++a) start[a] = g_level.view_origin[a];
    }
    if (call == 90) {
      EXPECT_LT(dz, -30.0);
    }
    if (call == 360) {
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(g_level.view_origin[a], start[a], 1e-3);
    }
  }
}

// Through Init and Render on the fake clock: the lone Snork puffs once per
// Render for the ten seconds of sequence 0, at the host's cadence (15 ms)
// and at the player's (60 frames a second of virtual time headless, a
// window at up to 144 Hz); the puffs leave a second or so after their birth.
TEST_F(SnorkTest, TheLoneSnorksPuffsStayFarBelowTheEffectTable) {
  struct Cadence {
    const char* name;
    std::uint32_t frame_ms[3];  // cycled: 16, 17, 17 makes 60 a second
  };
  const Cadence cadences[] = {{"host 15 ms", {15, 15, 15}}, {"60 Hz", {16, 17, 17}}, {"144 Hz", {7, 7, 7}}};
  VisModule* module = GetModule(0);
  for (const Cadence& c : cadences) {
    SCOPED_TRACE(c.name);
    g_snork = kSnorkAtLoad;
    fake_->clock = 30000;
    ASSERT_EQ(Init(module), 0);
    Edict* lone = g_level.kept.lone_snork;
    ASSERT_NE(lone, nullptr);
    // Only the lone Snork puffs: the Martian's smoke is its own test's.
    if (g_level.kept.martian) FreeEdict(g_level.kept.martian);
    SeedRandom(SeedFor(0));
    SnorkNextSequence(lone);
    ASSERT_EQ(lone->on_frame, &SnorkPuff);
    const std::uint32_t until = lone->timer_at;
    int peak = 0, renders = 0, alive_peak = 0;
    for (int i = 0; fake_->clock < until; ++i) {
      fake_->clock += c.frame_ms[i % 3];
      glrec::Reset();
      Render(module);
      ++renders;
      peak = std::max(peak, g_effects.count);
      int alive = 0;
      for (int s = 0; s < g_effects.count; ++s) alive += g_effects.slots[s].inuse;
      alive_peak = std::max(alive_peak, alive);
    }
    Quit(module);
    EXPECT_TRUE(fake_->boxes.empty());
    std::printf("[ puffs    ] %s: %d Renders, effect count peak %d, puffs alive at most %d\n", c.name, renders,
                peak, alive_peak);
    // A puff lives until the first tick past its second: 1000 ms and up to a
    // tick and a frame more, so the list holds about that many Renders' worth.
    const int per_second = static_cast<int>(1000 / c.frame_ms[0]);
    EXPECT_GE(alive_peak, per_second);
    EXPECT_LE(peak, per_second * 12 / 10 + 2);
    EXPECT_LT(peak, kMaxEdicts / 10);
  }
}

}  // namespace
