// The system's generator: the linear congruence and its 15-bit draws.
#include <gtest/gtest.h>

#include <cstdint>

#include "entities/random.h"

namespace {

// Checks Random against fixed draws, against a 64-bit model of its recurrence, and against its own
// earlier output after a second seeding. The generator keeps its state between calls, so each test
// seeds it before drawing and does not depend on the order of the tests.
TEST(RandomTest, FollowsTheRecurrenceFromTheSeed) {
  // state = state * 214013 + 2531011; draw = (state >> 16) & 0x7FFF.
  SeedRandom(1);
  const int from_one[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int expected : from_one) EXPECT_EQ(Random(), expected);

  SeedRandom(0);
  EXPECT_EQ(Random(), 38);  // 2531011 >> 16
}

TEST(RandomTest, MatchesAModelOverManySeedsAndWrapsModulo2To32) {
  const std::uint32_t seeds[] = {0u, 12345u, 0x80000000u, 0xFFFFFFFFu, 4000000000u};
  for (std::uint32_t seed : seeds) {
    SeedRandom(seed);
    std::uint64_t model = seed;
    for (int i = 0; i < 1000; ++i) {
      // The product stays below 2 to the 50, so only the mask wraps the model.
      model = (model * 214013u + 2531011u) & 0xFFFFFFFFu;
      const int draw = Random();
      ASSERT_EQ(draw, static_cast<int>((model >> 16) & 0x7FFF)) << "seed " << seed << " draw " << i;
      ASSERT_GE(draw, 0);
      ASSERT_LE(draw, kRandomMax);
    }
  }
}

TEST(RandomTest, ReseedingRepeatsTheSequence) {
  SeedRandom(777);
  int first[16];
  for (int& v : first) v = Random();
  SeedRandom(777);
  for (int v : first) EXPECT_EQ(Random(), v);
}

}  // namespace
