// The frame of one Render call, the display toggles and the key table.
#pragma once

#include "entities/overlay_flags.h"
#include "frame/display_flags.h"

struct VisModule;

extern float g_fade_value;  // 1.0 at load, never reset

void ComposeFrame(VisModule* module);

// WM_KEYDOWN: Esc and F1 to F8, by Windows virtual-key code.
void HandleKeyDown(unsigned virtual_key);
