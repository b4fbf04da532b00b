// Vector and angle operations.
#include "entities/vecmath.h"

#include <bit>
#include <cmath>
#include <cstdint>

// Converts between angles in degrees and direction vectors. AnglesFromVector builds on
// YawOfVector, and DirectionsFromAngles turns its result back into the same direction, so the
// signs in these functions must change together. The assertion stops the build if an edited
// literal rounds to other bits.
static_assert(std::bit_cast<std::uint32_t>(kDegreesToRadians) == 0x3C8EFA30u);

void DirectionsFromAngles(const float angles[3], float forward[3], float right[3], float up[3]) {
  const float ax = angles[0] * kDegreesToRadians;
  const float ay = angles[1] * kDegreesToRadians;
  const float az = angles[2] * kDegreesToRadians;
  const float sx = std::sin(ax), cx = std::cos(ax);
  const float sy = std::sin(ay), cy = std::cos(ay);
  const float sz = std::sin(az), cz = std::cos(az);
  if (forward) {
    forward[0] = -(cx * cz * sy) - sx * sz;
    forward[1] = cz * sx - cx * sy * sz;
    forward[2] = -(cy * cx);
  }
  if (right) {
    right[0] = cy * cz;
    right[1] = cy * sz;
    right[2] = -sy;
  }
  if (up) {
    up[0] = cz * sy * sx - cx * sz;
    up[1] = cx * cz + sy * sx * sz;
    up[2] = cy * sx;
  }
}

float NormalizeVector(float v[3]) {
  const float length = std::sqrt(v[0] * v[0] + (v[1] * v[1] + v[2] * v[2]));
  if (length != 0.0f) {
    const float inverse = 1.0f / length;
    v[0] *= inverse;
    v[1] *= inverse;
    v[2] *= inverse;
  }
  return length;
}

float YawOfVector(const float v[3]) {
  const float x = v[0], z = v[2];
  // On the axes the yaw is exact; a vector with no horizontal part gets 90.
  if (z == 0.0f) return x > 0.0f ? 270.0f : 90.0f;
  if (x == 0.0f) return z > 0.0f ? 180.0f : 0.0f;
  // atan2 in double, like the constant, rounded to float once.
  const double x2 = x, z2 = z;
  // For x = 3, z = 3 this gives -135, which becomes 225 below.
  float yaw = static_cast<float>(std::atan2(-x2, -z2) * kRadiansToDegrees);
  if (yaw < 0.0f) yaw += 360.0f;
  return yaw;
}

void AnglesFromVector(const float v[3], float angles[3]) {
  const float yaw = YawOfVector(v);
  const float h = std::sqrt(v[2] * v[2] + v[0] * v[0]);
  const double y2 = v[1], h2 = h;
  float pitch = static_cast<float>(std::atan2(-y2, h2) * kRadiansToDegrees);
  if (pitch < 0.0f) pitch += 360.0f;
  // The result lies in (-360, 0]: a vector rising at 45 degrees gives -45, then 315, and is stored
  // as -315, which is the same turn as +45.
  angles[0] = -pitch;
  angles[1] = yaw;
  angles[2] = 0.0f;
}
