// SlingShot: its spawn, the dances and the act picked by the timer, the
// launch and its check, the flight set-up, each bounce side, arrival before
// the walls and the arrival radius, the roll, the loops, the turns, the
// touchdown frames, the three cameras and the orbit's two bounds,
// and many acts in a row on a fast fake clock with random sound.
#include "dancers/slingshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "asset_files.h"
#include "assets/md2.h"
#include "entities/md2_draw.h"
#include "assets/skin.h"
#include "cast_test.h"
#include "entities/edict.h"
#include "entities/md2_family.h"
#include "entities/motion.h"
#include "entities/random.h"
#include "entities/vecmath.h"
#include "fake_platform.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "glrec.h"
#include "saved_globals.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/level.h"
#include "shell/plugin.h"
#include "world_art.h"

namespace {

constexpr float kSpawn[3] = {-142.0f, 19.0f, -140.0f};

class SlingShotTest : public support::CastTest {
 protected:
  void SetUp() override {
    CastTest::SetUp();
    g_slingshot = kSlingShotAtLoad;
  }
  void TearDown() override {
    CastTest::TearDown();
    g_slingshot = kSlingShotAtLoad;
  }

  // An edict holding only what the operations read.
  static Edict Flyer(float x, float y, float z) {
    Edict e = BlankEdict();
    e.origin[0] = x;
    e.origin[1] = y;
    e.origin[2] = z;
    e.on_timer = SlingShotAct;
    return e;
  }

  // Seeds the generator so that its next draw, modulo m, is r.
  static void SeedForNext(int m, int r) {
    for (std::uint32_t seed = 1;; ++seed) {
      SeedRandom(seed);
      if (Random() % m == r) {
        SeedRandom(seed);
        return;
      }
    }
  }

  // A glide far from its corner, heading along the velocity.
  static void Gliding(Edict& e, float vx, float vz, int sign_x, int sign_z) {
    SlingShotKind& k = g_slingshot;
    k.current_sequence = 2;
    k.flight_mode = kFlightGlide;
    k.far_corner[0] = 0.0f;
    k.far_corner[1] = 1000.0f;
    k.far_corner[2] = 0.0f;
    k.travel_sign[0] = sign_x;
    k.travel_sign[1] = sign_z;
    e.velocity[0] = vx;
    e.velocity[2] = vz;
  }

};

TEST_F(SlingShotTest, SpawnsInItsCornerFacingTheMiddleWithTheOrbitYawTheSame) {
  g_level.world_time = 20000;
  Edict* e = SpawnSlingShot();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(e->flags, 0x0Bu);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(e->origin[a], kSpawn[a]);
  const float to_middle[3] = {142.0f, -19.0f, 140.0f};
  EXPECT_EQ(e->angles[1], YawOfVector(to_middle));
  EXPECT_EQ(g_slingshot.orbit_yaw, e->angles[1]);
  EXPECT_EQ(e->frame, 84);
  EXPECT_EQ(e->next_frame, 84);
  EXPECT_EQ(e->end_frame, 89);
  EXPECT_EQ(e->loop_frame, -1);
  EXPECT_EQ(e->scale, 0.3f);
  EXPECT_EQ(e->timer_at, 25000u);
  EXPECT_EQ(e->on_draw, &DrawMD2Edict);
  EXPECT_EQ(e->on_frame, &SlingShotBeatStep);
  EXPECT_EQ(e->on_timer, &SlingShotNextSequence);
  EXPECT_EQ(e->on_view, &SlingShotView);
}

TEST_F(SlingShotTest, TheTimerPicksADanceOrTheActByTheDrawModuloFour) {
  struct Case {
    int r;
    unsigned sequence;
    std::uint32_t after;
    int first, last;
    bool act;
  };
  const Case cases[] = {{0, 0, 8500, 84, 94, false},
                        {1, 5, 15000, 72, 83, false},
                        {2, 6, 5000, 66, 71, false},
                        {3, 1, 1000, 208, 217, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    Edict e = Flyer(kSpawn[0], kSpawn[1], kSpawn[2]);
    e.on_timer = SlingShotNextSequence;
    e.frame = 50;
    e.loop_frame = 7;
    g_level.world_time = 3000;
    SeedForNext(4, c.r);
    SlingShotNextSequence(&e);
    EXPECT_EQ(g_slingshot.current_sequence, c.sequence);
    EXPECT_EQ(e.timer_at, 3000 + c.after);
    EXPECT_EQ(e.next_frame, c.first);
    EXPECT_EQ(e.end_frame, c.last);
    EXPECT_EQ(e.loop_frame, -1);
    EXPECT_EQ(e.frame, 50);  // the sequence starts at the next key-frame step
    EXPECT_EQ(e.on_frame, c.act ? &SlingShotLaunch : &SlingShotBeatStep);
    EXPECT_EQ(e.on_timer, c.act ? &SlingShotAct : &SlingShotNextSequence);
  }
}

TEST_F(SlingShotTest, ItDancesOnTheBeatWithItsOwnState) {
  Edict e = Flyer(kSpawn[0], kSpawn[1], kSpawn[2]);
  g_slingshot.current_sequence = 5;  // 72, 77, 83
  g_level.beat_level = 0.8f;
  SlingShotBeatStep(&e, nullptr);
  EXPECT_EQ(e.frame, 72);
  EXPECT_EQ(e.end_frame, 77);
  EXPECT_EQ(g_slingshot.beat_state, -1);
  SlingShotBeatStep(&e, nullptr);
  EXPECT_EQ(e.end_frame, 83);
  EXPECT_EQ(e.loop_frame, 72);
  g_level.beat_level = 0.2f;
  SlingShotBeatStep(&e, nullptr);
  EXPECT_EQ(e.loop_frame, -1);
  EXPECT_EQ(g_slingshot.beat_state, 1);
}

TEST_F(SlingShotTest, ItShootsUpOnceTheLaunchFramesHavePlayedAndIsCheckedAt19) {
  Edict e = Flyer(kSpawn[0], 19.0f, kSpawn[2]);
  g_slingshot.current_sequence = 1;
  e.frame = 216;
  SlingShotLaunch(&e, nullptr);
  EXPECT_EQ(e.velocity[1], 0.0f);
  e.frame = 217;
  SlingShotLaunch(&e, nullptr);
  EXPECT_EQ(e.velocity[1], 0.5f);

  // Still standing at 19: check again in 5 s.
  g_level.world_time = 7000;
  e.on_frame = nullptr;
  SlingShotAct(&e);
  EXPECT_EQ(g_slingshot.current_sequence, 1u);
  EXPECT_EQ(e.on_frame, &SlingShotLaunch);
  EXPECT_EQ(e.timer_at, 12000u);
  // Above it: the flight is set up at once.
  e.origin[1] = 19.5f;
  SlingShotAct(&e);
  EXPECT_EQ(g_slingshot.current_sequence, 2u);
  EXPECT_EQ(e.on_frame, &SlingShotFlight);
  EXPECT_EQ(e.timer_at, 0u);
  EXPECT_EQ(e.frame, 218);
}

TEST_F(SlingShotTest, TheFlightHeadsForTheMirrorOfItsCorner) {
  struct Case {
    float x, z;
    int sign_x, sign_z;
    int r;  // draw modulo 10
    unsigned mode;
  };
  const Case cases[] = {{-142.0f, -140.0f, 1, 1, 7, kFlightGlide | kFlightLoop},
                        {142.0f, 140.0f, -1, -1, 2, kFlightGlide | kFlightRoll},
                        {142.0f, -140.0f, -1, 1, 5, kFlightGlide},
                        {0.0f, 3.0f, -1, -1, 9, kFlightGlide | kFlightLoop},
                        {-1.0f, 0.0f, 1, -1, 0, kFlightGlide | kFlightRoll}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Edict e = Flyer(c.x, 30.0f, c.z);
    e.velocity[1] = 0.5f;
    e.next_frame = e.end_frame = 217;
    e.loop_frame = -1;
    g_slingshot.current_sequence = 2;
    SeedForNext(10, c.r);
    SlingShotAct(&e);
    const SlingShotKind& k = g_slingshot;
    EXPECT_EQ(k.flight_mode, c.mode);
    EXPECT_EQ(k.travel_sign[0], c.sign_x);
    EXPECT_EQ(k.travel_sign[1], c.sign_z);
    EXPECT_EQ(k.far_corner[0], -c.x);
    EXPECT_EQ(k.far_corner[1], 30.0f);
    EXPECT_EQ(k.far_corner[2], -c.z);
    EXPECT_EQ(e.velocity[0], 2.0f * c.sign_x);
    EXPECT_EQ(e.velocity[1], 0.0f);
    EXPECT_EQ(e.velocity[2], 2.0f * c.sign_z);
    EXPECT_EQ(e.frame, 218);
    EXPECT_EQ(e.next_frame, 217);
    EXPECT_EQ(e.end_frame, 217);
  }
}

TEST_F(SlingShotTest, EachSideOfTheSquareTurnsItBackWithItsTurnSign) {
  struct Case {
    const char* side;
    float x, z;
    float vx, vz;
    int sign_x, sign_z;          // before
    int new_sign_x, new_sign_z;  // after
    int turn_sign;
    float yaw_adjust;
  };
  const Case cases[] = {
      {"x > 140, z rising", 141.0f, 0.0f, 2.0f, 2.0f, 1, 1, -1, 1, -1, 0.0f},
      {"x > 140, z falling", 141.0f, 0.0f, 2.0f, -2.0f, 1, -1, -1, -1, 1, -360.0f},
      {"x < -140, z rising", -141.0f, 0.0f, -2.0f, 2.0f, -1, 1, 1, 1, 1, 0.0f},
      {"x < -140, z falling", -141.0f, 0.0f, -2.0f, -2.0f, -1, -1, 1, -1, -1, 360.0f},
      {"z > 140", 0.0f, 141.0f, 2.0f, 2.0f, 1, 1, 1, -1, 1, 0.0f},
      {"z < -140", 0.0f, -141.0f, -2.0f, -2.0f, -1, -1, -1, 1, 1, 0.0f},
      {"x beyond both: x wins", 141.0f, 141.0f, 2.0f, 2.0f, 1, 1, -1, 1, -1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    Edict e = Flyer(c.x, 30.0f, c.z);
    Gliding(e, c.vx, c.vz, c.sign_x, c.sign_z);
    e.angles[1] = 100.0f;
    e.angles[2] = 40.0f;
    e.spin[2] = 5.0f;
    SlingShotFlight(&e, nullptr);
    const SlingShotKind& k = g_slingshot;
    EXPECT_EQ(k.travel_sign[0], c.new_sign_x);
    EXPECT_EQ(k.travel_sign[1], c.new_sign_z);
    const float flipped[3] = {c.new_sign_x != c.sign_x ? -c.vx : c.vx, 0.0f,
                              c.new_sign_z != c.sign_z ? -c.vz : c.vz};
    EXPECT_EQ(k.saved_velocity[0], flipped[0]);
    EXPECT_EQ(k.saved_velocity[1], flipped[2]);
    EXPECT_EQ(k.target_yaw, YawOfVector(flipped));
    EXPECT_EQ(k.turn_sign, c.turn_sign);
    EXPECT_EQ(e.spin[2], 0.0f);
    EXPECT_EQ(e.angles[2], 0.0f);
    EXPECT_EQ(k.saved_flight_mode, static_cast<unsigned>(kFlightGlide));
    // It stops to turn, unless its yaw (after the adjustment) already lies
    // past the target in the turn's direction: then the turn ends at once.
    const float yaw = 100.0f + c.yaw_adjust;
    const bool passed = c.turn_sign < 0 ? yaw < k.target_yaw : yaw > k.target_yaw;
    if (passed) {
      EXPECT_EQ(e.angles[1], k.target_yaw);
      EXPECT_EQ(e.spin[1], 0.0f);
      EXPECT_EQ(e.velocity[0], flipped[0]);
      EXPECT_EQ(e.velocity[2], flipped[2]);
      EXPECT_EQ(k.flight_mode, static_cast<unsigned>(kFlightGlide));
    } else {
      EXPECT_EQ(e.angles[1], yaw);
      EXPECT_EQ(e.spin[1], 2.5f * c.turn_sign);
      EXPECT_EQ(e.velocity[0], 0.0f);
      EXPECT_EQ(e.velocity[2], 0.0f);
      EXPECT_EQ(k.flight_mode, static_cast<unsigned>(kFlightTurn));
    }
  }
}

TEST_F(SlingShotTest, ArrivalIsTestedBeforeTheWalls) {
  // Beyond x = 140, but within 7 units of the far corner: it has arrived.
  Edict e = Flyer(143.0f, 30.0f, 136.0f);
  Gliding(e, 2.0f, 2.0f, 1, 1);
  SlingShotKind& k = g_slingshot;
  k.far_corner[0] = 142.0f;
  k.far_corner[1] = 30.0f;
  k.far_corner[2] = 140.0f;
  e.angles[1] = 225.0f;
  SlingShotFlight(&e, nullptr);
  EXPECT_EQ(e.origin[0], 142.0f);
  EXPECT_EQ(e.origin[2], 140.0f);
  EXPECT_EQ(k.travel_sign[0], 1);  // no bounce
  const float to_middle[3] = {-142.0f, -30.0f, -140.0f};
  EXPECT_EQ(k.target_yaw, YawOfVector(to_middle));
  EXPECT_EQ(k.turn_sign, -1);
  EXPECT_EQ(e.spin[1], -2.5f);
  EXPECT_EQ(k.flight_mode, static_cast<unsigned>(kFlightTurn));
  EXPECT_EQ(k.saved_flight_mode, 0u);
  EXPECT_EQ(k.saved_velocity[0], 0.0f);
  EXPECT_EQ(k.saved_velocity[1], 0.0f);
  EXPECT_EQ(e.velocity[0], 0.0f);
  EXPECT_EQ(e.velocity[2], 0.0f);
}

// Arrival is within 7 units: a squared distance of 48 arrives, 49 glides on.
TEST_F(SlingShotTest, ItArrivesBelowASquaredDistanceOf49FromTheFarCorner) {
  struct Case {
    float dx, dy, dz;
    bool arrives;
  };
  const Case cases[] = {{4.0f, 4.0f, 4.0f, true}, {7.0f, 0.0f, 0.0f, false}, {0.0f, 0.0f, -6.9f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " " << c.dz);
    const float corner[3] = {10.0f, 30.0f, 12.0f};
    Edict e = Flyer(corner[0] - c.dx, corner[1] - c.dy, corner[2] - c.dz);
    Gliding(e, 2.0f, 2.0f, 1, 1);
    SlingShotKind& k = g_slingshot;
    for (int a = 0; a < 3; ++a) k.far_corner[a] = corner[a];
    e.angles[1] = 180.0f;  // short of the middle's yaw: the final turn lasts
    SlingShotFlight(&e, nullptr);
    if (c.arrives) {
      for (int a = 0; a < 3; ++a) EXPECT_EQ(e.origin[a], corner[a]);
      EXPECT_EQ(k.flight_mode, static_cast<unsigned>(kFlightTurn));
      EXPECT_EQ(k.saved_velocity[0], 0.0f);
      EXPECT_EQ(k.saved_velocity[1], 0.0f);
    } else {
      EXPECT_EQ(e.origin[0], corner[0] - c.dx);
      EXPECT_EQ(k.flight_mode, static_cast<unsigned>(kFlightGlide));
      EXPECT_EQ(e.velocity[0], 2.0f);
    }
  }
}

// The roll spins it 5 degrees a call about its length, whatever else the
// flight is doing; without it the spin stays.
TEST_F(SlingShotTest, TheRollSpinsFiveDegreesACall) {
  struct Case {
    unsigned mode;
    float spin_z;
  };
  const Case cases[] = {{kFlightGlide | kFlightRoll, 5.0f}, {kFlightRoll | kFlightLoop, 5.0f}, {kFlightGlide, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Edict e = Flyer(40.0f, 30.0f, 20.0f);  // far from the corner, the walls and the axis
    Gliding(e, 2.0f, 2.0f, 1, 1);
    g_slingshot.flight_mode = c.mode;
    e.angles[0] = 30.0f;  // looping, when the mode loops
    SlingShotFlight(&e, nullptr);
    EXPECT_EQ(e.spin[2], c.spin_z);
    for (int i = 0; i < 4; ++i) {
      e.angles[2] += e.spin[2];  // the motion pass
      SlingShotFlight(&e, nullptr);
    }
    EXPECT_EQ(e.angles[2], 4 * c.spin_z);
  }
}

TEST_F(SlingShotTest, TheFinalTurnEndsTheFlightAndStartsTheDescent) {
  Edict e = Flyer(142.0f, 30.0f, 140.0f);
  SlingShotKind& k = g_slingshot;
  k.current_sequence = 2;
  k.flight_mode = kFlightTurn;
  k.saved_flight_mode = 0;
  k.turn_sign = -1;
  k.target_yaw = 45.0f;
  e.angles[1] = 46.0f;
  e.angles[0] = 3.0f;
  e.spin[1] = -2.5f;
  SlingShotFlight(&e, nullptr);
  EXPECT_EQ(k.flight_mode, static_cast<unsigned>(kFlightTurn));  // 46 has not passed 45
  e.angles[1] = 44.0f;
  SlingShotFlight(&e, nullptr);
  EXPECT_EQ(e.angles[1], 45.0f);
  EXPECT_EQ(k.orbit_yaw, 45.0f);
  EXPECT_EQ(k.current_sequence, 3u);
  EXPECT_EQ(e.on_frame, &SlingShotLand);
  EXPECT_EQ(e.velocity[1], -0.5f);
  EXPECT_EQ(e.angles[0], 0.0f);
  for (float s : e.spin) EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(e.frame, 218);
  EXPECT_EQ(e.end_frame, 218);
}

TEST_F(SlingShotTest, ItLoopsOnlyNearTheAxisAndStopsAt720Degrees) {
  SlingShotKind& k = g_slingshot;
  // 18 units squared from the axis: no loop.
  Edict miss = Flyer(3.0f, 30.0f, 3.0f);
  Gliding(miss, 2.0f, 2.0f, 1, 1);
  k.flight_mode |= kFlightLoop;
  SlingShotFlight(&miss, nullptr);
  EXPECT_EQ(miss.spin[0], 0.0f);
  EXPECT_EQ(k.flight_mode, kFlightGlide | kFlightLoop);

  // 13: the loop starts; no steering while it lasts.
  Edict e = Flyer(3.0f, 30.0f, 2.0f);
  Gliding(e, 2.0f, 2.0f, 1, 1);
  k.flight_mode |= kFlightLoop;
  SlingShotFlight(&e, nullptr);
  EXPECT_EQ(e.spin[0], 3.0f);
  EXPECT_EQ(k.flight_mode, static_cast<unsigned>(kFlightLoop));
  EXPECT_EQ(k.saved_velocity[0], 2.0f);
  EXPECT_EQ(k.saved_velocity[1], 2.0f);

  e.angles[0] = 90.0f;  // straight up
  SlingShotFlight(&e, nullptr);
  EXPECT_NEAR(e.velocity[0], 0.0f, 1e-5);
  EXPECT_NEAR(e.velocity[1], 3.0f, 1e-5);
  EXPECT_NEAR(e.velocity[2], 0.0f, 1e-5);
  e.angles[0] = 180.0f;  // over the top, backwards along the diagonal
  SlingShotFlight(&e, nullptr);
  EXPECT_NEAR(e.velocity[0], -3.0f, 1e-5);
  EXPECT_NEAR(e.velocity[2], -3.0f, 1e-5);

  e.angles[0] = 717.0f;
  SlingShotFlight(&e, nullptr);
  EXPECT_EQ(k.flight_mode, static_cast<unsigned>(kFlightLoop));
  e.angles[0] = 720.0f;
  SlingShotFlight(&e, nullptr);
  EXPECT_EQ(e.angles[0], 0.0f);
  EXPECT_EQ(e.spin[0], 0.0f);
  EXPECT_EQ(e.velocity[0], 2.0f);
  EXPECT_EQ(e.velocity[1], 0.0f);
  EXPECT_EQ(e.velocity[2], 2.0f);
  EXPECT_EQ(k.flight_mode, static_cast<unsigned>(kFlightGlide));
}

// A flight set up while it still stands beyond the square (a unit test calls
// the flight before any motion pass; the show moves it first): the first call
// bounces it inwards, and it stays inside, crosses the hall and lands in the
// opposite corner. From its spawn corner the yaw already lies past the new
// heading, so that turn ends in the same call; from the opposite corner the
// 360 taken off before the turn makes it a real one, a full circle less 0.4
// degrees at 2.5 a call. Beyond a z side (x on the square's edge) the same
// holds. Negating the component instead of setting it inwards, on any side,
// sends it back out after the turn, and it zig-zags along the side for good.
TEST_F(SlingShotTest, AFlightFromBeyondTheSquareBouncesInwardsOnceThenCrossesAndLands) {
  struct Case {
    float x, z;
    int first_turn_calls;
  };
  // Beyond an x side (the spawn corner and its mirror), then beyond a z side.
  const Case cases[] = {{kSpawn[0], kSpawn[2], 0}, {-kSpawn[0], -kSpawn[2], 144}, {-140.0f, -142.0f, 0},
                        {140.0f, 142.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from (" << c.x << ", " << c.z << ")");
    ResetEdictLists();
    g_slingshot = kSlingShotAtLoad;
    Edict* e = SpawnSlingShot();
    ASSERT_NE(e, nullptr);
    e->origin[0] = c.x;
    e->origin[1] = 30.0f;
    e->origin[2] = c.z;
    const float to_middle[3] = {-c.x, -30.0f, -c.z};
    e->angles[1] = YawOfVector(to_middle);
    g_slingshot.current_sequence = 2;
    SeedForNext(10, 5);  // a plain glide
    e->on_timer = SlingShotAct;  // as the timer's pick of the act leaves it
    SlingShotAct(e);
    const SlingShotKind& k = g_slingshot;
    const float inwards[2] = {c.x < 0.0f ? 2.0f : -2.0f, c.z < 0.0f ? 2.0f : -2.0f};

    int calls = 0, bounces = 0, first_turn_calls = 0;
    float widest = 0.0f;
    while (e->on_frame && calls < 5000) {
      const bool beyond = std::fabs(e->origin[0]) > 140.0f || std::fabs(e->origin[2]) > 140.0f;
      if (beyond && (k.flight_mode & kFlightGlide)) ++bounces;
      e->on_frame(e, nullptr);
      if (calls == 0) {
        // Heading inwards along both axes, now or after the turn.
        const bool turning = k.flight_mode == kFlightTurn;
        EXPECT_EQ(turning ? k.saved_velocity[0] : e->velocity[0], inwards[0]);
        EXPECT_EQ(turning ? k.saved_velocity[1] : e->velocity[2], inwards[1]);
      }
      if (bounces == 1 && k.flight_mode == kFlightTurn && first_turn_calls == calls) ++first_turn_calls;
      MotionPass();
      widest = std::max({widest, std::fabs(e->origin[0]), std::fabs(e->origin[2])});
      ++calls;
    }
    EXPECT_EQ(bounces, 1);
    EXPECT_EQ(first_turn_calls, c.first_turn_calls);
    EXPECT_LE(widest, 142.0f);  // never further out than where it started
    ASSERT_EQ(e->on_frame, nullptr) << "still flying after " << calls << " calls";
    EXPECT_EQ(k.current_sequence, 5u);
    EXPECT_EQ(e->origin[0], -c.x);
    EXPECT_EQ(e->origin[1], 19.0f);
    EXPECT_EQ(e->origin[2], -c.z);
  }
}

// Runs on_frame and the drawing's frame advance for one Render call; returns
// the key frame stepped to, or -1.
int Step(Edict* e, float& phase) {
  if (e->on_frame) e->on_frame(e, nullptr);
  phase += 0.5f;
  g_level.animation_phase = phase;
  DrawCMD2(e);
  const bool advanced = phase >= 1.0f;
  if (advanced) phase = 0.0f;
  return advanced ? e->frame : -1;
}

TEST_F(SlingShotTest, AtTouchdownItStepsBackTo217AndPlays218To228) {
  Edict* e = SpawnSlingShot();
  ASSERT_NE(e, nullptr);
  e->origin[1] = 20.0f;
  g_slingshot.current_sequence = 3;
  SlingShotAct(e);
  ASSERT_EQ(e->on_frame, &SlingShotLand);
  g_level.world_time = 40000;
  float phase = 0.0f;
  std::vector<int> frames;
  for (int i = 0; i < 40; ++i) {
    e->origin[1] += e->velocity[1];  // the motion pass
    glrec::Reset();
    const int f = Step(e, phase);
    if (f >= 0) frames.push_back(f);
    if (i == 0) {
      EXPECT_EQ(e->on_frame, &SlingShotLand);  // 19.5: still sinking
    }
  }
  EXPECT_EQ(e->origin[1], 19.0f);
  EXPECT_EQ(e->velocity[1], 0.0f);
  EXPECT_EQ(e->on_frame, nullptr);
  EXPECT_EQ(e->on_timer, &SlingShotNextSequence);
  EXPECT_EQ(g_slingshot.current_sequence, 5u);
  EXPECT_EQ(e->timer_at, 41000u);
  // Down at the second call, before its first key-frame step: 217, then
  // 218 .. 228, held.
  std::vector<int> expected = {217};
  for (int f = 218; f <= 228; ++f) expected.push_back(f);
  while (expected.size() < frames.size()) expected.push_back(228);
  EXPECT_EQ(frames, expected);
}

TEST_F(SlingShotTest, TheViewRidesWatchesOrOrbits) {
  Edict e = Flyer(50.0f, 30.0f, -20.0f);
  e.angles[0] = 10.0f;
  e.angles[1] = 200.0f;
  e.angles[2] = 30.0f;
  SlingShotKind& k = g_slingshot;

  // Riding along.
  k.current_sequence = 2;
  k.flight_mode = kFlightGlide;
  k.orbit_yaw = 170.0f;
  SlingShotView(&e);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(g_level.view_origin[a], e.origin[a]);
    EXPECT_EQ(g_level.view_angles[a], e.angles[a]);
  }
  EXPECT_EQ(k.orbit_yaw, 170.0f);
  EXPECT_EQ(k.view_yaw_step, 0.5f);  // taken on the first call

  // Watching a roll from the middle of the hall.
  k.flight_mode = kFlightGlide | kFlightRoll;
  SlingShotView(&e);
  EXPECT_EQ(g_level.view_origin[0], 0.0f);
  EXPECT_EQ(g_level.view_origin[1], 5.0f);
  EXPECT_EQ(g_level.view_origin[2], 0.0f);
  const float to_self[3] = {50.0f, 25.0f, -20.0f};
  float expected[3];
  AnglesFromVector(to_self, expected);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(g_level.view_angles[a], expected[a]);
  // Its origin is straight ahead in eye space.
  const auto eye = glrec::Transform(glrec::Modelview(), 50.0, 30.0, -20.0);
  EXPECT_NEAR(eye[0], 0.0, 1e-3);
  EXPECT_NEAR(eye[1], 0.0, 1e-3);

  // Orbiting 15 units out, sweeping 0.5 a call, turning back past 45.
  k.current_sequence = 0;
  SlingShotView(&e);
  const float d[3] = {e.origin[0] - g_level.view_origin[0], e.origin[1] - g_level.view_origin[1], e.origin[2] - g_level.view_origin[2]};
  EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 15.0f, 1e-4);
  EXPECT_EQ(g_level.view_origin[1], 30.0f);
  EXPECT_EQ(k.orbit_yaw, 170.5f);
  k.orbit_yaw = 245.5f;  // 45.5 beyond its facing
  SlingShotView(&e);
  EXPECT_EQ(k.view_yaw_step, -0.5f);
  EXPECT_EQ(k.orbit_yaw, 245.0f);
}

// A figure-sized box: file x and y from -8 to 8, z from -24 (the soles) to
// 32, in as many frames as Zumlin plays, texture corners on its skin.
assetfiles::MD2Data BoxFigure() {
  assetfiles::MD2Data m;
  m.vertex_count = 8;
  m.texcoords = {{0, 0}, {8, 0}, {0, 8}};
  const std::int16_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& q : faces) {
    m.triangles.push_back({q[0], q[1], q[2], 0, 1, 2});
    m.triangles.push_back({q[0], q[2], q[3], 0, 1, 2});
  }
  assetfiles::MD2FrameData frame;
  frame.scale[0] = frame.scale[1] = 16.0f;
  frame.scale[2] = 56.0f;
  frame.translate[0] = frame.translate[1] = -8.0f;
  frame.translate[2] = -24.0f;
  for (int corner = 0; corner < 8; ++corner)
    frame.verts.push_back({static_cast<std::uint8_t>(corner & 1), static_cast<std::uint8_t>((corner >> 1) & 1),
                           static_cast<std::uint8_t>((corner >> 2) & 1), 0});
  m.frames.assign(30, frame);
  return m;
}

// The roll watched from (0, 5, 0) while Zumlin rests at the middle corner
// of his triangle, (0, 7, 0): the camera stands inside him. He is left out
// of the picture, which shows SlingShot and the rest of the cast; so he is
// a few units in front of the camera, where the near plane (4 units) would
// slice him, and so with his soles just above the camera's line of sight.
// Higher, the plane cuts his soles only above the top of the view (the view
// looks 22 degrees up, its top 27 degrees above that), and he is drawn.
TEST_F(SlingShotTest, TheRollWatchedFromTheMiddleLeavesOutZumlinStandingThere) {
  const assetfiles::TempRoot root;
  world_art::WriteWorldArt(root);
  root.Write("zumlin.md2", assetfiles::EncodeMD2(BoxFigure()));
  fake_->clock = 1000;
  SetupWorld();
  Edict* sling = g_level.kept.slingshot;
  Edict* zumlin = g_level.kept.zumlin;
  ASSERT_TRUE(sling && zumlin && g_level.kept.bobafett);
  SlingShotKind& k = g_slingshot;
  k.current_sequence = 2;
  k.flight_mode = kFlightGlide | kFlightRoll;
  const float flying[3] = {60.0f, 40.0f, 60.0f};
  for (int a = 0; a < 3; ++a) sling->origin[a] = flying[a];
  // Nothing moves or changes its act during the frames.
  for (Edict* e : {sling, zumlin}) e->on_frame = nullptr, e->on_timer = nullptr, e->flags &= ~kEdictBallistic;
  zumlin->flags |= kEdictVisible;
  zumlin->on_draw = DrawMD2EdictWithShadow;  // risen and walking, as from his first landing
  zumlin->origin[0] = zumlin->origin[2] = 0.0f;
  g_level.camera_edict = sling;
  g_level.next_stanza_time = 0;
  VisModule module;
  std::memset(&module, 0, sizeof module);

  // Triangle corners drawn with each figure's skin; its shadow (black, alpha 0.3) aside.
  auto corners_of = [](const Edict* e) {
    int n = 0;
    for (const glrec::Vertex& v : glrec::Vertices())
      n += v.primitive == GL_TRIANGLES && v.texture == static_cast<int>(e->texture) && v.color[3] != 0.3f;
    return n;
  };
  const struct {
    const char* name;
    float zumlin_at[3];
    bool zumlin_drawn;
  } cases[] = {
      {"resting at the corner, his box around the camera", {0.0f, 7.0f, 0.0f}, false},
      {"his front face 3 units from the camera", {0.0f, 7.0f, 3.0f + 8.0f * 0.3f}, false},
      {"his soles 1.5 above the camera, cut in view", {0.0f, 6.5f + 24.0f * 0.3f, 0.0f}, false},
      {"his soles 3.9 above the camera, cut above the view", {0.0f, 8.9f + 24.0f * 0.3f, 0.0f}, true},
      {"his soles 4.1 above the camera", {0.0f, 9.1f + 24.0f * 0.3f, 0.0f}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int a = 0; a < 3; ++a) zumlin->origin[a] = c.zumlin_at[a];
    zumlin->angles[1] = 0.0f;
    glrec::Reset();
    glMatrixMode(GL_PROJECTION);
    glFrustum(-8.0 / 3, 8.0 / 3, -2.0, 2.0, 4.0, 4096.0);
    glMatrixMode(GL_MODELVIEW);
    ComposeFrame(&module);
    EXPECT_EQ(g_level.view_origin[1], 5.0f) << "the roll is watched from the middle";
    EXPECT_EQ(corners_of(zumlin), c.zumlin_drawn ? 36 : 0);
    EXPECT_GT(corners_of(sling), 0);
    EXPECT_GT(corners_of(g_level.kept.bobafett), 0);
  }
}

// The orbit turns back past 45 degrees either side of its facing, and not
// at 45 itself; so a stanza's sweep stays within the two bounds.
TEST_F(SlingShotTest, TheOrbitTurnsBackAtBothBounds) {
  struct Case {
    float d;  // orbit yaw less the facing
    float step, step_after;
  };
  const Case cases[] = {{45.5f, 0.5f, -0.5f}, {-45.5f, -0.5f, 0.5f}, {45.0f, 0.5f, 0.5f}, {-45.0f, -0.5f, -0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    Edict e = Flyer(50.0f, 19.0f, -20.0f);
    e.angles[1] = 200.0f;
    SlingShotKind& k = g_slingshot;
    k.current_sequence = 0;
    k.view_started = true;
    k.view_yaw_step = c.step;
    k.orbit_yaw = 200.0f + c.d;
    SlingShotView(&e);
    EXPECT_EQ(k.view_yaw_step, c.step_after);
    EXPECT_EQ(k.orbit_yaw, 200.0f + c.d + c.step_after);
  }

  // 20 s at 100 calls a second: to and fro, never further than a step past.
  Edict e = Flyer(50.0f, 19.0f, -20.0f);
  e.angles[1] = 200.0f;
  g_slingshot = kSlingShotAtLoad;
  g_slingshot.orbit_yaw = 200.0f;
  float low = 0.0f, high = 0.0f;
  for (int call = 0; call < 2000; ++call) {
    SlingShotView(&e);
    low = std::min(low, g_slingshot.orbit_yaw - 200.0f);
    high = std::max(high, g_slingshot.orbit_yaw - 200.0f);
  }
  EXPECT_GE(low, -46.0f);
  EXPECT_LE(high, 46.0f);
  EXPECT_LT(low, -45.0f);
  EXPECT_GT(high, 45.0f);
}

bool Finite(const Edict& e) {
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(e.origin[a]) || !std::isfinite(e.angles[a]) || !std::isfinite(e.velocity[a]) ||
        !std::isfinite(e.spin[a]))
      return false;
  return true;
}

// Many acts on a fast fake clock (Render calls 10 to 120 ms apart, so the
// launch check sometimes comes before the launch frames have played) with
// random sound: every act lands back at 19 in a corner, opposite the one it
// left, and SlingShot never leaves the square by more than a bounce's step.
TEST_F(SlingShotTest, ManyActsEachLandInACornerAndStayWithinTheHall) {
  VisModule* module = GetModule(0);
  fake_->clock = 10000;
  ASSERT_EQ(Init(module), 0);
  ASSERT_TRUE(fake_->boxes.empty());
  Edict* e = g_level.kept.slingshot;
  ASSERT_NE(e, nullptr);
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> gap(10, 120), sound(0, 255);

  int landings = 0, flight_calls = 0, longest_flight = 0;
  float corner_x = e->origin[0], corner_z = e->origin[2];
  float highest = 0.0f, widest = 0.0f, yaw_range = 0.0f;
  unsigned last = g_slingshot.current_sequence;
  for (int frame = 0; frame < 300000 && landings < 25; ++frame) {
    fake_->clock += static_cast<std::uint32_t>(gap(rng));
    for (int i = 0; i < 2; ++i) module->spectrum_data[0][i] = static_cast<unsigned char>(sound(rng));
    glrec::Reset();
    Render(module);
    ASSERT_TRUE(Finite(*e)) << "frame " << frame;
    ASSERT_GE(e->origin[1], 19.0f) << "frame " << frame;
    highest = std::max(highest, e->origin[1]);
    widest = std::max({widest, std::fabs(e->origin[0]), std::fabs(e->origin[2])});
    yaw_range = std::max(yaw_range, std::fabs(e->angles[1]));
    const unsigned now = g_slingshot.current_sequence;
    flight_calls = now == 2 ? flight_calls + 1 : 0;
    longest_flight = std::max(longest_flight, flight_calls);
    if (last == 3 && now == 5) {
      ++landings;
      EXPECT_EQ(e->origin[1], 19.0f);
      EXPECT_EQ(e->origin[0], -corner_x);
      EXPECT_EQ(e->origin[2], -corner_z);
      corner_x = e->origin[0];
      corner_z = e->origin[2];
    }
    last = now;
  }
  Quit(module);
  std::memset(module->spectrum_data, 0, sizeof module->spectrum_data);  // silence for the next test
  EXPECT_GE(landings, 25);
  EXPECT_LE(widest, 144.0f);
  EXPECT_LE(yaw_range, 720.0f);
  EXPECT_LT(longest_flight, 2000);
  EXPECT_GT(highest, 19.0f);
}

}  // namespace
