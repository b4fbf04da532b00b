// BobaFett: his spawn, the cycle of four sequences on his timer (also under
// the fake clock through Render), the beat state table, the rocking of
// sequence 2, and the orbit camera's rectangle and breathing distance.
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
#include "dancers/bobafett.h"
#include "entities/edict.h"
#include "entities/md2_family.h"
#include "entities/vecmath.h"
#include "fake_platform.h"
#include "frame/beat.h"
#include "frame/world.h"
#include "glrec.h"
#include "saved_globals.h"
#include "shell/display.h"
#include "shell/plugin.h"
#include "world_art.h"

namespace {

class BobaFettTest : public support::CastTest {
 protected:
  void SetUp() override {
    CastTest::SetUp();
    g_bobafett = kBobaFettAtLoad;
  }

  // An edict holding only what the operations read.
  static Edict Dancer() {
    Edict e = BlankEdict();
    return e;
  }

};

TEST_F(BobaFettTest, SpawnsOnHisSpeakerFacingTheMiddle) {
  g_level.world_time = 20000;
  Edict* e = SpawnBobaFett();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(e->flags, 0x0bu);
  EXPECT_EQ(e->origin[0], -142.0f);
  EXPECT_EQ(e->origin[1], 19.0f);
  EXPECT_EQ(e->origin[2], 140.0f);
  for (float c : e->color) EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(e->scale, 0.3f);
  // The first frame of the current sequence, 3 at load: frame 0, held.
  EXPECT_EQ(e->frame, 0);
  EXPECT_EQ(e->end_frame, 0);
  EXPECT_EQ(e->next_frame, 0);
  EXPECT_EQ(e->loop_frame, -1);
  EXPECT_EQ(e->timer_at, 20050u);
  EXPECT_EQ(e->on_draw, &DrawMD2Edict);
  EXPECT_EQ(e->on_frame, &BobaFettBeatStep);
  EXPECT_EQ(e->on_timer, &BobaFettNextSequence);
  EXPECT_EQ(e->on_view, &BobaFettOrbitView);
  EXPECT_EQ(e->on_arrive, nullptr);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(e->velocity[a], 0.0f);
    EXPECT_EQ(e->spin[a], 0.0f);
  }
  EXPECT_EQ(e->gravity, 0.0f);
  EXPECT_EQ(e->free_at, 0u);
  // He faces the world origin.
  EXPECT_EQ(e->angles[0], 0.0f);
  EXPECT_EQ(e->angles[2], 0.0f);
  float forward[3];
  DirectionsFromAngles(e->angles, forward, nullptr, nullptr);
  const double length = std::hypot(142.0, 140.0);
  EXPECT_NEAR(forward[0], 142.0 / length, 1e-5);
  EXPECT_NEAR(forward[1], 0.0, 1e-6);
  EXPECT_NEAR(forward[2], -140.0 / length, 1e-5);
  EXPECT_EQ(g_bobafett.current_sequence, 3u);  // the spawn does not advance it
}

TEST_F(BobaFettTest, TheTimerPlaysTheFourSequencesInACycle) {
  struct Step {
    unsigned sequence;
    std::uint32_t ms;
    int frame, end_frame;
    bool rocks;
  };
  // From 3 at load the first run starts sequence 0.
  const Step cycle[] = {{0, 5000, 123, 127, false}, {1, 6000, 112, 118, false}, {2, 10000, 69, 69, true},
                        {3, 8000, 0, 39, false},    {0, 5000, 123, 127, false}, {1, 6000, 112, 118, false}};
  Edict e = Dancer();
  e.loop_frame = 17;
  g_level.world_time = 1000;
  for (const Step& s : cycle) {
    SCOPED_TRACE(s.sequence);
    BobaFettNextSequence(&e);
    EXPECT_EQ(g_bobafett.current_sequence, s.sequence);
    EXPECT_EQ(e.timer_at, g_level.world_time + s.ms);
    EXPECT_EQ(e.frame, s.frame);
    EXPECT_EQ(e.next_frame, s.frame);
    EXPECT_EQ(e.end_frame, s.end_frame);
    EXPECT_EQ(e.loop_frame, -1);
    EXPECT_EQ(e.on_frame, s.rocks ? &BobaFettRock : &BobaFettBeatStep);
    e.loop_frame = 17;
    g_level.world_time = e.timer_at + 1;
  }
}

// Through Init and Render on the fake clock: a Render every 15 ms, the tick
// every 50 ms or more, BobaFett's timers resolved to the tick.
TEST_F(BobaFettTest, UnderTheClockEachSequenceLastsItsSeconds) {
  VisModule* module = GetModule(0);
  // Silence: no beat moves him within a sequence.
  std::memset(module->spectrum_data, 0, sizeof module->spectrum_data);
  std::memset(module->waveform_data, 0, sizeof module->waveform_data);
  fake_->clock = 10000;
  ASSERT_EQ(Init(module), 0);
  ASSERT_TRUE(fake_->boxes.empty());
  Edict* boba = g_level.kept.bobafett;
  ASSERT_NE(boba, nullptr);

  struct Change {
    std::uint32_t at;
    unsigned sequence;
    int end_frame;
  };
  std::vector<Change> changes;
  unsigned last = g_bobafett.current_sequence;
  while (fake_->clock < 10000 + 40000) {
    fake_->clock += 15;
    glrec::Reset();
    Render(module);
    if (g_bobafett.current_sequence != last) {
      last = g_bobafett.current_sequence;
      changes.push_back({g_level.world_time, last, boba->end_frame});
    }
  }
  Quit(module);

  // The first timer comes 50 ms after the world time sample, at the first
  // tick 500 ms after it.
  ASSERT_GE(changes.size(), 5u);
  EXPECT_GT(changes[0].at, 10500u);
  EXPECT_LE(changes[0].at, 10515u);
  const unsigned order[] = {0, 1, 2, 3, 0};
  const std::uint32_t lasts[] = {5000, 6000, 10000, 8000};
  const int ends[] = {127, 118, 69, 39, 127};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(changes[i].sequence, order[i]);
    EXPECT_EQ(changes[i].end_frame, ends[i]);
    if (i + 1 < changes.size() && i < 4) {
      const std::uint32_t took = changes[i + 1].at - changes[i].at;
      EXPECT_GT(took, lasts[i]);
      EXPECT_LE(took, lasts[i] + 60);  // the first tick past the timer
    }
  }
}

struct BeatCase {
  const char* name;
  float beat;
  int state;
  int frame, end_frame, loop_frame;  // after
  int state_after;
};

class BeatTableTest : public BobaFettTest, public ::testing::WithParamInterface<BeatCase> {};

// Sequence 1: first 112, hit 118, last 122. The edict starts at frame 115,
// end 200, loop 7, next 116.
TEST_P(BeatTableTest, ByBeatAndBeatState) {
  const BeatCase& c = GetParam();
  g_bobafett.current_sequence = 1;
  g_bobafett.beat_state = c.state;
  g_level.beat_level = c.beat;
  Edict e = Dancer();
  e.frame = 115;
  e.end_frame = 200;
  e.loop_frame = 7;
  e.next_frame = 116;
  BobaFettBeatStep(&e, nullptr);
  EXPECT_EQ(e.frame, c.frame);
  EXPECT_EQ(e.end_frame, c.end_frame);
  EXPECT_EQ(e.loop_frame, c.loop_frame);
  EXPECT_EQ(e.next_frame, 116);
  EXPECT_EQ(g_bobafett.beat_state, c.state_after);
}

INSTANTIATE_TEST_SUITE_P(
    BobaFett, BeatTableTest,
    ::testing::Values(BeatCase{"BeatWhileWaitingStartsTheShortMove", 0.8f, 1, 112, 118, 7, -1},
                      BeatCase{"BeatWhileDancingLoopsTheFullMove", 0.8f, -1, 115, 122, 112, -1},
                      BeatCase{"BeatWithStateZeroCountsAsDancing", 0.8f, 0, 115, 122, 112, 0},
                      BeatCase{"NoBeatWhileDancingPlaysOnToTheLastFrame", 0.3f, -1, 115, 122, -1, 1},
                      BeatCase{"NoBeatWhileWaitingDoesNothing", 0.3f, 1, 115, 200, 7, 1},
                      BeatCase{"NoBeatWithStateZeroDoesNothing", 0.3f, 0, 115, 200, 7, 0},
                      BeatCase{"HalfIsNoBeat", 0.5f, 1, 115, 200, 7, 1},
                      BeatCase{"HalfIsNoBeatWhileDancing", 0.5f, -1, 115, 122, -1, 1},
                      BeatCase{"JustAboveHalfIsABeat", 0.50001f, 1, 112, 118, 7, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A model of `frames` key frames with one triangle, for drawing the dance.
CMD2* DanceModel(int frames) {
  auto* m = new CMD2();
  m->AllocateFrames(frames, 3);
  m->num_tris = 1;
  m->triangles.push_back({{0, 1, 2}, {0, 0, 1, 0, 0, 1}});
  std::fill_n(m->vertex_block.get(), 9 * frames, 0.0f);
  return m;
}

// Runs on_frame and the drawing's frame advance for one Render call, as the
// frame does; returns the key frame advanced to (drawn at phase 0), or -1.
int DanceStep(Edict* e, float beat, float& phase) {
  g_level.beat_level = beat;
  e->on_frame(e, nullptr);
  phase += 0.5f;
  g_level.animation_phase = phase;
  glrec::Reset();
  DrawCMD2(e);
  const bool advanced = phase >= 1.0f;
  if (advanced) phase = 0.0f;
  return advanced ? e->frame : -1;
}

TEST_F(BobaFettTest, ABeatStartsTheMoveWhichLoopsWhileItLastsAndEndsOnTheLastFrame) {
  CMD2* model = DanceModel(140);
  Edict e = Dancer();
  e.model = model;
  g_bobafett.current_sequence = 0;  // 123 .. 127 short, .. 134 full
  g_level.world_time = 5000;
  BobaFettNextSequence(&e);  // sequence 1: 112, 118, 122
  ASSERT_EQ(g_bobafett.current_sequence, 1u);
  float phase = 0.0f;
  std::vector<int> on_beat, after;
  for (int i = 0; i < 40; ++i) {
    const int f = DanceStep(&e, 0.9f, phase);
    if (f >= 0) on_beat.push_back(f);
  }
  for (int i = 0; i < 40; ++i) {
    const int f = DanceStep(&e, 0.15f, phase);
    if (f >= 0) after.push_back(f);
  }
  // On the beat: from 112 through 122, back to 112, and round again.
  const std::vector<int> loop = {112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 112, 113, 114, 115,
                                 116, 117, 118, 119, 120};
  EXPECT_EQ(on_beat, loop);
  // Off the beat it plays on to 122 and holds there.
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after.back(), 122);
  EXPECT_EQ(*(after.end() - 2), 122);
  for (std::size_t i = 1; i < after.size(); ++i) EXPECT_GE(after[i], after[i - 1]);
  EXPECT_EQ(g_bobafett.beat_state, 1);
  delete model;
}

struct RockCase {
  const char* name;
  float beat;
  int frame;
  int direction;
  int next_frame, end_frame, loop_frame, direction_after;
};

class RockTest : public BobaFettTest, public ::testing::WithParamInterface<RockCase> {};

// Sequence 2 rocks between 69 and 69; the edict starts with next 50, end 60,
// loop 5.
TEST_P(RockTest, OneStepAndItsTurns) {
  const RockCase& c = GetParam();
  g_bobafett.current_sequence = 2;
  g_bobafett.rock_direction = c.direction;
  g_level.beat_level = c.beat;
  Edict e = Dancer();
  e.frame = c.frame;
  e.next_frame = 50;
  e.end_frame = 60;
  e.loop_frame = 5;
  BobaFettRock(&e, nullptr);
  EXPECT_EQ(e.frame, c.frame);
  EXPECT_EQ(e.next_frame, c.next_frame);
  EXPECT_EQ(e.end_frame, c.end_frame);
  EXPECT_EQ(e.loop_frame, c.loop_frame);
  EXPECT_EQ(g_bobafett.rock_direction, c.direction_after);
}

INSTANTIATE_TEST_SUITE_P(
    BobaFett, RockTest,
    ::testing::Values(RockCase{"AboveTheUpperBoundTurnsDown", 0.9f, 69, 1, 68, 68, -1, -1},
                      RockCase{"BelowTheLowerBoundTurnsUp", 0.9f, 69, -1, 70, 70, -1, 1},
                      RockCase{"FromBelowItComesBackUp", 0.9f, 68, -1, 70, 70, -1, 1},
                      RockCase{"FromAboveItComesBackDown", 0.9f, 70, 1, 68, 68, -1, -1},
                      RockCase{"OnTheBoundItStays", 0.9f, 70, -1, 69, 69, -1, -1},
                      // Unsigned: frame 0 minus 1 is far above the bound.
                      RockCase{"ComparedUnsigned", 0.9f, 0, -1, 68, 68, -1, -1},
                      RockCase{"OffTheBeatOnlyTheEndReturnsToTheBound", 0.2f, 68, -1, 50, 69, 5, -1},
                      RockCase{"HalfIsOffTheBeat", 0.5f, 70, 1, 50, 69, 5, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BobaFettTest, RockingSwaysAroundSixtyNineOnTheBeatAndSettlesThere) {
  CMD2* model = DanceModel(140);
  Edict e = Dancer();
  e.model = model;
  g_bobafett.current_sequence = 1;
  BobaFettNextSequence(&e);
  ASSERT_EQ(e.on_frame, &BobaFettRock);
  float phase = 0.0f;
  std::vector<int> seen;
  for (int i = 0; i < 60; ++i) {
    DanceStep(&e, 0.9f, phase);
    seen.push_back(e.frame);
    seen.push_back(e.next_frame);
  }
  EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 68);
  EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 70);
  EXPECT_NE(std::find(seen.begin(), seen.end(), 68), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), 70), seen.end());
  for (int i = 0; i < 8; ++i) DanceStep(&e, 0.15f, phase);
  EXPECT_EQ(e.frame, 69);
  EXPECT_EQ(e.next_frame, 69);
  delete model;
}

class OrbitTest : public BobaFettTest {
 protected:
  void SetUp() override {
    BobaFettTest::SetUp();
    boba_ = Dancer();
    boba_.origin[0] = -142.0f;
    boba_.origin[1] = 19.0f;
    boba_.origin[2] = 140.0f;
    const float to_middle[3] = {142.0f, -19.0f, -140.0f};
    boba_.angles[1] = YawOfVector(to_middle);
  }
  double ViewDistance() const {
    double d = 0;
    for (int a = 0; a < 3; ++a) d += (g_level.view_origin[a] - boba_.origin[a]) * (g_level.view_origin[a] - boba_.origin[a]);
    return std::sqrt(d);
  }
  Edict boba_;
};

TEST_F(OrbitTest, TheViewLooksAtHimFromTheDistanceBeforeTheStep) {
  glrec::Reset();
  BobaFettOrbitView(&boba_);
  EXPECT_NEAR(ViewDistance(), 16.0, 1e-4);  // the old distance; the step comes after
  EXPECT_NEAR(g_bobafett.camera_distance, 16.1, 1e-5);
  // The first call puts the camera in front of him, at his facing.
  float forward[3];
  DirectionsFromAngles(boba_.angles, forward, nullptr, nullptr);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(g_level.view_origin[a], boba_.origin[a] + 16.0 * forward[a], 1e-3);
  EXPECT_FLOAT_EQ(g_bobafett.camera_yaw, boba_.angles[1] + 2.0f);
  EXPECT_EQ(g_bobafett.camera_pitch, 0.0f);
  // The modelview is the whole view: his origin lies straight ahead.
  const auto eye = glrec::Transform(glrec::Modelview(), boba_.origin[0], boba_.origin[1], boba_.origin[2]);
  EXPECT_NEAR(eye[0], 0.0, 1e-3);
  EXPECT_NEAR(eye[1], 0.0, 1e-3);
  EXPECT_NEAR(eye[2], -16.0, 1e-3);
  const std::vector<std::string> calls = {"glLoadIdentity", "glRotatef", "glRotatef", "glRotatef", "glTranslatef"};
  EXPECT_EQ(glrec::CallNames(), calls);
  EXPECT_EQ(glrec::Calls()[1].args[1], 1.0);  // about x, then y, then z
  EXPECT_EQ(glrec::Calls()[2].args[2], 1.0);
  EXPECT_EQ(glrec::Calls()[3].args[3], 1.0);
}

TEST_F(OrbitTest, TheCameraRunsRoundItsRectangleOneSideAtATime) {
  // The corners where the sweep turns, as (yaw from his facing, pitch).
  std::vector<std::array<double, 2>> corners;
  double last_yaw = 0, last_pitch = 0, min_yaw = 0, max_yaw = 0, min_pitch = 0, max_pitch = 0;
  int last_side = 0;  // 1 yaw moving, 2 pitch moving
  for (int call = 0; call < 600; ++call) {
    BobaFettOrbitView(&boba_);
    const double yaw = g_bobafett.camera_yaw - boba_.angles[1], pitch = g_bobafett.camera_pitch;
    const int side = g_bobafett.yaw_step != 0.0f ? 1 : 2;
    EXPECT_TRUE(g_bobafett.yaw_step == 0.0f || g_bobafett.pitch_step == 0.0f);
    if (side != last_side && call > 0) corners.push_back({last_yaw, last_pitch});
    last_side = side;
    last_yaw = yaw;
    last_pitch = pitch;
    min_yaw = std::min(min_yaw, yaw);
    max_yaw = std::max(max_yaw, yaw);
    min_pitch = std::min(min_pitch, pitch);
    max_pitch = std::max(max_pitch, pitch);
  }
  EXPECT_NEAR(max_yaw, 44.0, 1e-3);
  EXPECT_NEAR(min_yaw, -44.0, 1e-3);
  EXPECT_NEAR(max_pitch, 30.0, 1e-3);
  EXPECT_NEAR(min_pitch, -30.0, 1e-3);
  const std::vector<std::array<double, 2>> expected = {{44, 0}, {44, 30}, {-44, 30}, {-44, -30}, {44, -30}, {44, 30}};
  ASSERT_GE(corners.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(corners[i][0], expected[i][0], 1e-3);
    EXPECT_NEAR(corners[i][1], expected[i][1], 1e-3);
  }
}

TEST_F(OrbitTest, AYawUndoneIsNotFollowedByAPitchTestInTheSameCall) {
  g_bobafett.orbit_started = true;
  g_bobafett.camera_yaw = boba_.angles[1] + 44.5f;
  g_bobafett.yaw_step = 2.0f;
  g_bobafett.camera_pitch = 29.5f;
  g_bobafett.pitch_step = 2.0f;
  BobaFettOrbitView(&boba_);
  EXPECT_FLOAT_EQ(g_bobafett.camera_yaw, boba_.angles[1] + 44.5f);
  EXPECT_FLOAT_EQ(g_bobafett.camera_pitch, 31.5f);  // past its bound, not undone
  EXPECT_EQ(g_bobafett.pitch_step, 2.0f);
  EXPECT_EQ(g_bobafett.yaw_step, 0.0f);
  // The next call sees the pitch beyond its bound and turns to yaw.
  BobaFettOrbitView(&boba_);
  EXPECT_FLOAT_EQ(g_bobafett.camera_pitch, 31.5f);
  EXPECT_EQ(g_bobafett.pitch_step, 0.0f);
  EXPECT_EQ(g_bobafett.yaw_step, -2.0f);
}

TEST_F(OrbitTest, TheYawIsTakenFromHisFacingOnTheFirstCallOnly) {
  BobaFettOrbitView(&boba_);
  const float yaw = g_bobafett.camera_yaw;
  boba_.angles[1] += 10.0f;
  BobaFettOrbitView(&boba_);
  EXPECT_FLOAT_EQ(g_bobafett.camera_yaw, yaw + 2.0f);
}

TEST_F(OrbitTest, TheDistanceBreathesBetweenSeventeenAndTwentyFive) {
  std::vector<double> used;  // the distance each view was set with
  for (int call = 0; call < 400; ++call) {
    BobaFettOrbitView(&boba_);
    used.push_back(ViewDistance());
  }
  // Up from 16 first, turning once past 25 and once below 17 (the sum of
  // tenths in single precision decides whether 25 and 17 themselves count).
  EXPECT_NEAR(used[0], 16.0, 1e-4);
  EXPECT_GT(used[1], used[0]);
  std::vector<double> turns;
  std::vector<std::size_t> at;  // the calls where they come
  for (std::size_t i = 1; i + 1 < used.size(); ++i)
    if ((used[i] > used[i - 1]) != (used[i + 1] > used[i])) {
      turns.push_back(used[i]);
      at.push_back(i);
    }
  ASSERT_GE(turns.size(), 3u);
  EXPECT_NEAR(turns[0], 25.05, 0.06);
  EXPECT_NEAR(turns[1], 16.95, 0.06);
  EXPECT_NEAR(turns[2], 25.05, 0.06);
  for (std::size_t i = 0; i < used.size(); ++i) {
    EXPECT_GE(used[i], 15.99);
    EXPECT_LE(used[i], 25.12);
  }
  // The turns come about 82 calls apart (8.2 units at 0.1).
  EXPECT_NEAR(static_cast<double>(at[2] - at[1]), 82.0, 1.0);
}

}  // namespace
