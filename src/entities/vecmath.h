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
