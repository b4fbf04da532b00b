// The display flags: which parts of the frame are drawn. World setup sets
// them, the keys and the stanza director flip them, the frame reads them.
#pragma once

#include <cstdint>

#include "shell/level.h"

// Display flags (bits of g_level.display_flags).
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
constexpr std::uint32_t kInitialDisplayFlags =
    kShowRoom | kEmptyHook | kCycleColour | kShowSoundOverlay | kClearColour | kShowHud;
static_assert(kInitialDisplayFlags == 0x7E && kInitialDisplayFlags == kDisplayFlagsAtSetup);
