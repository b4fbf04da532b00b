// The keys of the plug-in's window, one row each: what a press does and the
// line the help screen lists for it. The key handler and the help screen read
// the rows; the page's key list and help table are made from them, and the
// README's table of keys is checked against them. A new key is one row.
#pragma once

#include <cstdint>

#include "overlays/sound_overlay.h"
#include "platform/platform.h"
#include "shell/display_flags.h"

struct KeyRow {
  unsigned virtual_key;      // Windows virtual-key code
  const char* name;          // as the help screen and the README write the key
  void (*press)(const KeyRow& row);
  std::uint32_t bits;        // the flags the press changes
  std::uint32_t other_bits;  // SwitchDisplayFlags: the flags that take turns with bits
  const char* help;          // the help screen's line after "name: "; none: not listed
  const char* does;          // what it does, in the words of the page and the README
};

// The presses a row can name.
void PostQuit(const KeyRow& row);              // the host then calls Quit
void FlipDisplayFlags(const KeyRow& row);      // bits of the display flags
void FlipOverlayFlags(const KeyRow& row);      // bits of the overlay flags
// Bits set: they go and other_bits come; otherwise other_bits go and bits come.
void SwitchDisplayFlags(const KeyRow& row);
void FlipArticulatedDancer(const KeyRow& row);  // its visible bit, when it exists

inline constexpr KeyRow kKeys[] = {
    {plat::kVkF1, "F1", FlipDisplayFlags, kShowHelp, 0, "Help", "the help screen on and off"},
    {plat::kVkF2, "F2", FlipOverlayFlags, kShowSpectrumBars, 0, "Toggle spectrum analyzer ON/OFF",
     "spectrum bars on and off"},
    {plat::kVkF3, "F3", FlipOverlayFlags, kShowWaveform, 0, "Toggle wave rendering ON/OFF",
     "the waveform on and off"},
    {plat::kVkF4, "F4", SwitchDisplayFlags, kShowConsole, kClearColour, "Toggle Console ON/OFF",
     "the console backdrop on and off"},
    {plat::kVkF5, "F5", FlipDisplayFlags, kShowHud, 0, "Toggle HUD ON/OFF", "the HUD on and off"},
    {plat::kVkF6, "F6", FlipDisplayFlags, kShowSoundOverlay, 0, "Toggle Flush ON/OFF",
     "the sound overlay on and off"},
    {plat::kVkF7, "F7", FlipDisplayFlags, kGlobalLighting, 0, "Toggle Global DSP Lighting ON/OFF",
     "lighting by the music on and off"},
    {plat::kVkF8, "F8", FlipArticulatedDancer, 0, 0, "Toggle Skeletal Model Overlay ON/OFF",
     "the jointed figure on and off"},
    {plat::kVkEscape, "Esc", PostQuit, 0, 0, nullptr, "ends the show"},
};

// The row of a virtual-key code, or none.
const KeyRow* FindKey(unsigned virtual_key);
