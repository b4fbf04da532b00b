// The settings path rule, reading and writing the position, and the fatal
// error report with its guard and its cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fake_platform.h"
#include "glrec.h"
#include "saved_globals.h"
#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/persistent.h"
#include "shell/plugin.h"
#include "shell/settings.h"
#include "world_art.h"

namespace {

// Each test starts on a newly installed fake platform with no run begun. Tests of the path, of
// reading and writing, or of a report without a window call the shell directly; the others bracket
// their steps with Init and Quit.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    // The saved position outlives a run, so it is set here to a value that differs from the 0 a
    // first run writes and from the numbers the tests store.
    g_persistent.saved_x = 50;
    g_persistent.saved_y = 50;
    module_ = GetModule(0);
  }
  support::SavedGlobals saved_;
  fake::State* fake_ = nullptr;
  VisModule* module_ = nullptr;
};

TEST_F(SettingsTest, PathIsBesideTheLibrary) {
  struct Case {
    const char* library;
    const char* settings;
  };
  // Everything after the last backslash gives way to plugin.ini, and a name without one yields the
  // bare file name. Forward slashes do not count as separators: the last case keeps its whole
  // folder part up to the backslash.
  const Case cases[] = {
      {"C:\\Player\\Plugins\\x.dll", "C:\\Player\\Plugins\\plugin.ini"},
      {"x.dll", "plugin.ini"},
      {"C:\\x.dll", "C:\\plugin.ini"},
      {"", "plugin.ini"},
      {"/home/u/.config/glimmerax\\Glimmerax", "/home/u/.config/glimmerax\\plugin.ini"},
  };
  for (const Case& c : cases) {
    fake_->module_file_name = c.library;
    EXPECT_EQ(SettingsPath(module_), c.settings) << c.library;
  }
}

TEST_F(SettingsTest, PathOfAnOverlongNameIsCutAt259Characters) {
  // The second backslash stands after 3 + 300 characters, beyond the cut. The 259 characters kept
  // are "C:\" and 256 letters, so the long folder vanishes from the result.
  fake_->module_file_name = "C:\\" + std::string(300, 'a') + "\\x.dll";
  // The name is cut before its last backslash: none is left after "C:\".
  EXPECT_EQ(SettingsPath(module_), "C:\\plugin.ini");
}

TEST_F(SettingsTest, ReadKeepsValuesWhenMissingAndWriteStoresDecimal) {
  // The profile is still empty, so both values must come back as SetUp left them.
  ReadSettings(module_);
  EXPECT_EQ(g_persistent.saved_x, 50);
  EXPECT_EQ(g_persistent.saved_y, 50);

  const std::string path = SettingsPath(module_);
  // The fake keys each entry by section and key joined with a slash. The negative number checks
  // that the sign survives the reading.
  fake_->profile[path]["Glimmerax/Screen_x"] = "-7";
  fake_->profile[path]["Glimmerax/Screen_y"] = "120";
  ReadSettings(module_);
  EXPECT_EQ(g_persistent.saved_x, -7);
  EXPECT_EQ(g_persistent.saved_y, 120);

  g_persistent.saved_x = 0;
  g_persistent.saved_y = 33;
  WriteSettings(module_);
  EXPECT_EQ(fake_->profile[path]["Glimmerax/Screen_x"], "0");
  EXPECT_EQ(fake_->profile[path]["Glimmerax/Screen_y"], "33");
}

TEST_F(SettingsTest, FirstRunWithoutAFileWritesTheWindowsCorner) {
  ASSERT_EQ(Init(module_), 0);
  Quit(module_);
  const std::string path = SettingsPath(module_);
  // SetUp left 50 in both values, so a 0 here shows that the run took the window's corner before
  // Quit wrote the file.
  EXPECT_EQ(fake_->profile[path]["Glimmerax/Screen_x"], "0");
  EXPECT_EQ(fake_->profile[path]["Glimmerax/Screen_y"], "0");
}

TEST_F(SettingsTest, ASecondRunWithoutTheFileKeepsTheLastPosition) {
  ASSERT_EQ(Init(module_), 0);
  fake_->window_left = 12;
  fake_->window_top = 34;
  // The corner is changed first, so that it is already 12, 34 when the move message is handled.
  fake::SendMessage(plat::kWmMove);
  Quit(module_);
  fake_->profile.clear();  // the file is gone before the next run
  // Drops the reads of the first Init, so the count of two below belongs to the second run alone.
  fake_->profile_reads.clear();

  ASSERT_EQ(Init(module_), 0);
  const std::string path = SettingsPath(module_);
  ASSERT_EQ(fake_->profile_reads.size(), 2u);
  const struct {
    const char* key;
    int default_value;
  } reads[] = {{"Screen_x", 12}, {"Screen_y", 34}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(fake_->profile_reads[i].section, "Glimmerax");
    EXPECT_EQ(fake_->profile_reads[i].key, reads[i].key);
    // The position in memory is handed over as the default, which is how 12 and 34 survive the
    // loss of the file.
    EXPECT_EQ(fake_->profile_reads[i].default_value, reads[i].default_value) << reads[i].key;
    EXPECT_EQ(fake_->profile_reads[i].path, path);
  }
  Quit(module_);

  // Read alone, without the file, the values stay as they are.
  g_persistent.saved_x = -5;
  g_persistent.saved_y = 77;
  fake_->profile.clear();
  ReadSettings(module_);
  EXPECT_EQ(g_persistent.saved_x, -5);
  EXPECT_EQ(g_persistent.saved_y, 77);
}

TEST_F(SettingsTest, ReportReleasesRestoresShowsAndPostsInOrder) {
  ASSERT_EQ(Init(module_), 0);
  fake_->calls.clear();
  ReportFatalError("LoadTGA[%s]: Only type 2 and 10 targa RGB images supported\n", "c:/x.tga");
  // The context is let go before it is deleted, and the display mode and cursor are back before
  // the box, which waits for the user. The quit message is posted only after the box closes.
  const std::vector<std::string> expected = {"make_current", "delete_gl_context", "release_dc",
                                             "restore_display_mode", "show_cursor", "message_box", "post_quit"};
  EXPECT_EQ(fake_->calls, expected);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "LoadTGA[c:/x.tga]: Only type 2 and 10 targa RGB images supported\n");
  EXPECT_EQ(fake_->boxes[0].caption, "Plug-In: ERROR");
  EXPECT_EQ(fake_->boxes[0].owner, fake::FakeWindow());
  EXPECT_EQ(fake_->current_gl_context, nullptr);
  EXPECT_EQ(g_persistent.report_guard, 1);

  // Quit after a report does not delete the context a second time.
  Quit(module_);
  EXPECT_EQ(fake_->contexts_deleted, 1);
}

TEST_F(SettingsTest, GuardKeepsEveryLaterReportSilentAcrossRuns) {
  // No Init has run, so this report has neither window nor context to work with, yet it still sets
  // the guard.
  ReportFatalError("first %d\n", 1);
  ReportFatalError("second %d\n", 2);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "first 1\n");
  EXPECT_EQ(fake_->boxes[0].owner, nullptr);  // no window yet
  EXPECT_EQ(fake_->quits, 1);

  // A later run: the refused display mode reports nothing, changes nothing.
  fake_->display_mode_ok = false;
  fake_->calls.clear();
  ASSERT_EQ(Init(module_), 0);
  EXPECT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->quits, 1);
  // A report that got past the guard would have restored the display mode, so a count of 0 shows
  // that the silent one stops before its clean-up too.
  EXPECT_EQ(std::count(fake_->calls.begin(), fake_->calls.end(), "restore_display_mode"), 0);
  // The context was left alone: the next frame draws with it.
  Render(module_);
  EXPECT_NE(g_gl_context, nullptr);
  EXPECT_EQ(fake_->contexts_deleted, 0);
  EXPECT_EQ(fake_->swaps, 1);
  Quit(module_);
}

TEST_F(SettingsTest, LongReportIsCutTo1023Characters) {
  const std::string text(2000, 'x');
  // The long text comes in through the argument, so the limit applies to the formatted message and
  // not to the format string.
  ReportFatalError("%s", text.c_str());
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, std::string(1023, 'x'));
}

}  // namespace
