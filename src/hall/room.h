// The room, the disco light and the wandering disco colour.
#pragma once

struct VisModule;

// GL texture name of the wall image uploaded as "Chrome"; bound by the
// spectrum pane and the lift.
extern int g_chrome_texture;
// The disco colour (red, green, blue), stepped by CycleDiscoColour.
extern float g_disco_colour[3];

void LoadRoomTextures();
void DrawRoom(VisModule* module);
void CycleDiscoColour(VisModule* module);
