// The camera that orbits a target: the camera edicts' on_view all place the
// view this way.
#pragma once

// Puts the view origin `distance` along the forward direction of `angles`
// from `target` and turns the view angles to look back at the target (roll
// 0). The caller loads the view.
void OrbitCamera(const float target[3], const float angles[3], float distance);
