// The clock values that Render keeps and everything that schedules or
// animates by time reads.
#pragma once

#include <cstdint>

inline std::uint32_t g_world_time = 0;      // ms; changed only by world setup and the 50 ms tick
inline std::uint32_t g_next_tick_time = 0;  // ms; the reading after which the next tick runs
inline float g_animation_phase = 0.0f;      // MD2 key-frame blend, 0 after world setup
