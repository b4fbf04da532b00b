// The room, the disco light and the wandering disco colour.
#pragma once

#include "shell/level.h"       // the disco colour and the chrome texture
#include "shell/persistent.h"  // the disco cycle and the light's angle


// Reads the floor, wall, chrome and disco light images into records of the
// room's own and uploads them, reporting each image that cannot be read.
void LoadRoomTextures();
// Frees the pixel buffers of those records.
void ReleaseRoomTextures();
// Floor with its opening, the walls facing in, and the disco light at the
// beat level's opacity. Leaves the depth test off.
void DrawRoom();
// One step of the colour cycle, stored as the disco colour.
void CycleDiscoColour();
