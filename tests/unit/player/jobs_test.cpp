// render --jobs: the plan of the segments (every frame once, in order, the
// jobs' run-up to their start balanced against their length, each job's
// range in pieces), the piece a job takes when its own are done, how many
// jobs a run gets, and when the undrawn run-up is allowed.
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

constexpr double kRunUpCost = 0.03;  // an undrawn Render against a written frame

TEST(JobsTest, SegmentsCoverEveryFrameOnceAndBalanceTheRunUp) {
  const struct {
    std::int64_t outputs, skipped;
    int step, count;
  } cases[] = {
      {180, 0, 1, 3},     {9600, 0, 1, 15},  {90, 0, 2, 3},   {600, 9600, 1, 4},
      {432000, 0, 1, 15}, {7, 0, 1, 7},      {1, 0, 1, 1},    {1000, 0, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outputs << " frames after " << c.skipped << ", step " << c.step << ", "
                                    << c.count << " jobs");
    const jobs::Plan plan = jobs::PlanSegments(c.outputs, c.skipped, c.step, c.count, kRunUpCost);
    ASSERT_EQ(plan.pieces.size(), plan.owner.size());
    // Each job's pieces one range; the ranges as segments.
    std::vector<jobs::Segment> segments;
    for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
      EXPECT_EQ(plan.pieces[i].first, i == 0 ? 0 : plan.pieces[i - 1].first + plan.pieces[i - 1].count);
      // A piece of 30 frames at least, unless it is its job's whole range.
      const auto alone = std::count(plan.owner.begin(), plan.owner.end(), plan.owner[i]) == 1;
      EXPECT_TRUE(plan.pieces[i].count >= 30 || alone) << "piece " << i << ": " << plan.pieces[i].count;
      if (i == 0 || plan.owner[i] != plan.owner[i - 1]) {
        EXPECT_EQ(plan.owner[i], static_cast<int>(segments.size()));
        segments.push_back(plan.pieces[i]);
      } else {
        segments.back().count += plan.pieces[i].count;
      }
    }
    ASSERT_FALSE(segments.empty());
    ASSERT_LE(segments.size(), static_cast<std::size_t>(c.count));
    std::int64_t next = 0;
    double most = 0, least = 1e300;
    const double frame_cost = 1.0 + kRunUpCost * (c.step - 1);
    for (const jobs::Segment& s : segments) {
      EXPECT_EQ(s.first, next);
      EXPECT_GE(s.count, 1);
      next = s.first + s.count;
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
  const int processors = Processors();
  const struct {
    const char* name;
    int jobs, fps;
    std::int64_t outputs;
    std::vector<KeyPress> presses;
    int want;
  } cases[] = {
      {"--jobs 2", 2, 60, 180, {}, std::min(processors, 2)},
      {"--jobs 15 for 100 frames: 30 at least each", 15, 60, 100, {}, std::min(processors, 3)},
      {"--jobs 4 for 10 frames", 4, 60, 10, {}, 1},
      {"default, one minute", 0, 60, 3600, {}, 1},
      {"default, 61 s", 0, 60, 3660, {}, std::min<int>(processors, 3660 / 30)},
      {"default, 61 s at 30 fps", 0, 30, 1830, {}, std::min<int>(processors, 1830 / 30)},
      {"--jobs above the processors", kMaxJobs, 60, 100000, {}, processors},
      {"Esc pressed", 2, 60, 1800, {{plat::kVkEscape, 20.0}}, 1},
      {"F5 pressed", 2, 60, 1800, {{plat::kVkF5, 20.0}}, std::min(processors, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.command = Command::kRender;
    options.jobs = c.jobs;
    options.fps = c.fps;
    options.presses = c.presses;
    std::string note;
    EXPECT_EQ(jobs::JobsFor(options, c.outputs, &note), c.want);
    // Fewer than asked for the processors' sake: said why.
    EXPECT_EQ(!note.empty(), c.jobs > processors) << note;
  }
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

TEST(JobsTest, AJobDoneTakesTheLastPieceOfTheJobWithMostLeftAhead) {
  // Three jobs of four pieces of 100 frames: job 0 has 0-399, job 1 400-799, job 2 800-1199.
  jobs::Plan plan;
  for (int i = 0; i < 12; ++i) {
    plan.pieces.push_back({i * 100, 100});
    plan.owner.push_back(i / 4);
  }
  std::vector<bool> taken(12, false);
  const auto take = [&](std::initializer_list<int> pieces) {
    for (int p : pieces) taken[static_cast<std::size_t>(p)] = true;
  };
  EXPECT_EQ(jobs::PieceToTake(plan, taken, 1, 0), 4);  // its own, in order
  take({0, 1, 2, 3, 4, 5, 8});
  EXPECT_EQ(jobs::PieceToTake(plan, taken, 0, 400), 11);  // job 2 has three left, job 1 two
  take({11});
  EXPECT_EQ(jobs::PieceToTake(plan, taken, 0, 1200), -1);  // none lies ahead
  // Job 1 with two left (6, 7) against job 2 with two (9, 10): a tie goes to the piece furthest ahead.
  EXPECT_EQ(jobs::PieceToTake(plan, taken, 0, 400), 10);
  // A last piece left is taken too; one behind is not.
  std::vector<bool> one_left(12, true);
  one_left[7] = false;
  EXPECT_EQ(jobs::PieceToTake(plan, one_left, 2, 400), 7);
  EXPECT_EQ(jobs::PieceToTake(plan, one_left, 2, 701), -1);
}

}  // namespace
