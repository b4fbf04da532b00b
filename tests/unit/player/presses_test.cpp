// --press KEY[@SECONDS]: the key names and times it takes, where it belongs,
// and the delivery of the presses in show time, each once and in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "platform/platform.h"
#include "presses.h"

namespace {

// Checks --press from its text to its delivery. ParseKeyPress is tried directly on single values,
// Parse runs whole command lines with a program name put in front as argv[0], and SchedulePresses
// with DeliverDuePresses is stepped through chosen show times. Record is the delivery callback: it
// appends to g_delivered, a global that the delivery test clears before it starts. The pointers
// Parse collects point into its own copy of the arguments, so they hold only until it returns.
ParsedCommandLine Parse(std::vector<std::string> args) {
  std::vector<const char*> argv = {"glimmerax"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(PressesTest, KeyNamesAndTimes) {
  const struct {
    const char* text;
    bool ok;
    unsigned key;
    double seconds;
  } cases[] = {
      {"F1", true, plat::kVkF1, 0.0},      {"f5", true, plat::kVkF5, 0.0},
      {"F1@10", true, plat::kVkF1, 10.0},  {"F12@0.25", true, plat::kVkF1 + 11, 0.25},
      {"Esc@3", true, plat::kVkEscape, 3}, {"escape", true, plat::kVkEscape, 0.0},
      {"F13", false, 0, 0},                {"F0", false, 0, 0},
      {"F", false, 0, 0},                  {"", false, 0, 0},
      {"A", false, 0, 0},                  {"F1@", false, 0, 0},
      {"F1@-1", false, 0, 0},              {"F1@2s", false, 0, 0},
      {"F1@nan", false, 0, 0},             {"F1@inf", false, 0, 0},
      {"@3", false, 0, 0},                 {"F1@1@2", false, 0, 0},
      // The number rules of --start: plain decimal, at most a day.
      {"F1@0x10", false, 0, 0},            {"F1@1e3", false, 0, 0},
      {"F1@ 3", false, 0, 0},              {"F1@+3", false, 0, 0},
      {"F1@86400", true, plat::kVkF1, 86400}, {"F1@86400.5", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects 999 or -5.0, so a good parse must write both fields: for "f5", which names no
    // time, -5.0 has to become 0.0.
    KeyPress press{999, -5.0};
    EXPECT_EQ(ParseKeyPress(c.text, &press), c.ok);
    if (c.ok) {
      EXPECT_EQ(press.virtual_key, c.key);
      // Exact comparison works because each time in the table, 0.25 included, has an exact binary
      // form.
      EXPECT_EQ(press.seconds, c.seconds);
    } else {
      EXPECT_EQ(press.virtual_key, 999u);  // left alone
    }
  }
}

TEST(PressesTest, RepeatableForPlayAndRenderOnly) {
  // The value may follow as its own argument or after "="; both forms append to one list in
  // command line order, F5 at index 0 and F1@10 at index 1.
  const ParsedCommandLine render = Parse({"render", "--demo", "-o", "x.mp4", "--press", "F5", "--press=F1@10"});
  ASSERT_TRUE(render.ok) << render.error;
  ASSERT_EQ(render.options.presses.size(), 2u);
  EXPECT_EQ(render.options.presses[0].virtual_key, static_cast<unsigned>(plat::kVkF5));
  EXPECT_EQ(render.options.presses[1].seconds, 10.0);

  const ParsedCommandLine play = Parse({"play", "--press", "F4@2.5"});
  ASSERT_TRUE(play.ok) << play.error;
  ASSERT_EQ(play.options.presses.size(), 1u);
  EXPECT_EQ(play.options.presses[0].virtual_key, static_cast<unsigned>(plat::kVkF4));

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"devices", "--press", "F1"}, {"play", "--press"}, {"play", "--press", "F9@x"},
        {"render", "--demo", "-o", "x.mp4", "--press", "Q"}}) {
    const ParsedCommandLine r = Parse(bad);
    EXPECT_FALSE(r.ok) << bad.back();
    EXPECT_FALSE(r.error.empty());
  }
  EXPECT_NE(std::string(HelpText()).find("--press KEY[@S]"), std::string::npos);
}

std::vector<unsigned> g_delivered;
bool Record(unsigned key) {
  g_delivered.push_back(key);
  return true;
}

TEST(PressesTest, EachPressIsDeliveredOnceWhenItsTimeHasComeInTimeOrder) {
  g_delivered.clear();
  // Given out of time order, with F1 and F2 tied at 10.0.
  PressSchedule s = SchedulePresses({{plat::kVkF1, 10.0}, {plat::kVkF5, 0.0}, {plat::kVkF2, 10.0}, {plat::kVkF4, 2.0}});
  DeliverDuePresses(&s, 0.0, Record);  // before the first frame
  EXPECT_EQ(g_delivered, (std::vector<unsigned>{plat::kVkF5}));
  // Just short of F4's 2.0, and F5 must not come a second time.
  DeliverDuePresses(&s, 1.99, Record);
  EXPECT_EQ(g_delivered.size(), 1u);
  // No call falls on 2.0 itself: a press goes out at the first call at or after its time.
  DeliverDuePresses(&s, 9.999, Record);
  EXPECT_EQ(g_delivered, (std::vector<unsigned>{plat::kVkF5, plat::kVkF4}));
  // Two at one time keep the command line's order.
  DeliverDuePresses(&s, 10.0, Record);
  EXPECT_EQ(g_delivered, (std::vector<unsigned>{plat::kVkF5, plat::kVkF4, plat::kVkF1, plat::kVkF2}));
  DeliverDuePresses(&s, 100.0, Record);
  EXPECT_EQ(g_delivered.size(), 4u);
}

}  // namespace
