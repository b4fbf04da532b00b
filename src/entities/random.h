// The system's one pseudo-random generator.
#pragma once

#include <cstdint>

constexpr int kRandomMax = 0x7FFF;

// state = state * 214013 + 2531011 (mod 2^32).
void SeedRandom(std::uint32_t seed);
// (state >> 16) & 0x7FFF: 0 .. 32767.
int Random();
