// The host records and the entries: header, module, Init/Render/Quit order,
// the tick, the animation phase and the start-up failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "entities/edict.h"
#include "fake_platform.h"
#include "frame/compose.h"
#include "glrec.h"
#include "saved_globals.h"
#include "shell/display.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"
#include "shell/version.h"
#include "world_art.h"

namespace {

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    module_ = winampVisGetHeader()->get_module(0);
    module_->library_instance = &instance_;
    module_->parent_window = &parent_;
  }

  // Index of the first recorded system call of a name, or -1.
  int CallIndex(const std::string& name) const {
    auto it = std::find(fake_->calls.begin(), fake_->calls.end(), name);
    return it == fake_->calls.end() ? -1 : static_cast<int>(it - fake_->calls.begin());
  }

  support::SavedGlobals saved_;
  fake::State* fake_ = nullptr;
  VisModule* module_ = nullptr;
  int instance_ = 0, parent_ = 0;
};

TEST_F(PluginTest, HeaderAndModuleRecords) {
  VisHeader* header = winampVisGetHeader();
  EXPECT_EQ(header->version, 0x101);
  EXPECT_STREQ(header->description, "Quorvane - Glimmerax");
  ASSERT_EQ(header->get_module, &GetModule);
  EXPECT_EQ(GetModule(1), nullptr);
  EXPECT_EQ(GetModule(-1), nullptr);
  VisModule* m = GetModule(0);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->description, "Glimmerax");
  EXPECT_EQ(m->latency_ms, 15);
  EXPECT_EQ(m->delay_ms, 15);
  EXPECT_EQ(m->spectrum_channels, 2);
  EXPECT_EQ(m->waveform_channels, 2);
  EXPECT_EQ(m->config, &Config);
  EXPECT_EQ(m->init, &Init);
  EXPECT_EQ(m->render, &Render);
  EXPECT_EQ(m->quit, &Quit);
  EXPECT_EQ(m->user_data, nullptr);
}

TEST_F(PluginTest, ConfigShowsTheAboutBoxAndTouchesNothingElse) {
  Config(module_);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].owner, &parent_);
  EXPECT_EQ(fake_->boxes[0].caption, "Quorvane - Glimmerax");
  const std::string& text = fake_->boxes[0].text;
  EXPECT_EQ(text.rfind(std::string("Glimmerax ") + kPluginVersion + "\n", 0), 0u) << "the name and version first";
  for (const char* credit : {"glimmerax-gfx", "MinGW-w64", "libstdc++", "OpenGL"})
    EXPECT_NE(text.find(credit), std::string::npos) << credit;
  EXPECT_EQ(fake_->calls, std::vector<std::string>{"message_box"});
  EXPECT_TRUE(glrec::Calls().empty());
}

TEST_F(PluginTest, InitRunsItsStepsInOrder) {
  fake_->clock = 10000;
  ASSERT_EQ(Init(module_), 0);
  const std::vector<std::string> order = {"profile_int", "register_window_class", "enter_display_mode", "create_window",
                                          "get_dc", "set_pixel_format", "create_gl_context", "make_current",
                                          "show_window", "set_foreground_window", "set_focus", "hide_cursor"};
  int last = -1;
  for (const std::string& step : order) {
    const int at = CallIndex(step);
    ASSERT_GE(at, 0) << step;
    EXPECT_GT(at, last) << step;
    last = at;
  }
  EXPECT_EQ(g_level.world_time, 10000u);
  EXPECT_EQ(g_persistent.next_tick_time, 10500u);
  EXPECT_TRUE(fake_->boxes.empty());
  // Init step 7 leaves the model-view matrix selected after the projection.
  EXPECT_EQ(glrec::MatrixModeNow(), static_cast<GLenum>(GL_MODELVIEW));
  EXPECT_EQ(g_level.view_origin[1], 40.0f);
  Quit(module_);
}

TEST_F(PluginTest, StartUpFailures) {
  struct Case {
    bool register_ok, create_ok;
    const char* text;
  };
  const Case cases[] = {{false, true, "Error registering window class"}, {true, false, "Error creating window"}};
  for (const Case& c : cases) {
    fake_ = &fake::Install();
    fake_->register_ok = c.register_ok;
    fake_->create_window_ok = c.create_ok;
    EXPECT_EQ(Init(module_), 1) << c.text;
    ASSERT_EQ(fake_->boxes.size(), 1u) << c.text;
    EXPECT_EQ(fake_->boxes[0].text, c.text);
    EXPECT_EQ(fake_->boxes[0].caption, "Quorvane - Glimmerax");
    EXPECT_EQ(fake_->boxes[0].owner, &parent_);
    EXPECT_EQ(CallIndex("create_gl_context"), -1);
  }
}

TEST_F(PluginTest, RefusedDisplayModeReportsAndInitStillCompletes) {
  fake_->display_mode_ok = false;
  EXPECT_EQ(Init(module_), 0);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "SYS: Unable to allocate fullscreen device context. Quitting...\n");
  EXPECT_EQ(fake_->boxes[0].caption, "Plug-In: ERROR");
  EXPECT_EQ(fake_->quits, 1);
  // The window and the context are still made after the report.
  EXPECT_GE(CallIndex("create_gl_context"), 0);
  Quit(module_);
}

TEST_F(PluginTest, NoPixelFormatOrContextIsReportedAndTheRunGoesOn) {
  struct Case {
    bool format_ok, context_ok;
    const char* text;
  };
  const Case cases[] = {{false, true, "SYS: Unable to set a pixel format. Quitting...\n"},
                        {true, false, "SYS: Unable to create an OpenGL context. Quitting...\n"}};
  for (const Case& c : cases) {
    fake_ = &world_art::FreshPlugin();
    fake_->pixel_format_ok = c.format_ok;
    fake_->gl_context_ok = c.context_ok;
    EXPECT_EQ(Init(module_), 0) << c.text;
    ASSERT_EQ(fake_->boxes.size(), 1u) << c.text;
    EXPECT_EQ(fake_->boxes[0].text, c.text);
    EXPECT_EQ(fake_->boxes[0].caption, "Plug-In: ERROR");
    EXPECT_EQ(fake_->quits, 1);
    EXPECT_EQ(fake_->current_gl_context, nullptr);
    EXPECT_EQ(Render(module_), 0);  // draws into nothing, and does not crash
    Quit(module_);
    EXPECT_EQ(fake_->contexts_deleted, 0);
    EXPECT_FALSE(fake_->class_registered);
  }
}

TEST_F(PluginTest, TickComesOnlyPastTheNextTickTime) {
  fake_->clock = 1000;
  ASSERT_EQ(Init(module_), 0);
  EXPECT_EQ(g_persistent.next_tick_time, 1500u);

  fake_->clock = 1500;  // equal is not past
  EXPECT_EQ(Render(module_), 0);
  EXPECT_EQ(g_level.world_time, 1000u);
  EXPECT_EQ(g_persistent.next_tick_time, 1500u);

  fake_->clock = 1501;
  Render(module_);
  EXPECT_EQ(g_level.world_time, 1501u);
  EXPECT_EQ(g_persistent.next_tick_time, 1551u);

  fake_->clock = 1540;  // less than 50 ms later: no tick
  Render(module_);
  EXPECT_EQ(g_level.world_time, 1501u);
  EXPECT_EQ(fake_->swaps, 3);
  Quit(module_);
}

// The clock wraps after 49.7 days. A next tick time past the wrap is not yet
// reached by a reading before it; a reading past the wrap has passed a next
// tick time before it, so the ticks go on and the world time wraps too.
TEST_F(PluginTest, TheTickKeepsItsOrderAcrossTheClockWrap) {
  struct Reading {
    std::uint32_t clock, world_after;
  };
  struct Case {
    const char* name;
    std::uint32_t start;
    std::vector<Reading> readings;
  };
  const Case cases[] = {
      {"next tick past the wrap", 0xFFFFFF00u,
       {{0xFFFFFFF0u, 0xFFFFFF00u}, {0xF4, 0xFFFFFF00u}, {0xF5, 0xF5}, {0x110, 0xF5}, {0x128, 0x128}}},
      {"reading past the wrap", 0xFFFFFD00u,
       {{0xFFFFFEF0u, 0xFFFFFD00u}, {0x10, 0x10}, {0x42, 0x10}, {0x43, 0x43}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_->clock = c.start;
    ASSERT_EQ(Init(module_), 0);
    EXPECT_EQ(g_persistent.next_tick_time, c.start + 500u);
    for (const Reading& r : c.readings) {
      fake_->clock = r.clock;
      Render(module_);
      EXPECT_EQ(g_level.world_time, r.world_after) << r.clock;
    }
    Quit(module_);
  }
}

// Probes of the order of the passes in Render: one edict moves one unit per
// motion pass; another gets its velocity from its timer, so it moves in the
// call that ticks only when the motion pass comes after the timer pass.
void StartMovingOnTimer(Edict* self) {
  self->flags |= kEdictBallistic;
  self->velocity[0] = 1.0f;
}

std::vector<float> g_origins_seen;  // by the frame, of the first probe

TEST_F(PluginTest, MotionRunsOncePerRenderAfterTheTickAndBeforeTheFrame) {
  fake_->clock = 1000;
  ASSERT_EQ(Init(module_), 0);
  Edict* mover = AllocEdict();
  ASSERT_NE(mover, nullptr);
  mover->flags = kEdictBallistic;
  mover->velocity[0] = 1.0f;
  mover->on_frame = [](Edict* self, VisModule*) { g_origins_seen.push_back(self->origin[0]); };
  Edict* timed = AllocEdict();
  ASSERT_NE(timed, nullptr);
  timed->timer_at = 1200;
  timed->on_timer = StartMovingOnTimer;
  g_origins_seen.clear();

  struct Step {
    std::uint32_t clock;
    float mover_x, timed_x;
  };
  const Step steps[] = {
      {1400, 1, 0},  // no tick yet
      {1501, 2, 1},  // the tick fires the timer, then motion moves both
      {1510, 3, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.clock);
    fake_->clock = s.clock;
    Render(module_);
    EXPECT_EQ(mover->origin[0], s.mover_x);
    EXPECT_EQ(timed->origin[0], s.timed_x);
  }
  EXPECT_EQ(g_origins_seen, (std::vector<float>{1, 2, 3}));  // the frame sees the moved edict
  Quit(module_);
}

std::vector<float> g_phases_seen;

TEST_F(PluginTest, AnimationPhaseSeenByTheFrameAlternates) {
  ASSERT_EQ(Init(module_), 0);
  EXPECT_EQ(g_level.animation_phase, 0.0f);
  // An edict that notes the phase the frame runs with.
  Edict* probe = AllocEdict();
  ASSERT_NE(probe, nullptr);
  probe->on_frame = [](Edict*, VisModule*) { g_phases_seen.push_back(g_level.animation_phase); };
  g_phases_seen.clear();
  for (int i = 0; i < 4; ++i) Render(module_);
  EXPECT_EQ(g_phases_seen, (std::vector<float>{0.5f, 1.0f, 0.5f, 1.0f}));
  EXPECT_EQ(g_level.animation_phase, 0.0f);  // reset after the frame that reached 1
  Quit(module_);
}

TEST_F(PluginTest, QuitUndoesInitInOrder) {
  ASSERT_EQ(Init(module_), 0);
  Render(module_);
  fake_->calls.clear();
  Quit(module_);
  // The context goes before the settings are written, the display mode after.
  const std::vector<std::string> expected = {"make_current",         "delete_gl_context",    "release_dc",
                                             "profile_write_string", "profile_write_string", "restore_display_mode",
                                             "show_cursor",          "destroy_window",       "post_quit",
                                             "unregister_window_class"};
  EXPECT_EQ(fake_->calls, expected);
  EXPECT_EQ(fake_->current_gl_context, nullptr);
  EXPECT_FALSE(fake_->class_registered);
  EXPECT_TRUE(fake_->cursor_shown);
  EXPECT_FALSE(fake_->fullscreen);
}

TEST_F(PluginTest, ASecondInitWithoutQuitFailsAndTheRunGoesOn) {
  ASSERT_EQ(Init(module_), 0);
  const plat::Handle window = g_window, context = g_gl_context;
  EXPECT_EQ(Init(module_), 1);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "Error registering window class");
  EXPECT_EQ(fake_->windows_created.size(), 1u);
  EXPECT_EQ(g_window, window);
  EXPECT_EQ(g_gl_context, context);
  Quit(module_);
  EXPECT_EQ(fake_->contexts_deleted, 1);
}

TEST_F(PluginTest, SecondRunRegistersAgainAndGetsANewContext) {
  ASSERT_EQ(Init(module_), 0);
  Quit(module_);
  ASSERT_EQ(Init(module_), 0);
  EXPECT_TRUE(fake_->class_registered);
  EXPECT_EQ(fake_->contexts_created, 2);
  EXPECT_EQ(fake_->contexts_deleted, 1);
  Quit(module_);
  EXPECT_EQ(fake_->contexts_deleted, 2);
}

// Whether the context was current on the calling thread when the frame
// was composed, one entry per Render.
std::vector<bool> g_frames_with_context;

Edict* AddContextProbe() {
  Edict* probe = AllocEdict();
  if (probe)
    probe->on_frame = [](Edict*, VisModule*) {
      g_frames_with_context.push_back(g_gl_context && fake::CurrentOn(fake::Get().thread) == g_gl_context);
    };
  g_frames_with_context.clear();
  return probe;
}

int Count(const std::vector<std::string>& calls, const std::string& name) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

// The host may call Render from other threads than Init and Quit; the
// window's thread (that of Init) pumps its messages between the frames.
TEST_F(PluginTest, TheContextFollowsTheThreadThatCallsRender) {
  struct Case {
    const char* host;
    int init_thread;
    std::vector<int> render_threads;
  };
  // Each Render makes the context current and then what was current before
  // (here none), on whichever thread it runs.
  const Case cases[] = {
      {"one thread, as the classic player", 1, {1, 1, 1, 1}},
      {"the whole run on another thread", 7, {7, 7, 7}},
      {"Render on a second thread", 1, {2, 2, 2}},
      {"Render moving between threads", 1, {2, 2, 3, 3}},
      {"Render leaving the window's thread", 1, {1, 1, 2, 2, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    fake_ = &world_art::FreshPlugin();
    fake_->thread = c.init_thread;
    ASSERT_EQ(Init(module_), 0);
    EXPECT_EQ(fake::CurrentOn(c.init_thread), nullptr) << "Init leaves the context current on no thread";
    ASSERT_NE(AddContextProbe(), nullptr);
    fake_->calls.clear();
    for (int thread : c.render_threads) {
      fake_->thread = thread;
      EXPECT_EQ(Render(module_), 0);
      EXPECT_EQ(fake::CurrentOn(thread), nullptr) << "kept by thread " << thread;
      fake::PumpPosted();
    }
    EXPECT_EQ(g_frames_with_context, std::vector<bool>(c.render_threads.size(), true));
    EXPECT_EQ(Count(fake_->calls, "make_current") + Count(fake_->calls, "leave_current"),
              2 * static_cast<int>(c.render_threads.size()));
    EXPECT_TRUE(fake_->posted.empty()) << "no thread was asked to let go";
    EXPECT_EQ(fake_->swaps, static_cast<int>(c.render_threads.size()));

    fake_->thread = c.init_thread;
    Quit(module_);
    EXPECT_EQ(fake_->contexts_deleted, 1) << "Quit deletes the context";
    for (const auto& [thread, current] : fake_->current_on) EXPECT_EQ(current, nullptr) << "thread " << thread;
  }
}

// The window's thread holding the context, as it would where a backend keeps
// it there between frames.
void HoldContextOnWindowThread() {
  const int thread = fake::Get().thread;
  fake::Get().thread = fake::Get().window_thread;
  plat::Platform().make_current(g_device_context, g_gl_context);
  fake::Get().thread = thread;
}

TEST_F(PluginTest, ARenderOffTheWindowsThreadThatFindsTheContextHeldAsksOnce) {
  ASSERT_EQ(Init(module_), 0);
  ASSERT_NE(AddContextProbe(), nullptr);
  Render(module_);
  HoldContextOnWindowThread();
  fake_->thread = 2;
  Render(module_);
  Render(module_);  // not pumped yet: no second request
  EXPECT_EQ(fake_->posted, std::vector<unsigned>{plat::kWmReleaseGLContext});
  EXPECT_EQ(fake::PumpPosted(), 1);
  EXPECT_EQ(fake::CurrentOn(1), nullptr);
  Render(module_);
  EXPECT_EQ(g_frames_with_context, (std::vector<bool>{true, false, false, true}));
  fake_->thread = 1;
  Quit(module_);
  EXPECT_EQ(fake_->contexts_deleted, 1);
  EXPECT_EQ(fake_->busy_refusals, 2);  // the two frames that drew into nothing
}

// After a fatal report has released the context, a Render off the window's
// thread has nothing to ask for.
TEST_F(PluginTest, AfterAFatalReportARenderElsewhereAsksNoRelease) {
  ASSERT_EQ(Init(module_), 0);
  HoldContextOnWindowThread();
  fake_->thread = 2;
  Render(module_);
  ASSERT_EQ(fake_->posted, std::vector<unsigned>{plat::kWmReleaseGLContext});
  ASSERT_EQ(fake::PumpPosted(), 1);  // the window's thread lets go
  fake_->thread = 1;
  ReportFatalError("gone\n");
  ASSERT_EQ(fake_->boxes.size(), 1u);
  fake_->thread = 2;
  Render(module_);
  Render(module_);
  EXPECT_TRUE(fake_->posted.empty());
  fake_->thread = 1;
  Quit(module_);
}

// Render puts back what the host had current on its thread: its own
// context and device context, or none.
TEST_F(PluginTest, RenderPutsBackTheHostsOwnContext) {
  int host_context = 0, host_dc = 0;
  struct Case {
    const char* host;
    int render_thread;
    plat::Handle dc, context;
  };
  const Case cases[] = {
      {"its own context, on the window's thread", 1, &host_dc, &host_context},
      {"its own context, on another thread", 2, &host_dc, &host_context},
      {"none, on the window's thread", 1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    fake_ = &world_art::FreshPlugin();
    // A context is current on one thread at a time: the host's is on the
    // window's thread for Init only when Render runs there too.
    const plat::Handle at_init = c.render_thread == 1 ? c.context : nullptr;
    fake_->thread = 1;
    plat::Platform().make_current(c.dc, at_init);
    ASSERT_EQ(Init(module_), 0);
    EXPECT_EQ(fake::CurrentOn(1), at_init) << "Init puts it back too";
    ASSERT_NE(AddContextProbe(), nullptr);
    fake_->thread = c.render_thread;
    plat::Platform().make_current(c.dc, c.context);
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(Render(module_), 0);
      EXPECT_EQ(fake::CurrentOn(c.render_thread), c.context);
      EXPECT_EQ(fake_->current_dc_on[c.render_thread], c.dc);
    }
    EXPECT_EQ(g_frames_with_context, std::vector<bool>(3, true)) << "the frames drew with the plug-in's";
    fake_->thread = 1;
    Quit(module_);
  }
}

// A host whose interface thread stops the visualization: Quit hides the
// window at once and leaves the rest to the window's thread, which ends the
// run when it next takes its messages; the next Init starts cleanly.
TEST_F(PluginTest, QuitFromAnotherThreadHidesAtOnceAndTheWindowsThreadEndsTheRun) {
  ASSERT_EQ(Init(module_), 0);
  Render(module_);
  EXPECT_FALSE(fake_->cursor_shown);
  fake_->thread = 2;
  Quit(module_);
  EXPECT_TRUE(fake_->window_hidden);
  EXPECT_FALSE(fake_->fullscreen) << "the display mode is back at once";
  EXPECT_FALSE(fake_->window_destroyed) << "only the window's thread can destroy it";
  EXPECT_EQ(fake_->posted, std::vector<unsigned>{plat::kWmEndRun});
  EXPECT_EQ(g_window, nullptr);

  EXPECT_EQ(fake::PumpPosted(), 1);
  EXPECT_TRUE(fake_->window_destroyed);
  EXPECT_EQ(fake_->contexts_deleted, 1);
  EXPECT_TRUE(fake_->cursor_shown);
  EXPECT_FALSE(fake_->class_registered);
  for (const auto& [thread, current] : fake_->current_on) EXPECT_EQ(current, nullptr) << "thread " << thread;

  fake_->thread = 1;
  ASSERT_EQ(Init(module_), 0);
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_FALSE(fake_->window_hidden);
  Quit(module_);
  EXPECT_TRUE(fake_->window_destroyed);
  EXPECT_EQ(fake_->contexts_deleted, 2);
}

// A fatal report raised by a Render on another thread: the context goes
// there, and the quit message reaches the thread the host pumps.
TEST_F(PluginTest, AReportDuringARenderOnAnotherThreadPostsTheQuitToTheWindowsThread) {
  ASSERT_EQ(Init(module_), 0);
  Edict* reporter = AllocEdict();
  ASSERT_NE(reporter, nullptr);
  reporter->on_frame = [](Edict*, VisModule*) { ReportFatalError("%s", "Edict Allocation Failure\n"); };
  fake_->thread = 2;
  Render(module_);
  EXPECT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->contexts_deleted, 1);
  EXPECT_EQ(fake_->busy_refusals, 0);
  EXPECT_EQ(fake_->quits, 0) << "not posted to the render thread";
  EXPECT_EQ(fake::PumpPosted(), 1);
  EXPECT_EQ(fake_->quits, 1);
  fake_->thread = 1;
  Quit(module_);
  EXPECT_EQ(fake_->contexts_deleted, 1);
}

}  // namespace
