// The camera of the current frame. The GL context set-up starts it at its
// height, world setup clears it, the frame and the camera edicts set it.
#pragma once

// World units, and degrees (x pitch, y yaw, z roll).
inline float g_view_origin[3] = {0.0f, 0.0f, 0.0f};
inline float g_view_angles[3] = {0.0f, 0.0f, 0.0f};

// Replaces the model-view matrix with the view of the camera: the identity,
// rotations by minus the view angles x, y, z about their axes, then the
// translation by minus the view origin.
void LoadView();
