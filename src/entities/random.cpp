// The system's one pseudo-random generator: a 32-bit linear congruence.
#include "entities/random.h"

static std::uint32_t g_random_state = 0;

void SeedRandom(std::uint32_t seed) { g_random_state = seed; }

int Random() {
  g_random_state = g_random_state * 214013u + 2531011u;
  return static_cast<int>((g_random_state >> 16) & kRandomMax);
}
