// The frame of one Render call, the display toggles and the key table.
#pragma once

#include <cstdint>

#include "entities/overlay_flags.h"

struct VisModule;

// Display flags (bits of g_display_flags).
enum DisplayFlag : std::uint32_t {
  kShowConsole = 0x001,      // console backdrop instead of an identity matrix
  kShowRoom = 0x002,
  kEmptyHook = 0x004,        // selects nothing
  kCycleColour = 0x008,
  kShowSoundOverlay = 0x010,
  kClearColour = 0x020,      // clear the colour buffer, not only depth
  kShowHud = 0x040,
  kShowHelp = 0x080,
  kGlobalLighting = 0x100,   // darken by one minus the beat level
};
constexpr std::uint32_t kInitialDisplayFlags = 0x7E;

extern std::uint32_t g_display_flags;
extern float g_fade_value;  // 1.0 at load, never reset

void ComposeFrame(VisModule* module);

// WM_KEYDOWN: Esc and F1 to F8, by Windows virtual-key code.
void HandleKeyDown(unsigned virtual_key);
