// Jupiter: his spawn, the circuit handed out by `state`, the gestures drawn
// at each stop and their timers, the course of a show under the fake clock
// (the first arrival at the back corner, the gestures' durations, the
// circling leg), and the two views with the follow yaw that only the
// circling one turns.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "assets/md2.h"
#include "assets/skin.h"
#include "cast_test.h"
#include "dancers/jupiter.h"
#include "entities/edict.h"
#include "entities/md2_family.h"
#include "entities/random.h"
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

class JupiterTest : public support::CastTest {
 protected:
  void SetUp() override {
    CastTest::SetUp();
    g_jupiter = kJupiterAtLoad;
  }

  // An edict holding only what the operations read.
  static Edict Walker() {
    Edict e = BlankEdict();
    return e;
  }

};

// The first seed from `from` on whose first draw r gives r mod 3 == residue.
std::uint32_t SeedFor(int residue, std::uint32_t from = 1) {
  for (std::uint32_t seed = from;; ++seed) {
    SeedRandom(seed);
    if (Random() % 3 == residue) return seed;
  }
}

TEST_F(JupiterTest, SpawnsRunningOffWithHisFirstGoalInTheBackCorner) {
  g_level.world_time = 3000;
  g_jupiter.follow_yaw = 777.0f;
  Edict* e = SpawnJupiter();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(g_jupiter.follow_yaw, 180.0f);
  for (float c : e->color) EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(e->flags, 0x0bu);
  EXPECT_EQ(e->origin[0], -15.0f);
  EXPECT_EQ(e->origin[1], 7.0f);
  EXPECT_EQ(e->origin[2], 50.0f);
  EXPECT_EQ(e->frame, 40);
  EXPECT_EQ(e->next_frame, 40);
  EXPECT_EQ(e->loop_frame, 40);
  EXPECT_EQ(e->end_frame, 45);
  EXPECT_EQ(e->velocity[0], -0.3f);
  EXPECT_EQ(e->velocity[1], 0.0f);
  EXPECT_EQ(e->velocity[2], -0.95f);
  // He faces the way he runs.
  EXPECT_NEAR(e->angles[1], 17.526, 1e-3);
  float forward[3];
  DirectionsFromAngles(e->angles, forward, nullptr, nullptr);
  const double speed = std::hypot(0.3, 0.95);
  EXPECT_NEAR(forward[0], -0.3 / speed, 1e-5);
  EXPECT_NEAR(forward[2], -0.95 / speed, 1e-5);
  EXPECT_EQ(e->angles[0], 0.0f);
  EXPECT_EQ(e->angles[2], 0.0f);
  EXPECT_EQ(e->scale, 0.3f);
  EXPECT_EQ(e->on_draw, &DrawMD2EdictWithShadow);
  EXPECT_EQ(e->on_timer, &JupiterSetOff);
  EXPECT_EQ(e->on_view, &JupiterFollowView);
  EXPECT_EQ(e->on_arrive, &JupiterNextWaypoint);
  EXPECT_EQ(e->on_frame, nullptr);  // the music does not reach him
  EXPECT_EQ(e->timer_at, 13500u);
  EXPECT_EQ(e->speed, 1.1f);
  EXPECT_EQ(e->goal[0], -132.0f);
  EXPECT_EQ(e->goal[1], 7.0f);
  EXPECT_EQ(e->goal[2], 130.0f);
  EXPECT_EQ(e->state, 0);
  // His own model and skin.
  ASSERT_NE(e->model, nullptr);
  EXPECT_EQ(FindCMD2("c:/Glimmerax/gfx/Jupiter/tris.md2"), 0);
  const glrec::Texture* skin = glrec::TextureImage(static_cast<int>(e->texture));
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->pixels[0], world_art::kJupiterColour.r);
  EXPECT_EQ(skin->pixels[2], world_art::kJupiterColour.b);
}

TEST_F(JupiterTest, ASpawnWithoutAnEdictStillTurnsTheFollowCameraBack) {
  for (int i = 0; i < kMaxEdicts; ++i) ASSERT_NE(AllocEdict(), nullptr);
  g_jupiter.follow_yaw = 400.0f;
  EXPECT_EQ(SpawnJupiter(), nullptr);
  EXPECT_EQ(g_jupiter.follow_yaw, 180.0f);
}

struct StopCase {
  const char* name;
  int state;
  float goal[3];
  void (*on_view)(Edict*);
  int state_after;
};

class JupiterCircuitTest : public JupiterTest, public ::testing::WithParamInterface<StopCase> {};

// The edict arrives with goal (1, 2, 3) and the circling view; a state
// outside the circuit changes none of the three.
TEST_P(JupiterCircuitTest, TheStateHandsOutTheNextGoalAndView) {
  const StopCase& c = GetParam();
  Edict e = Walker();
  e.state = c.state;
  e.goal[0] = 1.0f;
  e.goal[1] = 2.0f;
  e.goal[2] = 3.0f;
  e.on_view = JupiterCircleView;
  JupiterNextWaypoint(&e);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(e.goal[a], c.goal[a]);
  EXPECT_EQ(e.on_view, c.on_view);
  EXPECT_EQ(e.state, c.state_after);
  EXPECT_NE(e.timer_at, 0u);  // a gesture all the same
}

INSTANTIATE_TEST_SUITE_P(
    Jupiter, JupiterCircuitTest,
    ::testing::Values(StopCase{"FromTheBackCornerToTheChairs", 0, {-30, 7, -55}, JupiterFollowView, 1},
                      StopCase{"FromTheChairsToTheLeftStage", 1, {-127.2f, 7, 0}, JupiterCircleView, 2},
                      StopCase{"FromTheLeftStageToTheBackCorner", 2, {-132, 7, 130}, JupiterFollowView, 0},
                      StopCase{"OutsideTheCircuit", 3, {1, 2, 3}, JupiterCircleView, 3},
                      StopCase{"NegativeIsOutsideToo", -1, {1, 2, 3}, JupiterCircleView, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct GestureCase {
  int residue;
  int first, last;
  std::uint32_t ms;
};

TEST_F(JupiterTest, AGestureIsDrawnByTheGeneratorAndLoopsForItsSeconds) {
  const GestureCase cases[] = {{0, 123, 134, 7000}, {1, 95, 111, 7000}, {2, 84, 94, 5000}};
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.residue);
    const std::uint32_t seed = SeedFor(c.residue);
    SeedRandom(seed);
    g_level.world_time = 40000;
    Edict e = Walker();
    e.frame = 42;
    JupiterNextWaypoint(&e);
    EXPECT_EQ(e.frame, c.first);
    EXPECT_EQ(e.next_frame, c.first);
    EXPECT_EQ(e.loop_frame, c.first);
    EXPECT_EQ(e.end_frame, c.last);
    EXPECT_EQ(e.timer_at, 40000u + c.ms);
    // One draw taken: the next one is the generator's second.
    SeedRandom(seed);
    Random();
    const int second = Random();
    SeedRandom(seed);
    JupiterNextWaypoint(&e);
    EXPECT_EQ(Random(), second);
  }
}

TEST_F(JupiterTest, SettingOffLoopsTheRunCycleAndSeeksTheGoal) {
  Edict e = Walker();
  e.origin[0] = -30.0f;
  e.origin[1] = 7.0f;
  e.origin[2] = -55.0f;
  e.goal[0] = -127.2f;
  e.goal[1] = 7.0f;
  e.goal[2] = 0.0f;
  e.speed = 1.1f;
  e.frame = 130;
  e.end_frame = 134;
  e.loop_frame = 123;
  JupiterSetOff(&e);
  EXPECT_EQ(e.frame, 40);
  EXPECT_EQ(e.next_frame, 40);
  EXPECT_EQ(e.loop_frame, 40);
  EXPECT_EQ(e.end_frame, 45);
  EXPECT_TRUE(e.flags & kEdictSeeking);
  const double dx = -97.2, dz = 55.0, d = std::hypot(dx, dz);
  EXPECT_NEAR(e.velocity[0], 1.1 * dx / d, 1e-5);
  EXPECT_EQ(e.velocity[1], 0.0f);
  EXPECT_NEAR(e.velocity[2], 1.1 * dz / d, 1e-5);
}

// What happened to Jupiter in one Render call of a show.
struct Event {
  enum Kind { kArrived, kSetOff } kind;
  std::uint32_t at;  // world time
  float origin[3];
  int state;         // after the event
  int first, last;   // the loop he plays from then on
  std::uint32_t timer_ms;
};

class JupiterShowTest : public JupiterTest {
 protected:
  // Runs Init and `seconds` of Render calls 15 ms apart with Jupiter as the
  // camera (his on_view after each call), recording his arrivals and
  // set-offs and, per call, the follow yaw and his state.
  void RunShow(std::uint32_t start, int seconds) {
    VisModule* module = GetModule(0);
    fake_->clock = start;
    ASSERT_EQ(Init(module), 0);
    ASSERT_TRUE(fake_->boxes.empty());
    jupiter_ = g_level.kept.jupiter;
    ASSERT_NE(jupiter_, nullptr);
    ASSERT_EQ(jupiter_, &g_edicts.slots[0]);  // the first of the hall
    // No director: the view below is the only call of his views.
    g_level.next_stanza_time = 0;
    g_level.camera_edict = nullptr;
    bool seeking = false;
    while (fake_->clock < start + static_cast<std::uint32_t>(seconds) * 1000) {
      fake_->clock += 15;
      glrec::Reset();
      const int state = jupiter_->state;
      Render(module);
      const bool now_seeking = jupiter_->flags & kEdictSeeking;
      if (jupiter_->state != state || (seeking && !now_seeking)) Record(Event::kArrived);
      if (now_seeking && !seeking) Record(Event::kSetOff);
      seeking = now_seeking;
      heights_ok_ = heights_ok_ && jupiter_->origin[1] == 7.0f && jupiter_->angles[0] == 0.0f;
      if (!seeking && !events_.empty()) {
        gesture_still_ = gesture_still_ && jupiter_->velocity[0] == 0.0f && jupiter_->velocity[2] == 0.0f &&
                         jupiter_->origin[0] == events_.back().origin[0] &&
                         jupiter_->origin[2] == events_.back().origin[2];
        gesture_frames_.push_back(jupiter_->frame);
      }
      const float yaw = g_jupiter.follow_yaw;
      jupiter_->on_view(jupiter_);
      if (g_jupiter.follow_yaw != yaw) turned_in_state_.push_back(jupiter_->state);
    }
    Quit(module);
  }

  void Record(Event::Kind kind) {
    Event ev{kind, g_level.world_time, {}, jupiter_->state, jupiter_->loop_frame, jupiter_->end_frame,
             jupiter_->timer_at ? jupiter_->timer_at - g_level.world_time : 0};
    for (int a = 0; a < 3; ++a) ev.origin[a] = jupiter_->origin[a];
    events_.push_back(ev);
  }

  Edict* jupiter_ = nullptr;
  std::vector<Event> events_;
  std::vector<int> turned_in_state_;
  std::vector<int> gesture_frames_;
  bool heights_ok_ = true;
  bool gesture_still_ = true;
};

TEST_F(JupiterShowTest, HeRunsTheCircuitAndGesturesAtEachStopForItsSeconds) {
  RunShow(10000, 75);
  ASSERT_GE(events_.size(), 6u);
  // 10.5 s after the world time sample he sets off for the back corner.
  EXPECT_EQ(events_[0].kind, Event::kSetOff);
  EXPECT_GT(events_[0].at, 10000u + 10500u);
  EXPECT_LE(events_[0].at, 10000u + 10550u);
  // The first arrival, at (-132, 7, 130), finds state 0: on to the chairs.
  const Event& first = events_[1];
  EXPECT_EQ(first.kind, Event::kArrived);
  EXPECT_NEAR(first.origin[0], -132.0, 6.0);
  EXPECT_NEAR(first.origin[2], 130.0, 6.0);
  EXPECT_EQ(first.state, 1);
  // Then set-off and arrival alternate round the circuit.
  const float stops[3][2] = {{-132, 130}, {-30, -55}, {-127.2f, 0}};
  for (std::size_t i = 1; i < events_.size(); ++i) {
    SCOPED_TRACE(i);
    const Event& ev = events_[i];
    EXPECT_EQ(ev.kind, i % 2 == 1 ? Event::kArrived : Event::kSetOff);
    if (ev.kind == Event::kSetOff) {
      EXPECT_EQ(ev.first, 40);
      EXPECT_EQ(ev.last, 45);
      // The gesture lasted its seconds, to the first tick past its timer.
      const Event& arrival = events_[i - 1];
      const std::uint32_t took = ev.at - arrival.at;
      EXPECT_GT(took, arrival.timer_ms);
      EXPECT_LE(took, arrival.timer_ms + 60);
      continue;
    }
    const int stop = static_cast<int>((i / 2) % 3);
    EXPECT_LE(std::hypot(ev.origin[0] - stops[stop][0], ev.origin[2] - stops[stop][1]), 6.0);
    EXPECT_EQ(ev.state, (stop + 1) % 3);
    // One of the three gestures, with its own duration.
    const bool known = (ev.first == 123 && ev.last == 134 && ev.timer_ms == 7000) ||
                       (ev.first == 95 && ev.last == 111 && ev.timer_ms == 7000) ||
                       (ev.first == 84 && ev.last == 94 && ev.timer_ms == 5000);
    EXPECT_TRUE(known) << ev.first << ".." << ev.last << " for " << ev.timer_ms;
  }
  EXPECT_TRUE(heights_ok_);
  // While he gestures he stands still; the gesture loops from its last frame
  // back to its first.
  EXPECT_TRUE(gesture_still_);
  bool looped = false;
  for (std::size_t i = 1; i < gesture_frames_.size(); ++i)
    looped = looped || (gesture_frames_[i] < gesture_frames_[i - 1] && gesture_frames_[i] != 40);
  EXPECT_TRUE(looped);
}

TEST_F(JupiterShowTest, OnlyTheLegThatCirclesTurnsTheFollowYaw) {
  RunShow(5000, 75);
  // The follow yaw turns only while state 2 is pending: from the arrival at
  // the chairs to the arrival at the left stage.
  ASSERT_FALSE(turned_in_state_.empty());
  for (int s : turned_in_state_) EXPECT_EQ(s, 2);
  EXPECT_NEAR(g_jupiter.follow_yaw, 180.0 + 0.8 * static_cast<double>(turned_in_state_.size()), 0.05);
}

class JupiterViewTest : public JupiterTest {
 protected:
  void SetUp() override {
    JupiterTest::SetUp();
    jupiter_ = Walker();
    jupiter_.origin[0] = -30.0f;
    jupiter_.origin[1] = 7.0f;
    jupiter_.origin[2] = -55.0f;
    jupiter_.angles[1] = 63.0f;  // his facing plays no part
  }
  // The camera's place relative to him.
  std::array<double, 3> Offset() const {
    return {g_level.view_origin[0] - jupiter_.origin[0], g_level.view_origin[1] - jupiter_.origin[1],
            g_level.view_origin[2] - jupiter_.origin[2]};
  }
  Edict jupiter_;
};

TEST_F(JupiterViewTest, TheFollowViewLooksDownAtHimFromTheFollowYaw) {
  glrec::Reset();
  JupiterFollowView(&jupiter_);
  // Yaw 180: 30.3 units on his +z side, 17.5 above.
  const auto off = Offset();
  EXPECT_NEAR(off[0], 0.0, 1e-3);
  EXPECT_NEAR(off[1], 17.5, 1e-3);
  EXPECT_NEAR(off[2], 35.0 * std::cos(30.0 * M_PI / 180.0), 1e-3);
  EXPECT_NEAR(g_level.view_angles[0], -30.0, 1e-3);
  // The whole view is loaded: he lies straight ahead, 35 away.
  const auto eye = glrec::Transform(glrec::Modelview(), jupiter_.origin[0], jupiter_.origin[1], jupiter_.origin[2]);
  EXPECT_NEAR(eye[0], 0.0, 1e-3);
  EXPECT_NEAR(eye[1], 0.0, 1e-3);
  EXPECT_NEAR(eye[2], -35.0, 1e-3);
  const std::vector<std::string> calls = {"glLoadIdentity", "glRotatef", "glRotatef", "glRotatef", "glTranslatef"};
  EXPECT_EQ(glrec::CallNames(), calls);
  // Never turned by the follow view.
  for (int i = 0; i < 50; ++i) JupiterFollowView(&jupiter_);
  EXPECT_EQ(g_jupiter.follow_yaw, 180.0f);
}

TEST_F(JupiterViewTest, TheCircleViewUsesTheYawBeforeItsStepAndTheFollowViewKeepsWhereItStopped) {
  JupiterFollowView(&jupiter_);
  const auto follow = Offset();
  JupiterCircleView(&jupiter_);
  const auto circled = Offset();
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(circled[a], follow[a], 1e-4);  // the yaw of before the step
  EXPECT_FLOAT_EQ(g_jupiter.follow_yaw, 180.8f);
  // A quarter turn in 112.5 calls: after 112 more the camera is nearly on his +x side.
  for (int i = 0; i < 112; ++i) JupiterCircleView(&jupiter_);
  const auto quarter = Offset();
  EXPECT_NEAR(std::atan2(quarter[0], quarter[2]) * 180.0 / M_PI, 0.8 * 112, 0.05);
  EXPECT_NEAR(std::hypot(quarter[0], quarter[2]), 35.0 * std::cos(30.0 * M_PI / 180.0), 1e-3);
  // The yaw is never wrapped; the follow view takes it from there.
  for (int i = 0; i < 400; ++i) JupiterCircleView(&jupiter_);
  const float stopped = g_jupiter.follow_yaw;
  EXPECT_GT(stopped, 360.0f);
  JupiterFollowView(&jupiter_);
  const auto after = Offset();
  const float angles[3] = {30.0f, stopped, 0.0f};
  float forward[3];
  DirectionsFromAngles(angles, forward, nullptr, nullptr);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(after[a], 35.0 * forward[a], 1e-3);
  EXPECT_EQ(g_jupiter.follow_yaw, stopped);
}

}  // namespace
