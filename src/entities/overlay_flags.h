// The overlay flags: which parts of the sound overlay show. World setup sets
// them, the keys toggle them, the sound overlay reads them.
#pragma once

#include <cstdint>

// Bits of g_overlay_flags.
enum OverlayFlag : std::uint32_t {
  kShowSpectrumBars = 0x2,
  kShowWaveform = 0x4,
};
constexpr std::uint32_t kInitialOverlayFlags = kShowSpectrumBars;

inline std::uint32_t g_overlay_flags = kInitialOverlayFlags;
