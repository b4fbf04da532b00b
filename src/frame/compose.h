// The frame of one Render call, the display toggles and the key table.
#pragma once

#include "overlays/sound_overlay.h"
#include "shell/display_flags.h"

struct VisModule;


void ComposeFrame(VisModule* module);

// WM_KEYDOWN, by Windows virtual-key code: the press of its row in the key
// table (overlays/keys.h); other keys do nothing.
void HandleKeyDown(unsigned virtual_key);
