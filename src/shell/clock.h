// The clock values that Render keeps and everything that schedules or
// animates by time reads.
#pragma once

#include <cstdint>

#include "shell/level.h"

// The world time and the animation phase are the level's (g_level), the
// next tick time persists (g_persistent).
// Whether the time `a` lies after the time `b`. The clock wraps every 49.7
// days, so the order is the sign of their 32-bit difference: right across
// the wrap for any two times less than 24.8 days apart.
constexpr bool TimeAfter(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) > 0; }

// The world time `ms` from now, as a field that keeps a time stores it: 0
// means none there, so a sum that wraps onto 0 is taken a millisecond later.
inline std::uint32_t WorldTimeIn(std::uint32_t ms) {
  const std::uint32_t at = g_level.world_time + ms;
  return at != 0 ? at : 1;
}
