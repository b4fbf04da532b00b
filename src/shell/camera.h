// The camera of the current frame. The GL context set-up starts it at its
// height, world setup clears it, the frame and the camera edicts set it.
#pragma once

#include "shell/level.h"  // the view origin and angles are the level's

// Replaces the model-view matrix with the view of the camera: the identity,
// rotations by minus the view angles x, y, z about their axes, then the
// translation by minus the view origin.
void LoadView();
