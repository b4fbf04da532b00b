// The frame of one Render call, the display toggles and the key table.
#pragma once

#include "frame/display_flags.h"
#include "overlays/sound_overlay.h"

struct VisModule;


void ComposeFrame(VisModule* module);

// WM_KEYDOWN: Esc and F1 to F8, by Windows virtual-key code.
void HandleKeyDown(unsigned virtual_key);
