// The ten spectrum bars behind their glass pane, and the waveform line.
#pragma once

#include <cstdint>

#include "shell/level.h"

struct VisModule;

// Bits of g_level.overlay_flags: which parts of the overlay show. World setup
// sets them, the keys toggle them.
enum OverlayFlag : std::uint32_t {
  kShowSpectrumBars = 0x2,
  kShowWaveform = 0x4,
};
constexpr std::uint32_t kInitialOverlayFlags = kShowSpectrumBars;
static_assert(kInitialOverlayFlags == kOverlayFlagsAtSetup);

void DrawSoundOverlay(VisModule* module);
void DrawSpectrumBars(VisModule* module);
void DrawWaveform(const float position[3], VisModule* module);
