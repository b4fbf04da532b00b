// The stanza director: its table row by row with the one frame of stanza 9,
// the global lighting bit, Zumlin's start and the articulated dancer's hide,
// kept edicts that are none; the frame running the camera edict's view in
// the frame of the change; and under the fake clock the first stanza on the
// first tick and the 115-second cycle over two cycles.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dancers/bobafett.h"
#include "dancers/snork.h"
#include "entities/edict.h"
#include "fake_platform.h"
#include "frame/beat.h"
#include "frame/compose.h"
#include "frame/director.h"
#include "frame/world.h"
#include "glrec.h"
#include "saved_globals.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"
#include "world_art.h"

namespace {

// Which edict's on_view ran, in order.
std::vector<Edict*> g_views;
void RecordView(Edict* self) {
  g_views.push_back(self);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -1000.0f);  // a view no free camera gives
}

int g_zumlin_starts = 0;
void StartZumlin(Edict* self) {
  ++g_zumlin_starts;
  self->timer_at = g_level.world_time + 50;
}

// A cast of stand-ins for every kept edict.
struct Cast {
  Edict jupiter, slingshot, lone_snork, bobafett, martian, ninja, zumlin, ginny, picture_frame, lift;

  Cast() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    for (Edict* e : All()) {
      e->inuse = 1;
      e->flags = kEdictSpawned | kEdictVisible;
      e->on_view = RecordView;
    }
    zumlin.on_timer = StartZumlin;
  }
  std::vector<Edict*> All() {
    return {&jupiter, &slingshot, &lone_snork, &bobafett, &martian, &ninja, &zumlin, &ginny, &picture_frame, &lift};
  }
  void Keep() {
    g_level.kept = {.jupiter = &jupiter,
              .slingshot = &slingshot,
              .lone_snork = &lone_snork,
              .bobafett = &bobafett,
              .martian = &martian,
              .ninja = &ninja,
              .zumlin = &zumlin,
              .ginny = &ginny,
              .picture_frame = &picture_frame,
              .lift = &lift};
  }
};

class DirectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    ResetEdictLists();
    g_views.clear();
    g_zumlin_starts = 0;
    cast_.Keep();
    g_level.stanza_counter = 0;
    g_level.camera_edict = &cast_.ninja;
    g_level.world_time = 100000;
    g_level.next_stanza_time = 99999;
    g_level.display_flags = kInitialDisplayFlags;
  }
  void TearDown() override { ResetEdictLists(); }

  support::SavedGlobals saved_;
  fake::State* fake_ = nullptr;
  Cast cast_;
};

TEST_F(DirectorTest, TheTableRowByRow) {
  struct Row {
    Edict* camera;
    std::uint32_t lasts;  // 0: the time stays
    int lighting;         // -1 off, 0 unchanged, +1 on
    int counter_after;
  };
  const Row rows[] = {
      {&cast_.picture_frame, 15000, 0, 1}, {&cast_.martian, 15000, 0, 2}, {&cast_.jupiter, 15000, -1, 3},
      {&cast_.slingshot, 20000, -1, 4},    {&cast_.lone_snork, 10000, -1, 5}, {&cast_.bobafett, 10000, -1, 6},
      {&cast_.zumlin, 15000, 0, 7},        {&cast_.ninja, 15000, 1, 8},   {&cast_.ninja, 0, -1, 0},
      {&cast_.picture_frame, 15000, 0, 1},
  };
  // Each row entered once with the lighting bit on and once with it off.
  for (bool lit : {false, true}) {
    SCOPED_TRACE(lit);
    g_level.stanza_counter = 0;
    int stanza = 0;
    for (const Row& r : rows) {
      ++stanza;
      SCOPED_TRACE(stanza);
      g_level.world_time += 777;
      const std::uint32_t before_time = g_level.next_stanza_time;
      const std::uint32_t others = kShowRoom | kShowHud | kShowHelp | kShowConsole;
      g_level.display_flags = others | (lit ? kGlobalLighting : 0u);
      AdvanceStanza();
      EXPECT_EQ(g_level.stanza_counter, r.counter_after);
      EXPECT_EQ(g_level.camera_edict, r.camera);
      EXPECT_EQ(g_level.next_stanza_time, r.lasts ? g_level.world_time + r.lasts : before_time);
      const bool lit_after = r.lighting > 0 || (r.lighting == 0 && lit);
      EXPECT_EQ(g_level.display_flags, others | (lit_after ? kGlobalLighting : 0u));
    }
  }
}

// The world time wraps after 49.7 days. A stanza that ends right on the wrap
// would store 0, which stops the director; one that ends past it stores a
// time below the world time, which must not count as passed. Either waits for
// its time and then moves on.
TEST_F(DirectorTest, ANextStanzaTimeAcrossTheClockWrapIsNeverZeroAndWaitsForItsTime) {
  struct Check {
    std::uint32_t world;
    bool due;
  };
  struct Case {
    const char* name;
    std::uint32_t world;  // when stanza 1 (15 s) starts
    std::uint32_t next;
    std::vector<Check> checks;
  };
  const Case cases[] = {
      {"ends on the wrap", 0u - 15000u, 1u, {{0u - 15000u, false}, {0xFFFFFFFFu, false}, {1, false}, {2, true}}},
      {"ends past the wrap", 0u - 5000u, 10000u,
       {{0u - 5000u, false}, {0u - 4950u, false}, {20, false}, {10000, false}, {10001, true}, {10050, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_level.stanza_counter = 0;
    g_level.world_time = c.world;
    AdvanceStanza();
    ASSERT_EQ(g_level.stanza_counter, 1);
    EXPECT_EQ(g_level.next_stanza_time, c.next);
    for (const Check& k : c.checks) {
      g_level.world_time = k.world;
      EXPECT_EQ(StanzaDue(), k.due) << k.world;
    }
    g_level.world_time = c.checks.back().world;
    AdvanceStanza();
    EXPECT_EQ(g_level.stanza_counter, 2);
    EXPECT_EQ(g_level.next_stanza_time, g_level.world_time + 15000u);
  }
}

TEST_F(DirectorTest, AnF7PressHoldsThroughStanzasOneAndTwo) {
  AdvanceStanza();  // 1
  HandleKeyDown(plat::kVkF7);
  ASSERT_TRUE(g_level.display_flags & kGlobalLighting);
  AdvanceStanza();  // 2
  EXPECT_TRUE(g_level.display_flags & kGlobalLighting);
  AdvanceStanza();  // 3
  EXPECT_FALSE(g_level.display_flags & kGlobalLighting);
  for (int i = 0; i < 3; ++i) AdvanceStanza();  // 4, 5, 6
  HandleKeyDown(plat::kVkF7);
  AdvanceStanza();  // 7
  EXPECT_TRUE(g_level.display_flags & kGlobalLighting);
}

TEST_F(DirectorTest, StanzaSevenStartsAnIdleZumlinAndHidesTheArticulatedDancer) {
  cast_.ginny.flags |= 0x40;
  g_level.stanza_counter = 6;
  AdvanceStanza();
  EXPECT_EQ(g_zumlin_starts, 1);
  EXPECT_EQ(cast_.zumlin.timer_at, g_level.world_time + 50);
  EXPECT_EQ(g_level.camera_edict, &cast_.zumlin);
  EXPECT_EQ(cast_.ginny.flags, kEdictSpawned | 0x40u);  // only the visible bit cleared

  // A later stanza 7 with a timer of Zumlin's armed: no start, the camera all the same.
  cast_.ginny.flags |= kEdictVisible;
  g_level.stanza_counter = 6;
  g_level.camera_edict = nullptr;
  AdvanceStanza();
  EXPECT_EQ(g_zumlin_starts, 1);
  EXPECT_EQ(g_level.camera_edict, &cast_.zumlin);
  EXPECT_FALSE(cast_.ginny.flags & kEdictVisible);

  // No other stanza touches either.
  cast_.zumlin.timer_at = 0;
  cast_.ginny.flags |= kEdictVisible;
  for (int i = 0; i < 9; ++i) {
    if (g_level.stanza_counter == 6) g_level.stanza_counter = 7;
    AdvanceStanza();
  }
  EXPECT_EQ(g_zumlin_starts, 1);
  EXPECT_TRUE(cast_.ginny.flags & kEdictVisible);
}

TEST_F(DirectorTest, AMemberWorldSetupDidNotGetLeavesTheCameraNone) {
  g_level.kept = KeptEdicts{};
  g_level.kept.lone_snork = &cast_.lone_snork;
  Edict no_timer = cast_.zumlin;
  no_timer.on_timer = nullptr;
  // Rows 1 to 9 with only the lone Snork: every other stanza has no camera
  // edict; Zumlin's start and the hide find nothing to call.
  const Edict* expected[] = {nullptr, nullptr, nullptr, nullptr, &cast_.lone_snork, nullptr, nullptr, nullptr, nullptr};
  for (int stanza = 1; stanza <= 9; ++stanza) {
    SCOPED_TRACE(stanza);
    AdvanceStanza();
    EXPECT_EQ(g_level.camera_edict, expected[stanza - 1]);
  }
  // A Zumlin without an on_timer is not called either.
  g_level.kept.zumlin = &no_timer;
  g_level.stanza_counter = 6;
  AdvanceStanza();
  EXPECT_EQ(g_level.camera_edict, &no_timer);
  EXPECT_EQ(g_zumlin_starts, 0);
}

// The frame: the director runs before the view, so the new camera edict
// sets the view of that same frame; without one, or without its on_view, the
// free camera serves.
class DirectorFrameTest : public DirectorTest {
 protected:
  void Frame() {
    glrec::Reset();
    ComposeFrame(&module_);
  }
  static bool FreeCameraView() {
    return glrec::CallsNamed("glTranslatef").size() > 0 &&
           glrec::CallsNamed("glTranslatef")[0].args == std::vector<double>{-1.0, -40.0, -3.0};
  }
  VisModule module_{};
};

TEST_F(DirectorFrameTest, TheNewCameraEdictSetsTheViewOfTheFrameOfTheChange) {
  g_level.display_flags = kClearColour;
  g_level.view_origin[0] = 1.0f;
  g_level.view_origin[1] = 40.0f;
  g_level.view_origin[2] = 3.0f;
  Frame();  // the time has passed: stanza 1
  EXPECT_EQ(g_level.stanza_counter, 1);
  ASSERT_EQ(g_views.size(), 1u);
  EXPECT_EQ(g_views[0], &cast_.picture_frame);
  EXPECT_FALSE(FreeCameraView());
  Frame();  // within the stanza
  EXPECT_EQ(g_level.stanza_counter, 1);
  EXPECT_EQ(g_views.size(), 2u);

  // Time 0 stops the director.
  g_level.next_stanza_time = 0;
  g_level.world_time += 1000000;
  Frame();
  EXPECT_EQ(g_level.stanza_counter, 1);

  // A time equal to the world time has not passed yet.
  g_level.next_stanza_time = g_level.world_time;
  Frame();
  EXPECT_EQ(g_level.stanza_counter, 1);
  g_level.world_time += 1;
  Frame();
  EXPECT_EQ(g_level.stanza_counter, 2);
  EXPECT_EQ(g_views.back(), &cast_.martian);

  // No Jupiter: the free camera, from the view origin.
  g_level.kept.jupiter = nullptr;
  g_level.next_stanza_time = g_level.world_time - 1;
  const std::size_t views = g_views.size();
  Frame();
  EXPECT_EQ(g_level.stanza_counter, 3);
  EXPECT_EQ(g_level.camera_edict, nullptr);
  EXPECT_EQ(g_views.size(), views);
  EXPECT_TRUE(FreeCameraView());

  // An edict without on_view as camera: the free camera too.
  cast_.slingshot.on_view = nullptr;
  g_level.next_stanza_time = g_level.world_time - 1;
  Frame();
  EXPECT_EQ(g_level.camera_edict, &cast_.slingshot);
  EXPECT_EQ(g_views.size(), views);
  EXPECT_TRUE(FreeCameraView());
}

TEST_F(DirectorFrameTest, TheLightingChangeShowsFromTheNextFrame) {
  g_level.display_flags = kClearColour;
  g_level.stanza_counter = 7;
  g_persistent.fade_value = 0.0f;
  Frame();  // stanza 8 sets the bit after the frame took its copy of the flags
  EXPECT_EQ(g_level.stanza_counter, 8);
  EXPECT_TRUE(g_level.display_flags & kGlobalLighting);
  EXPECT_EQ(glrec::Count("glColor4f"), 0);  // no darkening yet
  Frame();
  EXPECT_GT(glrec::Count("glColor4f"), 0);
}

// Through Init and Render on the fake clock, with the cast that world setup
// builds: a Render every 25 ms, the tick every 50 ms or more.
class DirectorClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    g_bobafett = kBobaFettAtLoad;
    g_snork = kSnorkAtLoad;
    module_ = GetModule(0);
  }
  void TearDown() override { ResetEdictLists(); }

  void RenderAt(std::uint32_t clock) {
    fake_->clock = clock;
    glrec::Reset();
    Render(module_);
  }

  support::SavedGlobals saved_;
  fake::State* fake_ = nullptr;
  VisModule* module_ = nullptr;
};

TEST_F(DirectorClockTest, TheFirstStanzaStartsOnTheFirstTick) {
  fake_->clock = 20000;
  ASSERT_EQ(Init(module_), 0);
  ASSERT_EQ(g_level.next_stanza_time, 20000u);
  ASSERT_NE(g_level.kept.ninja, nullptr);
  EXPECT_EQ(g_level.camera_edict, g_level.kept.ninja);  // his view until the first stanza
  // Until the first tick, 500 ms after the sample, the world time stays.
  for (std::uint32_t t = 20010; t <= 20500; t += 10) {
    RenderAt(t);
    ASSERT_EQ(g_level.stanza_counter, 0) << t;
  }
  RenderAt(20510);
  EXPECT_EQ(g_level.world_time, 20510u);
  EXPECT_EQ(g_level.stanza_counter, 1);
  EXPECT_EQ(g_level.next_stanza_time, 20510u + 15000u);
  Quit(module_);
}

// A clock that reads 0 at world setup (a host's virtual clock, a system
// clock just wrapped) would make the next stanza time 0, which stops the
// director for good; the show must start all the same.
TEST_F(DirectorClockTest, AClockAtZeroStillStartsTheShowOnTheFirstTick) {
  fake_->clock = 0;
  ASSERT_EQ(Init(module_), 0);
  EXPECT_NE(g_level.next_stanza_time, 0u);
  EXPECT_EQ(g_level.camera_edict, g_level.kept.ninja);
  RenderAt(400);
  EXPECT_EQ(g_level.stanza_counter, 0);
  RenderAt(510);
  EXPECT_EQ(g_level.stanza_counter, 1);
  EXPECT_EQ(g_level.camera_edict, g_level.kept.picture_frame);
  Quit(module_);
}

// Two cycles from a clock two minutes short of its wrap: the second runs
// across it as the first.
TEST_F(DirectorClockTest, TheCycleLasts115SecondsOverTwoCycles) {
  constexpr std::uint32_t kStart = 0u - 120000u;
  constexpr std::uint32_t kFrameMs = 25;
  fake_->clock = kStart;
  ASSERT_EQ(Init(module_), 0);
  struct Change {
    std::uint32_t at;  // world time
    int frame;
    std::int32_t counter;
    Edict* camera;
    bool lit;
  };
  std::vector<Change> changes;
  std::int32_t last = g_level.stanza_counter;
  std::uint32_t clock = kStart;
  for (int frame = 0; clock - kStart < 2 * 115000 + 2000; ++frame) {
    clock += kFrameMs;
    RenderAt(clock);
    if (g_level.stanza_counter != last) {
      last = g_level.stanza_counter;
      changes.push_back({g_level.world_time, frame, last, g_level.camera_edict, (g_level.display_flags & kGlobalLighting) != 0});
    }
  }
  const KeptEdicts kept = g_level.kept;  // Quit resets the level
  Quit(module_);
  EXPECT_TRUE(fake_->boxes.empty());

  // 1 to 8, then 0 for the one frame after stanza 9, twice, and stanza 1 again.
  const std::int32_t order[] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1};
  ASSERT_EQ(changes.size(), std::size(order));
  const std::uint32_t lasts[] = {15000, 15000, 15000, 20000, 10000, 10000, 15000, 15000};
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(changes[i].counter, order[i]);
    if (i + 1 == changes.size()) break;
    const std::uint32_t took = changes[i + 1].at - changes[i].at;
    if (order[i] == 0) {
      EXPECT_EQ(changes[i + 1].frame, changes[i].frame + 1);  // one frame only
      EXPECT_LE(took, 50 + kFrameMs);
    } else {
      // Its time, then the wait for the first tick past it.
      EXPECT_GT(took, lasts[order[i] - 1]);
      EXPECT_LE(took, lasts[order[i] - 1] + 50 + kFrameMs);
    }
    // Each stanza's member of the cast, where world setup got one; stanza 9
    // (counter 0 after it) keeps the Ninja's view.
    Edict* const by_stanza[] = {kept.ninja,   kept.picture_frame, kept.martian, kept.jupiter, kept.slingshot,
                                kept.lone_snork, kept.bobafett, kept.zumlin, kept.ninja};
    EXPECT_EQ(changes[i].camera, by_stanza[order[i]]);
    if ((order[i] >= 3 && order[i] <= 6) || order[i] == 0) {
      EXPECT_FALSE(changes[i].lit);
    }
    if (order[i] == 8) {
      EXPECT_TRUE(changes[i].lit);
    }
  }
  // A cycle from stanza 1 to stanza 1: 115 s and the waits for nine ticks.
  for (std::size_t first : {std::size_t{0}, std::size_t{9}}) {
    const std::uint32_t cycle = changes[first + 9].at - changes[first].at;
    EXPECT_GT(cycle, 115000u);
    EXPECT_LE(cycle, 115000u + 8 * (50 + kFrameMs));
  }
  EXPECT_GT(changes[18].at - changes[0].at, 230000u);
}

}  // namespace
