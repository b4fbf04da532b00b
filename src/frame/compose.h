// The frame of one Render call, the display toggles and the key table.
#pragma once

#include "entities/overlay_flags.h"
#include "shell/display_flags.h"

struct VisModule;

extern float g_fade_value;  // 1.0 at load, never reset

void ComposeFrame(VisModule* module);

// WM_KEYDOWN, by Windows virtual-key code: the press of its row in the key
// table (overlays/keys.h); other keys do nothing.
void HandleKeyDown(unsigned virtual_key);
