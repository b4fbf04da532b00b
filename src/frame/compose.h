// The frame of one Render call, the display toggles and the key table.
#pragma once

#include <cstdint>

#include "overlays/sound_overlay.h"
#include "shell/display_flags.h"

struct VisModule;


// At most three flashes of the whole picture in any one second: a rise of the
// dimmed hall's light comes more than a third of a second after the last
// flash, counted from its end (the last frame the picture was undarkened).
constexpr std::uint32_t kMinFlashGapMs = 340;


void ComposeFrame(VisModule* module);

// WM_KEYDOWN, by Windows virtual-key code: the press of its row in the key
// table (overlays/keys.h); other keys do nothing.
void HandleKeyDown(unsigned virtual_key);
