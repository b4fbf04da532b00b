// What the room makes that other pieces read: the disco colour and the
// chrome texture.
#pragma once

#include "shell/level.h"  // the disco colour is the level's

// GL texture name of the wall image uploaded a second time as "Chrome";
// bound by the spectrum pane and the lift.
inline int g_chrome_texture = 0;
