// The orbiting camera.
#include "entities/orbit.h"

#include "entities/vecmath.h"
#include "shell/camera.h"

// Places the origin first, because the view angles are then taken from the vector that leads from
// that origin back to the target.
void OrbitCamera(const float target[3], const float angles[3], float distance) {
  float forward[3];
  DirectionsFromAngles(angles, forward, nullptr, nullptr);
  VectorMA(target, distance, forward, g_level.view_origin);
  float to_target[3];
  VectorSubtract(target, g_level.view_origin, to_target);
  AnglesFromVector(to_target, g_level.view_angles);
}
