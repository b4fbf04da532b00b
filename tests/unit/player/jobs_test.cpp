// render --jobs: the plan of the segments (every frame once, in order, the
// jobs' run-up to their start balanced against their length), how many jobs
// a run gets, when the undrawn run-up is allowed, and a job's segment as its
// parent hands it over.
#include "jobs.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "options.h"
#include "platform/platform.h"

namespace {

constexpr double kRunUpCost = 0.04;  // as the plan assumes: an undrawn Render against a written frame

// The tolerance and the 0.04 cost must match the planner in jobs.h's code: a change to its cost
// model can fail the balance check while the coverage checks still pass.
TEST(JobsTest, SegmentsCoverEveryFrameOnceAndBalanceTheRunUp) {
  const struct {
    std::int64_t outputs, skipped;
    int step, count;
  } cases[] = {
      {180, 0, 1, 3},     {9600, 0, 1, 15},  {90, 0, 2, 3},   {600, 9600, 1, 4},
      {432000, 0, 1, 15}, {7, 0, 1, 7},      {1, 0, 1, 1},    {1000, 0, 2, 2},
  };
  // With equal costs and step 1, each segment is about 0.96 times as long as the one before it,
  // since every earlier frame adds 0.04 to the next job's run-up.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outputs << " frames after " << c.skipped << ", step " << c.step << ", "
                                    << c.count << " jobs");
    const std::vector<jobs::Segment> segments = jobs::PlanSegments(c.outputs, c.skipped, c.step, c.count);
    ASSERT_FALSE(segments.empty());
    ASSERT_LE(segments.size(), static_cast<std::size_t>(c.count));
    // The end of the segment just checked; starting at 0 and finishing at outputs, it rules out
    // gaps, overlaps and a wrong order.
    std::int64_t next = 0;
    double most = 0, least = 1e300;
    // A written frame costs 1, and each of the step - 1 Renders between two written frames costs
    // 0.04, so a step of 2 gives 1.04.
    const double frame_cost = 1.0 + kRunUpCost * (c.step - 1);
    for (const jobs::Segment& s : segments) {
      EXPECT_EQ(s.first, next);
      EXPECT_GE(s.count, 1);
      next = s.first + s.count;
      // The run-up counts in Renders, not in written frames, hence first times step. With 9600
      // skipped, even the first job pays 0.04 * 9600 = 384 before it writes anything.
      const double cost = kRunUpCost * static_cast<double>(c.skipped + s.first * c.step) + frame_cost * s.count;
      most = std::max(most, cost);
      least = std::min(least, cost);
    }
    EXPECT_EQ(next, c.outputs);
    // As many jobs as asked where each can have a frame, all finishing within a few frames of each other.
    if (c.outputs >= c.count) {
      EXPECT_EQ(segments.size(), static_cast<std::size_t>(c.count));
      EXPECT_LE(most - least, 2 * frame_cost * static_cast<double>(c.count)) << "most " << most << ", least " << least;
    }
  }
}

// Counts the processors this process may run on, which an affinity mask can make fewer than the
// machine has; 1 if the mask cannot be read.
int Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

TEST(JobsTest, JobsForARun) {
  ::unsetenv("GLIMMERAX_JOB_SEGMENT");
  const int processors = Processors();
  // A job needs 30 frames: 100 / 30 gives 3, and 10 / 30 gives 0, raised to 1. The default stays
  // at one job up to a minute of output, measured in seconds: 1830 frames at 30 fps are 61 s and
  // are split, 3600 at 60 fps are 60 s and are not.
  const struct {
    const char* name;
    int jobs, fps;
    std::int64_t outputs;
    std::vector<KeyPress> presses;
    int want;
  } cases[] = {
      {"--jobs 3", 3, 60, 180, {}, 3},
      {"--jobs 15 for 100 frames: 30 at least each", 15, 60, 100, {}, 3},
      {"--jobs 4 for 10 frames", 4, 60, 10, {}, 1},
      {"default, one minute", 0, 60, 3600, {}, 1},
      {"default, 61 s", 0, 60, 3660, {}, std::min<int>(processors, 3660 / 30)},
      {"default, 61 s at 30 fps", 0, 30, 1830, {}, std::min<int>(processors, 1830 / 30)},
      {"Esc pressed", 3, 60, 1800, {{plat::kVkEscape, 20.0}}, 1},
      {"F5 pressed", 3, 60, 1800, {{plat::kVkF5, 20.0}}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.command = Command::kRender;
    options.jobs = c.jobs;
    options.fps = c.fps;
    options.presses = c.presses;
    EXPECT_EQ(jobs::JobsFor(options, c.outputs), c.want);
  }
  // A job renders its own segment only.
  ::setenv("GLIMMERAX_JOB_SEGMENT", "60,60,1", 1);
  // The variable wins over the 8 jobs asked for, so a job does not split its own segment again.
  Options options;
  options.jobs = 8;
  EXPECT_EQ(jobs::JobsFor(options, 3600), 1);
  ::unsetenv("GLIMMERAX_JOB_SEGMENT");
}

TEST(JobsTest, TheRunUpGoesUndrawnUntilTheConsoleStopsTheColourClear) {
  // The F4 at 1.2 s decides, not the F5 before it: the press already counts at its own time, and
  // the answer stays false from then on.
  const std::vector<KeyPress> console = {{plat::kVkF5, 0.0}, {plat::kVkF4, 1.2}};
  EXPECT_TRUE(jobs::FreshPictureUntil(console, 1.19));
  EXPECT_FALSE(jobs::FreshPictureUntil(console, 1.2));
  EXPECT_FALSE(jobs::FreshPictureUntil(console, 500));
  EXPECT_TRUE(jobs::FreshPictureUntil({{plat::kVkF1, 0.0}, {plat::kVkF7, 3.0}}, 500));
  EXPECT_TRUE(jobs::FreshPictureUntil({}, 500));
}

TEST(JobsTest, AJobsSegmentFromItsParent) {
  // The fields are first, count and encoder_threads. First and threads may be 0, the count may
  // not, and a missing field refuses the whole text.
  const struct {
    const char* text;
    bool ok;
    jobs::Segment want;
  } cases[] = {
      {"120,60,1", true, {120, 60, 1}}, {"0,1,0", true, {0, 1, 0}},   {"5,0,1", false, {}},
      {"-1,5,1", false, {}},            {"3,4", false, {}},          {"x", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ::setenv("GLIMMERAX_JOB_SEGMENT", c.text, 1);
    jobs::Segment got;
    ASSERT_EQ(jobs::ChildSegment(&got), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(got.first, c.want.first);
    EXPECT_EQ(got.count, c.want.count);
    EXPECT_EQ(got.encoder_threads, c.want.encoder_threads);
  }
  ::unsetenv("GLIMMERAX_JOB_SEGMENT");
  // With the variable unset the answer is false, as it is for a malformed value.
  jobs::Segment none;
  EXPECT_FALSE(jobs::ChildSegment(&none));
}

}  // namespace
