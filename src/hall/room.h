// The room, the disco light and the wandering disco colour.
#pragma once

#include "entities/room_shared.h"


// Degrees the disco light is turned about the y axis; 0 at load, 2 more per
// drawn room, never reset and never wrapped.
extern float g_disco_light_angle;

// The colour cycle behind the disco colour. Only the room changes it; it is
// never reset, so its random start happens once per loading of the library.
struct DiscoCycle {
  float red, green, blue;              // each 0..1 once started
  float red_step, green_step, blue_step;
};
// A red component of exactly this value marks a cycle not yet started.
constexpr float kDiscoCycleNotStarted = 666.0f;
constexpr DiscoCycle kDiscoCycleAtLoad = {kDiscoCycleNotStarted, 0.0f, 0.0f, 0.07f, 0.03f, 0.04f};
extern DiscoCycle g_disco_cycle;

// Reads the floor, wall, chrome and disco light images into records of the
// room's own and uploads them, reporting each image that cannot be read.
void LoadRoomTextures();
// Floor with its opening, the walls facing in, and the disco light at the
// beat level's opacity. Leaves the depth test off.
void DrawRoom();
// One step of the colour cycle, stored as the disco colour.
void CycleDiscoColour();
