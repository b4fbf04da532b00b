// The shell reaches the layers above it only through its hooks: each runs at
// its place in the entries' order, and the frame has installed its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/motion.h"
#include "fake_platform.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "glrec.h"
#include "shell/fatal.h"
#include "shell/hooks.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"
#include "world_art.h"

namespace {

std::vector<std::string> g_seen;

class HooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    module_ = GetModule(0);
    installed_ = g_plugin_hooks;
    g_seen.clear();
    InstallPluginHooks({
        .setup_world =
            [] {
              const bool current = fake::Get().current_gl_context != nullptr;
              const bool projected = glrec::Count("glFrustum") > 0;
              g_seen.push_back(std::string("setup_world") + (current ? " current" : "") +
                               (projected ? " projected" : ""));
            },
        .timer_pass = [] { g_seen.push_back("timer_pass"); },
        .motion_pass = [] { g_seen.push_back("motion_pass " + std::to_string(g_level.animation_phase)); },
        .compose_frame =
            [](VisModule* module) {
              g_seen.push_back(std::string("compose_frame ") + std::to_string(g_level.animation_phase) +
                               (module == GetModule(0) ? " module" : ""));
            },
        .key_down = [](unsigned key) { g_seen.push_back("key_down " + std::to_string(key)); },
        .release_world =
            [] {
              const bool current = fake::Get().current_gl_context != nullptr;
              g_seen.push_back(std::string("release_world") + (current ? " current" : ""));
            },
    });
  }
  void TearDown() override {
    InstallPluginHooks(installed_);
    g_persistent.report_guard = 0;
  }

  fake::State* fake_ = nullptr;
  VisModule* module_ = nullptr;
  PluginHooks installed_{};
};

TEST_F(HooksTest, EachHookRunsAtItsPlaceInTheEntries) {
  fake_->clock = 1000;
  g_level.world_time = 1000;  // what world setup would have sampled
  ASSERT_EQ(Init(module_), 0);
  // World setup with the new context current, before the projection.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"setup_world current"}));
  EXPECT_EQ(glrec::Count("glFrustum"), 1);

  g_seen.clear();
  fake_->clock = 1400;  // no tick yet
  Render(module_);
  fake_->clock = 1501;  // the tick
  Render(module_);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"motion_pass 0.000000", "compose_frame 0.500000 module",
                                               "timer_pass", "motion_pass 0.500000",
                                               "compose_frame 1.000000 module"}));

  g_seen.clear();
  EXPECT_TRUE(fake::SendMessage(plat::kWmKeyDown, plat::kVkF3));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"key_down " + std::to_string(plat::kVkF3)}));

  // Quit frees the run's world once no context is current any more.
  g_seen.clear();
  Quit(module_);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"release_world"}));
}

TEST_F(HooksTest, TheExportInstallsTheFramesOwnBeforeItHandsOutTheHeader) {
  // The test's hooks stand in place; fetching the header puts the frame's back.
  ASSERT_NE(g_plugin_hooks.setup_world, &SetupWorld);
  VisHeader* header = winampVisGetHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->get_module(0), module_);
  EXPECT_EQ(g_plugin_hooks.setup_world, &SetupWorld);
  EXPECT_EQ(g_plugin_hooks.timer_pass, &TimerPass);
  EXPECT_EQ(g_plugin_hooks.motion_pass, &MotionPass);
  EXPECT_EQ(g_plugin_hooks.compose_frame, &ComposeFrame);
  EXPECT_EQ(g_plugin_hooks.key_down, &HandleKeyDown);
  EXPECT_EQ(g_plugin_hooks.release_world, &ReleaseWorld);
}

}  // namespace
