// The frame of one Render call, the display toggles and the key table.
#pragma once

#include <cstdint>

#include "frame/display_flags.h"
#include "overlays/sound_overlay.h"

struct VisModule;


// At most three flashes of the whole picture in any one second: a rise of the
// dimmed hall's light comes more than a third of a second after the last
// flash, counted from its end (the last frame the picture was undarkened).
constexpr std::uint32_t kMinFlashGapMs = 340;


void ComposeFrame(VisModule* module);

// WM_KEYDOWN: Esc and F1 to F8, by Windows virtual-key code.
void HandleKeyDown(unsigned virtual_key);
