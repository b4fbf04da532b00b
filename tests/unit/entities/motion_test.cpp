// The timer pass and the motion pass: unsigned "passed" comparisons, expiry
// before movement, the ballistic step, steering with the arrival distance,
// and the counts re-read while operations allocate.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "entities/edict.h"
#include "entities/motion.h"
#include "entities/vecmath.h"
#include "shell/plugin.h"

namespace {

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEdictLists();
    g_level.world_time = 10000;
    fired.clear();
    arrivals = 0;
  }
  void TearDown() override { ResetEdictLists(); }

  static std::vector<Edict*> fired;
  static int arrivals;
  static void RecordTimer(Edict* e) { fired.push_back(e); }
  static void CountArrival(Edict*) { ++arrivals; }
};

std::vector<Edict*> MotionTest::fired;
int MotionTest::arrivals = 0;

TEST_F(MotionTest, TimerFiresOnlyOnceTheWorldTimeHasPassedIt) {
  Edict* e = AllocEdict();
  e->on_timer = RecordTimer;
  e->timer_at = g_level.world_time;
  TimerPass();
  EXPECT_TRUE(fired.empty());  // equal is not passed
  EXPECT_EQ(e->timer_at, g_level.world_time);

  g_level.world_time += 50;
  TimerPass();
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(e->timer_at, 0u);  // cleared; the timer fires once
  TimerPass();
  EXPECT_EQ(fired.size(), 1u);
}

// The world time wraps after 49.7 days: a timer or an end set just before
// the wrap has passed just after it, and one set past the wrap has not
// passed just before it.
TEST_F(MotionTest, TimersAndExpiryKeepTheirOrderAcrossTheClockWrap) {
  struct Case {
    std::uint32_t at, world;
    bool passed;
  };
  const Case cases[] = {
      {0xFFFFFFF0u, 10, true},           // set before the wrap, seen after it
      {10, 0xFFFFFFF0u, false},          // set across the wrap, seen before it
      {0xFFFFFFF0u, 0xFFFFFFF1u, true},
      {0xFFFFFFF0u, 0xFFFFFFF0u, false},  // equal is not passed
      {0x90000000u, 0x10000000u, false},  // half the clock apart: not yet
      {0x10000000u, 0x20000000u, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at << " at " << c.world);
    ResetEdictLists();
    fired.clear();
    Edict* timed = AllocEdict();
    timed->on_timer = RecordTimer;
    timed->timer_at = c.at;
    Edict* ending = AllocEdict();
    ending->free_at = c.at;
    g_level.world_time = c.world;
    TimerPass();
    MotionPass();
    EXPECT_EQ(fired.size(), c.passed ? 1u : 0u);
    EXPECT_EQ(ending->inuse, c.passed ? 0 : 1);
  }
}

TEST_F(MotionTest, TimerAtZeroFreeSlotsAndTheEffectListAreNotVisited) {
  Edict* none = AllocEdict();
  none->on_timer = RecordTimer;  // timer_at 0: no timer
  Edict* freed = AllocEdict();
  freed->on_timer = RecordTimer;
  freed->timer_at = 1;
  FreeEdict(freed);
  Edict* effect = AllocEffect();
  effect->on_timer = RecordTimer;
  effect->timer_at = 1;
  TimerPass();
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(effect->timer_at, 1u);
}

// Re-arms one second ahead each time it runs.
void Rearm(Edict* e) {
  e->state++;
  e->timer_at = g_level.world_time + 1000;
}

TEST_F(MotionTest, ATimerThatRearmsRunsAboutOnceASecond) {
  Edict* again = AllocEdict();
  again->on_timer = Rearm;
  again->timer_at = 1;
  Edict* once = AllocEdict();
  once->on_timer = [](Edict* e) { e->state++; };
  once->timer_at = 1;

  std::vector<std::uint32_t> fire_times;
  for (std::uint32_t t = 10000; t <= 13200; t += 50) {
    g_level.world_time = t;
    const int before = again->state;
    TimerPass();
    if (again->state != before) fire_times.push_back(t);
  }
  EXPECT_EQ(fire_times, (std::vector<std::uint32_t>{10000, 11050, 12100, 13150}));
  EXPECT_EQ(once->state, 1);
}

// Allocates an edict with a due timer: the same pass reaches it.
void SpawnDueTimer(Edict*) {
  Edict* n = AllocEdict();
  n->on_timer = [](Edict* e) { e->state = 42; };
  n->timer_at = 1;
}

TEST_F(MotionTest, TimerPassVisitsEdictsAllocatedAheadDuringThePass) {
  Edict* e = AllocEdict();
  e->on_timer = SpawnDueTimer;
  e->timer_at = 1;
  TimerPass();
  ASSERT_EQ(g_edicts.count, 2);
  EXPECT_EQ(g_edicts.slots[1].state, 42);
}

TEST_F(MotionTest, BallisticStepAppliesGravityThenVelocityAndSpin) {
  Edict* e = AllocEdict();
  e->flags = kEdictBallistic;
  e->gravity = -0.015f;
  e->spin[2] = 200.0f;
  float previous = e->origin[1];
  for (int step = 1; step <= 5; ++step) {
    MotionPass();
    EXPECT_NEAR(e->origin[1] - previous, 0.015 * step, 1e-6) << "step " << step;
    previous = e->origin[1];
  }
  EXPECT_EQ(e->angles[2], 1000.0f);  // angles are not wrapped

  Edict* thrown = AllocEdict();
  thrown->flags = kEdictBallistic;
  thrown->velocity[0] = 1.0f;
  thrown->velocity[1] = 2.0f;
  thrown->gravity = 0.5f;
  MotionPass();
  EXPECT_EQ(thrown->velocity[1], 1.5f);
  EXPECT_EQ(thrown->origin[0], 1.0f);
  EXPECT_EQ(thrown->origin[1], 1.5f);  // moved by the new y velocity

  Edict* still = AllocEdict();
  still->velocity[0] = 3.0f;  // not ballistic: never moves
  MotionPass();
  EXPECT_EQ(still->origin[0], 0.0f);
}

struct SeekCase {
  const char* name;
  std::uint32_t flags;
  bool arrives;
};

class SeekTest : public MotionTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SeekTest, HundredUnitsAtSpeedTwoArriveOnTheFortySeventhStep) {
  Edict* e = AllocEdict();
  e->flags = GetParam().flags;
  e->goal[2] = -100.0f;
  e->speed = 2.0f;
  e->on_arrive = CountArrival;
  SeekGoal(e);
  EXPECT_EQ(e->velocity[2], -2.0f);
  EXPECT_EQ(e->angles[1], 0.0f);

  int arrived_at = 0;
  for (int step = 1; step <= 200; ++step) {
    MotionPass();
    if (arrivals && !arrived_at) arrived_at = step;
  }
  if (GetParam().arrives) {
    EXPECT_EQ(arrived_at, 47);
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(e->origin[2], -94.0f);  // not moved onto the goal
    EXPECT_EQ(e->flags & kEdictSeeking, 0u);
    EXPECT_EQ(e->velocity[0], 0.0f);
    EXPECT_EQ(e->velocity[1], 0.0f);
    EXPECT_EQ(e->velocity[2], 0.0f);
  } else {
    EXPECT_EQ(arrivals, 0);
    EXPECT_EQ(e->origin[2], 0.0f);
    EXPECT_NE(e->flags & kEdictSeeking, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, SeekTest,
                         ::testing::Values(SeekCase{"Ballistic", kEdictBallistic | kEdictSpawned, true},
                                           SeekCase{"NotBallistic", kEdictSpawned, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MotionTest, SteeringFacesTheGoalEveryCall) {
  Edict* e = AllocEdict();
  e->flags = kEdictBallistic;
  e->origin[0] = 50.0f;
  e->goal[0] = 150.0f;
  e->goal[1] = 0.0f;
  e->speed = 1.5f;
  SeekGoal(e);
  EXPECT_EQ(e->velocity[0], 1.5f);
  EXPECT_EQ(e->angles[0], 0.0f);
  EXPECT_EQ(e->angles[1], 270.0f);
  EXPECT_EQ(e->angles[2], 0.0f);

  e->goal[0] = 50.0f;  // the goal moves behind it
  e->goal[2] = 100.0f;
  MotionPass();
  EXPECT_EQ(e->origin[0], 51.5f);
  const float len = std::sqrt(e->velocity[0] * e->velocity[0] + e->velocity[2] * e->velocity[2]);
  EXPECT_NEAR(len, 1.5f, 1e-5);
  EXPECT_LT(e->velocity[0], 0.0f);
  EXPECT_GT(e->velocity[2], 0.0f);
  // It faces where it goes.
  float forward[3];
  DirectionsFromAngles(e->angles, forward, nullptr, nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(forward[k] * 1.5f, e->velocity[k], 1e-4) << k;
}

TEST_F(MotionTest, SeekGoalWithinArrivalDistanceClearsTheBitAndCallsNothing) {
  Edict* e = AllocEdict();
  e->flags = kEdictBallistic;
  e->goal[0] = 6.0f;  // exactly the arrival distance
  e->speed = 2.0f;
  e->velocity[1] = 0.25f;
  e->angles[1] = 33.0f;
  e->on_arrive = CountArrival;
  SeekGoal(e);
  EXPECT_EQ(e->flags, static_cast<std::uint32_t>(kEdictBallistic));
  EXPECT_EQ(arrivals, 0);
  EXPECT_EQ(e->velocity[1], 0.25f);
  EXPECT_EQ(e->angles[1], 33.0f);
}

TEST_F(MotionTest, ExpiryComesBeforeMovementAndEqualIsNotPassed) {
  Edict* lives = AllocEdict();
  lives->flags = kEdictBallistic;
  lives->velocity[0] = 1.0f;
  lives->free_at = g_level.world_time;
  Edict* expires = AllocEdict();
  expires->flags = kEdictBallistic | kEdictSeeking;
  expires->velocity[0] = 1.0f;
  expires->goal[0] = 1.0f;
  expires->on_arrive = CountArrival;
  expires->free_at = g_level.world_time - 1;
  MotionPass();
  EXPECT_EQ(lives->inuse, 1);
  EXPECT_EQ(lives->origin[0], 1.0f);
  EXPECT_EQ(expires->inuse, 0);
  EXPECT_EQ(expires->origin[0], 0.0f);  // neither moved nor steered
  EXPECT_EQ(arrivals, 0);
  EXPECT_EQ(g_edicts.count, 2);
}

TEST_F(MotionTest, EffectsExpireAndMoveButAreNeverSteered) {
  Edict* puff = AllocEffect();
  puff->flags = kEdictBallistic | kEdictSeeking;
  puff->gravity = -0.5f;
  puff->goal[0] = 100.0f;
  puff->speed = 3.0f;
  puff->on_arrive = CountArrival;
  puff->free_at = g_level.world_time + 1000;
  MotionPass();
  EXPECT_EQ(puff->origin[1], 0.5f);
  EXPECT_EQ(puff->velocity[0], 0.0f);
  EXPECT_NE(puff->flags & kEdictSeeking, 0u);

  g_level.world_time += 1001;
  MotionPass();
  EXPECT_EQ(puff->inuse, 0);
  EXPECT_EQ(puff->origin[1], 0.5f);
  EXPECT_EQ(g_effects.count, 1);
}

// On arrival, spawns a moving edict further up the list.
void SpawnMover(Edict*) {
  Edict* n = AllocEdict();
  n->flags = kEdictBallistic;
  n->velocity[0] = 4.0f;
}

TEST_F(MotionTest, MotionPassVisitsEdictsAllocatedDuringIt) {
  Edict* e = AllocEdict();
  e->flags = kEdictBallistic | kEdictSeeking;  // at its goal already
  e->on_arrive = SpawnMover;
  MotionPass();
  ASSERT_EQ(g_edicts.count, 2);
  EXPECT_EQ(g_edicts.slots[1].origin[0], 4.0f);
}

}  // namespace
