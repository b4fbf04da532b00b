// What the room makes that other pieces read: the disco colour and the
// chrome texture.
#pragma once

// The disco colour (red, green, blue), stepped by the room's colour cycle;
// world setup returns it to black.
inline float g_disco_colour[3] = {0.0f, 0.0f, 0.0f};

// GL texture name of the wall image uploaded a second time as "Chrome";
// bound by the spectrum pane and the lift.
inline int g_chrome_texture = 0;
