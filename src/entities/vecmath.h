// Vector and angle operations; they fix the angle convention of the hall.
//
// Angles are degrees: x pitch about the x axis, y yaw about the y axis, z
// roll about the z axis, y up. A camera with angles (x, y, z) looks along
// R * (0, 0, -1) with R = Rz(z) * Ry(y) * Rx(x).
#pragma once

// Degrees to radians, as a single-precision value slightly below pi/180
// (bits 0x3C8EFA30).
constexpr float kDegreesToRadians = 0.017453283f;
// Radians to degrees, slightly above 180/pi.
constexpr double kRadiansToDegrees = 57.295808356330845;

// The three components at once; any output may be an input.
inline void VectorCopy(const float in[3], float out[3]) {
  out[0] = in[0];
  out[1] = in[1];
  out[2] = in[2];
}
// out = a + b
inline void VectorAdd(const float a[3], const float b[3], float out[3]) {
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
  out[2] = a[2] + b[2];
}
// out = a - b
inline void VectorSubtract(const float a[3], const float b[3], float out[3]) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}
// out = in * scale
inline void VectorScale(const float in[3], float scale, float out[3]) {
  out[0] = in[0] * scale;
  out[1] = in[1] * scale;
  out[2] = in[2] * scale;
}
// out = start + scale * dir: the point `scale` along dir from start.
inline void VectorMA(const float start[3], float scale, const float dir[3], float out[3]) {
  out[0] = start[0] + scale * dir[0];
  out[1] = start[1] + scale * dir[1];
  out[2] = start[2] + scale * dir[2];
}
// a . b, summed from x to z.
inline float DotProduct(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Writes forward = R(0,0,-1), right = R(1,0,0), up = R(0,1,0); any output may
// be null, and any output may be the angles vector itself.
void DirectionsFromAngles(const float angles[3], float forward[3], float right[3], float up[3]);
// Scales v to unit length in place and returns its old length; a zero
// vector is left alone and 0 returned.
float NormalizeVector(float v[3]);
// Yaw in [0, 360) whose forward direction points along v's horizontal part.
float YawOfVector(const float v[3]);
// Pitch and yaw that turn (0, 0, -1) onto v; roll 0.
void AnglesFromVector(const float v[3], float angles[3]);
