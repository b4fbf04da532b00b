// The frame of one Render call, the display toggles and the key table.
#pragma once

#include <cstdint>

#include "entities/overlay_flags.h"
#include "frame/display_flags.h"

struct VisModule;

extern float g_fade_value;  // 1.0 at load, never reset

// At most three flashes of the whole picture in any one second: a rise of the
// dimmed hall's light comes more than a third of a second after the last
// flash, counted from its end (the last frame the picture was undarkened).
constexpr std::uint32_t kMinFlashGapMs = 340;

// The light that the global dimming darkens by, followed every frame; never
// reset (a clock that went back counts as long enough ago).
struct DimmedLight {
  float level = 0.0f;
  std::uint32_t last_flash_ms = 0;  // the millisecond clock at the last flash's rise or end
  bool flashed = false;             // false: no rise yet
};
extern DimmedLight g_dimmed_light;

void ComposeFrame(VisModule* module);

// WM_KEYDOWN: Esc and F1 to F8, by Windows virtual-key code.
void HandleKeyDown(unsigned virtual_key);
