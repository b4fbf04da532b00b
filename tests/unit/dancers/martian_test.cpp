// The Martian: its spawn and the first pass through key frames 0 to 110,
// the circuit handed out by `state`, the moves chosen by the low three bits
// of a draw, the glow that follows the beat, the puffs of the smoking move
// and their velocity, the orbit camera, and the course of a show under the
// fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "assets/md2.h"
#include "entities/md2_draw.h"
#include "assets/skin.h"
#include "cast_test.h"
#include "dancers/martian.h"
#include "entities/edict.h"
#include "entities/md2_family.h"
#include "entities/random.h"
#include "entities/smoke.h"
#include "entities/vecmath.h"
#include "fake_platform.h"
#include "glrec.h"
#include "saved_globals.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/level.h"
#include "shell/plugin.h"
#include "world_art.h"

namespace {

// Exercises the Martian's callbacks in two ways: called directly on a blank edict, or run through
// Init and Render on the fake clock. Results are read from the edict's fields, the effect list and
// the recorded GL calls. MartianNextWaypoint ends a run, picks a move and arms a timer;
// MartianSetOff then starts the run to the goal already handed out, and the two alternate for the
// whole show. World time, beat, colours and view pass through the global g_level, and the orbit
// yaw through g_martian, so a test must set those it depends on before it calls a callback.
class MartianTest : public support::CastTest {
 protected:
  void SetUp() override {
    CastTest::SetUp();
    // Every view call advances the orbit yaw kept in this global, so it goes back to its load
    // value here; the camera test counts on starting from 180.
    g_martian = kMartianAtLoad;
  }

  // An edict holding only what the operations read.
  static Edict Walker() {
    Edict e = BlankEdict();
    return e;
  }

  static int PuffsAlive() {
    int n = 0;
    // A slot below count may have been freed already, so the in-use flags are summed instead of
    // taking count itself.
    for (int i = 0; i < g_effects.count; ++i) n += g_effects.slots[i].inuse;
    return n;
  }

};

// The first seed from 1 whose first draw has these low three bits.
std::uint32_t SeedFor(int bits) {
  // The search has no upper bound, so bits must lie in 0 to 7. It returns with one draw already
  // used up: a caller has to pass the result to SeedRandom again to get that draw.
  for (std::uint32_t seed = 1;; ++seed) {
    SeedRandom(seed);
    if ((Random() & 7) == bits) return seed;
  }
}

TEST_F(MartianTest, SpawnsDancingInTheMiddleWithItsFirstGoalOnTheRight) {
  g_level.world_time = 2000;
  // Differs from the load value of 180, so a spawn that reset the yaw would be noticed.
  g_martian.orbit_yaw = 250.0f;
  Edict* e = SpawnMartian();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(g_martian.orbit_yaw, 250.0f);  // the spawn leaves the camera alone
  for (float c : e->color) EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(e->flags, 0x0bu);
  EXPECT_EQ(e->origin[0], 0.0f);
  EXPECT_EQ(e->origin[1], 7.0f);
  EXPECT_EQ(e->origin[2], -70.0f);
  EXPECT_EQ(e->frame, 99);
  EXPECT_EQ(e->loop_frame, 99);
  EXPECT_EQ(e->end_frame, 110);
  // The next step goes to 0, not 100: the model then plays up to end_frame 110 once and from there
  // falls back to loop_frame 99.
  EXPECT_EQ(e->next_frame, 0);
  EXPECT_EQ(e->scale, 0.3f);
  EXPECT_EQ(e->on_draw, &DrawMD2EdictWithShadow);
  EXPECT_EQ(e->on_frame, &MartianGlow);
  EXPECT_EQ(e->on_timer, &MartianSetOff);
  EXPECT_EQ(e->on_view, &MartianOrbitView);
  EXPECT_EQ(e->on_arrive, &MartianNextWaypoint);
  // 2000 plus the five seconds of the first dance.
  EXPECT_EQ(e->timer_at, 7000u);
  // The state belongs to the goal already held: 0 is the right-hand point, and arriving there
  // turns it into 1 with the front as goal.
  EXPECT_EQ(e->state, 0);
  EXPECT_EQ(e->speed, 0.75f);
  EXPECT_EQ(e->goal[0], 127.2f);
  EXPECT_EQ(e->goal[1], 7.0f);
  EXPECT_EQ(e->goal[2], 0.0f);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(e->angles[a], 0.0f);
    EXPECT_EQ(e->velocity[a], 0.0f);
  }
  EXPECT_EQ(FindCMD2("c:/Glimmerax/gfx/martian.md2"), 0);
  const glrec::Texture* skin = glrec::TextureImage(static_cast<int>(e->texture));
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->pixels[1], world_art::kMartianColour.g);
  EXPECT_EQ(skin->pixels[2], world_art::kMartianColour.b);
}

TEST_F(MartianTest, TheFirstPassGoesThroughKeyFramesZeroToOneHundredAndTenThenLoopsTheMove) {
  Edict* e = SpawnMartian();
  ASSERT_NE(e, nullptr);
  std::vector<int> frames;
  for (int step = 0; step < 125; ++step) {
    g_level.animation_phase = 1.0f;  // one key-frame step per draw
    DrawCMD2(e);
    frames.push_back(e->frame);
  }
  std::vector<int> expected;
  for (int f = 0; f <= 110; ++f) expected.push_back(f);
  // Of the 125 draws, the first 111 show 0 to 110. The other 14 show 99 to 110, then 99 and 100,
  // so the wrap is seen once in full.
  for (int f = 99; expected.size() < frames.size(); f = f == 110 ? 99 : f + 1) expected.push_back(f);
  EXPECT_EQ(frames, expected);
}

struct StopCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  int state;
  float goal[3];
  int state_after;
};

class MartianCircuitTest : public MartianTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(MartianCircuitTest, TheStateHandsOutTheNextGoal) {
  const StopCase& c = GetParam();
  Edict e = Walker();
  e.state = c.state;
  // No point of the circuit has these coordinates, so a state outside 0 to 2 can be seen to leave
  // the goal untouched.
  e.goal[0] = 1.0f;
  e.goal[1] = 2.0f;
  e.goal[2] = 3.0f;
  // The call also draws a random move, but no seed is needed: the expected goal and state are the
  // same for any draw.
  MartianNextWaypoint(&e);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(e.goal[a], c.goal[a]);
  EXPECT_EQ(e.state, c.state_after);
}

INSTANTIATE_TEST_SUITE_P(
    Martian, MartianCircuitTest,
    ::testing::Values(StopCase{"FromTheRightToTheFront", 0, {0, 7, -124}, 1},
                      StopCase{"FromTheFrontToTheMiddle", 1, {0, 7, -70}, 2},
                      StopCase{"FromTheMiddleToTheRight", 2, {127.2f, 7, 0}, 0},
                      StopCase{"OutsideTheCircuit", 3, {1, 2, 3}, 3},
                      StopCase{"NegativeIsOutsideToo", -2, {1, 2, 3}, -2}),
    [](const auto& info) { return std::string(info.param.name); });

struct MoveCase {
  int bits;
  int first, end;
  bool puffs;
};

// Values 0 to 4 each have a move of their own, while 5, 6 and 7 share the smoking one, giving it
// three of the eight values.
TEST_F(MartianTest, TheLowThreeBitsOfADrawChooseTheMove) {
  const MoveCase cases[] = {{0, 99, 110, false}, {1, 60, 70, false}, {2, 71, 87, false}, {3, 88, 98, false},
                            {4, 54, 59, false},  {5, 0, 39, true},   {6, 0, 39, true},   {7, 0, 39, true}};
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.bits);
    // Seeded a second time because SeedFor has consumed the draw; the callback's own first draw
    // now has the wanted bits.
    SeedRandom(SeedFor(c.bits));
    g_level.world_time = 30000;
    Edict e = Walker();
    // A frame of the run, which loops over 40 to 45, as on a real arrival.
    e.frame = 43;
    e.velocity[0] = 0.5f;
    e.velocity[2] = -0.4f;
    e.on_view = nullptr;
    MartianNextWaypoint(&e);
    EXPECT_EQ(e.frame, 43);  // reached by blending from where the run stopped
    EXPECT_EQ(e.loop_frame, c.first);
    EXPECT_EQ(e.next_frame, c.first);
    EXPECT_EQ(e.end_frame, c.end);
    EXPECT_EQ(e.on_frame, c.puffs ? &MartianPuff : &MartianGlow);
    EXPECT_EQ(e.on_view, &MartianOrbitView);
    for (float v : e.velocity) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(e.timer_at, 35000u);  // five seconds, whatever the move
  }
}

TEST_F(MartianTest, ItsGreyFollowsTheBeatAndLeavesTheAlpha) {
  // The grey is 0.3 plus the beat level with no upper limit: 0.7 gives 1.0, and 1.2 gives 1.5.
  const float cases[][2] = {{0.0f, 0.3f}, {0.25f, 0.55f}, {0.7f, 1.0f}, {1.2f, 1.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    Edict e = Walker();
    e.color[3] = 0.6f;
    g_level.beat_level = c[0];
    MartianGlow(&e, nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(e.color[k], c[1]);
    EXPECT_EQ(e.color[3], 0.6f);
  }
}

TEST_F(MartianTest, InSilenceAPuffLeavesItsMouthInTheDiscoColourAndOnlyRises) {
  Edict e = Walker();
  e.origin[0] = 10.0f;
  e.origin[1] = 7.0f;
  e.origin[2] = -70.0f;
  e.angles[1] = 90.0f;
  g_level.disco_colour[0] = 0.2f;
  g_level.disco_colour[1] = 0.6f;
  g_level.disco_colour[2] = 0.9f;
  g_level.beat_level = 0.0f;
  g_level.world_time = 4000;
  MartianPuff(&e, nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(e.color[k], 0.3f);
  ASSERT_EQ(PuffsAlive(), 1);
  // The list starts empty, so the single puff sits in the first slot.
  const Edict& puff = g_effects.slots[0];
  float forward[3];
  DirectionsFromAngles(e.angles, forward, nullptr, nullptr);
  for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(puff.origin[a], e.origin[a] + 3.8f * forward[a]);
  // The velocity is the forward direction times the beat level, which is zero here.
  for (float v : puff.velocity) EXPECT_EQ(v, 0.0f);
  // The puff takes the disco colour as it is, not the 0.3 grey just given to the body.
  EXPECT_EQ(puff.color[0], 0.2f);
  EXPECT_EQ(puff.color[1], 0.6f);
  EXPECT_EQ(puff.color[2], 0.9f);
  EXPECT_EQ(puff.color[3], 1.0f);
  EXPECT_EQ(puff.free_at, 5000u);
  EXPECT_EQ(puff.on_draw, &DrawSmoke);
  EXPECT_TRUE(fake_->boxes.empty());
}

TEST_F(MartianTest, OnABeatThePuffShootsForwardWithHalfTheRise) {
  Edict e = Walker();
  e.angles[0] = 20.0f;  // tilted, so the forward has a height
  e.angles[1] = 135.0f;
  g_level.beat_level = 0.8f;
  MartianPuff(&e, nullptr);
  ASSERT_EQ(PuffsAlive(), 1);
  const Edict& puff = g_effects.slots[0];
  float forward[3];
  DirectionsFromAngles(e.angles, forward, nullptr, nullptr);
  // With a level forward both the full and the halved rise would be zero, and the check on
  // velocity[1] below would prove nothing.
  ASSERT_GT(std::fabs(forward[1]), 0.1f);
  EXPECT_FLOAT_EQ(puff.velocity[0], forward[0] * 0.8f);
  EXPECT_FLOAT_EQ(puff.velocity[1], forward[1] * 0.8f * 0.5f);
  EXPECT_FLOAT_EQ(puff.velocity[2], forward[2] * 0.8f);
}

TEST_F(MartianTest, WithTheEffectListFullItStillGlowsAndMakesNoPuff) {
  // Uses up every slot, so the puff's own allocation has to fail.
  for (int i = 0; i < kMaxEdicts; ++i) ASSERT_NE(AllocEffect(), nullptr);
  Edict e = Walker();
  g_level.beat_level = 0.4f;
  MartianPuff(&e, nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(e.color[k], 0.7f);
  EXPECT_EQ(g_effects.count, kMaxEdicts);
}

TEST_F(MartianTest, SettingOffRunsFromTheCurrentFrameToTheGoal) {
  Edict e = Walker();
  e.origin[1] = 7.0f;
  e.origin[2] = -70.0f;
  e.goal[0] = 127.2f;
  e.goal[1] = 7.0f;
  e.speed = 0.75f;
  // Outside the run's 40 to 45, so a jump straight to the run would show; only next_frame points
  // there.
  e.frame = 20;
  e.spin[1] = 3.0f;
  e.on_frame = MartianPuff;
  e.on_view = nullptr;
  MartianSetOff(&e);
  EXPECT_EQ(e.spin[1], 0.0f);
  EXPECT_EQ(e.frame, 20);
  EXPECT_EQ(e.loop_frame, 40);
  EXPECT_EQ(e.next_frame, 40);
  EXPECT_EQ(e.end_frame, 45);
  EXPECT_EQ(e.on_frame, &MartianGlow);
  EXPECT_EQ(e.on_view, &MartianOrbitView);
  EXPECT_TRUE(e.flags & kEdictSeeking);
  // Goal less origin is (127.2, 0, 70), about 145.19 long; at speed 0.75 that gives roughly 0.657
  // along x and 0.362 along z.
  const double dx = 127.2, dz = 70.0, d = std::hypot(dx, dz);
  EXPECT_NEAR(e.velocity[0], 0.75 * dx / d, 1e-5);
  EXPECT_EQ(e.velocity[1], 0.0f);
  EXPECT_NEAR(e.velocity[2], 0.75 * dz / d, 1e-5);
}

TEST_F(MartianTest, TheOrbitCameraCirclesItOnceEveryTwelveHundredCalls) {
  Edict e = Walker();
  e.origin[0] = 127.2f;
  e.origin[1] = 7.0f;
  e.angles[1] = 33.0f;  // its facing plays no part
  // Drops earlier recorded calls, so the list compared below is that of one view.
  glrec::Reset();
  MartianOrbitView(&e);
  // The yaw before the step: 180, on its +z side, 12.5 up and 21.65 out.
  EXPECT_NEAR(g_level.view_origin[0] - e.origin[0], 0.0, 1e-3);
  EXPECT_NEAR(g_level.view_origin[1] - e.origin[1], 12.5, 1e-3);
  EXPECT_NEAR(g_level.view_origin[2] - e.origin[2], 25.0 * std::cos(30.0 * M_PI / 180.0), 1e-3);
  EXPECT_FLOAT_EQ(g_martian.orbit_yaw, 180.3f);
  const auto eye = glrec::Transform(glrec::Modelview(), e.origin[0], e.origin[1], e.origin[2]);
  EXPECT_NEAR(eye[0], 0.0, 1e-3);
  EXPECT_NEAR(eye[1], 0.0, 1e-3);
  // The Martian lies straight ahead at the orbit's full radius; 12.5 and 21.65 are that 25 split
  // at 30 degrees.
  EXPECT_NEAR(eye[2], -25.0, 1e-3);
  const std::vector<std::string> calls = {"glLoadIdentity", "glRotatef", "glRotatef", "glRotatef", "glTranslatef"};
  EXPECT_EQ(glrec::CallNames(), calls);
  // A quarter turn after 300 calls, a whole one after 1200; never wrapped.
  for (int i = 1; i < 301; ++i) MartianOrbitView(&e);
  // Each call looks from the yaw before its step, so the 301st looks from 180 + 300 * 0.3 = 270, a
  // quarter turn on.
  const double qx = g_level.view_origin[0] - e.origin[0], qz = g_level.view_origin[2] - e.origin[2];
  EXPECT_NEAR(std::atan2(qx, qz) * 180.0 / M_PI, 90.0, 0.05);
  for (int i = 301; i < 1201; ++i) MartianOrbitView(&e);
  EXPECT_NEAR(g_level.view_origin[0] - e.origin[0], 0.0, 0.05);
  // x is near zero on the opposite side too; only the sign of z shows that the circle is complete.
  EXPECT_GT(g_level.view_origin[2] - e.origin[2], 21.0);
  EXPECT_NEAR(g_martian.orbit_yaw, 180.0 + 0.3 * 1201, 0.05);
}

class MartianShowTest : public MartianTest {
 protected:
  // Returns void because gtest's ASSERT macros leave the function they stand in with a plain
  // return.
  void Start(std::uint32_t at) {
    module_ = GetModule(0);
    fake_->clock = at;
    ASSERT_EQ(Init(module_), 0);
    ASSERT_TRUE(fake_->boxes.empty());
    martian_ = g_level.kept.martian;
    ASSERT_NE(martian_, nullptr);
  }
  void Step() {
    fake_->clock += 15;
    glrec::Reset();
    Render(module_);
  }
  // Puffs drawn once so far: grown by one step from their scale at birth.
  static int BornThisFrame() {
    int n = 0;
    for (int i = 0; i < g_effects.count; ++i)
      n += g_effects.slots[i].inuse && std::fabs(g_effects.slots[i].scale - (0.18f + 0.04f)) < 1e-4f;
    return n;
  }
  VisModule* module_ = nullptr;
  Edict* martian_ = nullptr;
};

TEST_F(MartianShowTest, ItRunsTheCircuitAndStopsFiveSecondsAtEachPoint) {
  Start(20000);
  struct Stop {
    std::uint32_t arrived, left;
    float origin[3];
    int state;
  };
  std::vector<Stop> stops;
  std::uint32_t first_set_off = 0;
  bool seeking = false, heights_ok = true;
  while (fake_->clock < 20000 + 90000) {
    Step();
    const bool now = martian_->flags & kEdictSeeking;
    // The seeking flag going up marks a set-off. The first has no stop before it and is kept
    // apart; later ones close the latest stop.
    if (now && !seeking) {
      if (first_set_off == 0) first_set_off = g_level.world_time;
      if (!stops.empty()) stops.back().left = g_level.world_time;
    }
    // The flag going down marks an arrival; left stays 0 until the next set-off fills it in.
    if (seeking && !now) stops.push_back({g_level.world_time, 0, {martian_->origin[0], martian_->origin[1], martian_->origin[2]},
                                          martian_->state});
    seeking = now;
    heights_ok = heights_ok && martian_->origin[1] == 7.0f;
  }
  Quit(module_);
  // Five seconds after the world time sample it runs for the right.
  EXPECT_GT(first_set_off, 25000u);
  EXPECT_LE(first_set_off, 25050u);
  const float points[3][2] = {{127.2f, 0}, {0, -124}, {0, -70}};
  ASSERT_GE(stops.size(), 4u);
  // Leaves out the last stop, which may still be open when the 90 seconds run out.
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    SCOPED_TRACE(i);
    const Stop& s = stops[i];
    // Arrival happens within a distance of the goal, not exactly on it, hence the margin.
    EXPECT_LE(std::hypot(s.origin[0] - points[i % 3][0], s.origin[2] - points[i % 3][1]), 6.0);
    // The state has already moved on by the arrival: stop 0, on the right, shows 1, and stop 2, in
    // the middle, shows 0.
    EXPECT_EQ(s.state, static_cast<int>((i + 1) % 3));
    // Strictly more than 5000, since a timer fires on the first tick past its time; the upper
    // limit leaves room for that tick.
    EXPECT_GT(s.left - s.arrived, 5000u);
    EXPECT_LE(s.left - s.arrived, 5060u);
  }
  EXPECT_TRUE(heights_ok);
}

TEST_F(MartianShowTest, ASmokingMoveMakesOnePuffAFrameForFiveSeconds) {
  Start(1000);
  // The Martian arrives in the middle and draws a smoking move; its next
  // goal is far, so no other move comes within the test.
  martian_->state = 2;
  SeedRandom(SeedFor(5));
  MartianNextWaypoint(martian_);
  ASSERT_EQ(martian_->on_frame, &MartianPuff);
  // Read now, because the move's end is judged against it after the timer has fired.
  const std::uint32_t until = martian_->timer_at;
  int frames = 0, most = 0;
  while (martian_->on_frame == &MartianPuff) {
    Step();
    ++frames;
    // Asked again after the step, since the timer may have ended the move within it; that frame
    // owes no puff.
    if (martian_->on_frame == &MartianPuff) {
      EXPECT_EQ(BornThisFrame(), 1) << frames;
    }
    most = std::max(most, PuffsAlive());
    // Stops a move that never ends: 1000 frames are 15 seconds, three times its length.
    ASSERT_LT(frames, 1000);
  }
  // The timer ended it on the first tick past five seconds.
  EXPECT_GT(g_level.world_time, until);
  EXPECT_LE(g_level.world_time, until + 50);
  // 5000 / 15 is 333 frames, give or take the wait for a tick.
  EXPECT_NEAR(frames, 5000 / 15, 8);
  // A puff lives about a second: about a second's worth of frames of them.
  EXPECT_GE(most, 1000 / 15 - 4);
  EXPECT_LE(most, 1050 / 15 + 4);
  // Then no more; the last ones fade away within a second.
  for (int i = 0; i < 1100 / 15; ++i) Step();
  EXPECT_EQ(PuffsAlive(), 0);
  Quit(module_);
}

}  // namespace
