// Small vector and rotation helpers for building meshes and poses.
#pragma once

#include <cmath>

#include "md2_encode.h"

namespace gfx {

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed: x cross y gives z. Swapping the arguments flips the result, so the corner order of
// a triangle decides which way its normal points.
inline Vec3 CrossV(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
// A zero vector has no direction and gives straight up instead of dividing by zero; (0, 3, 4) has
// length 5 and gives (0, 0.6, 0.8).
inline Vec3 Unit(Vec3 a) {
  const float l = Length(a);
  return l > 0 ? a * (1.0f / l) : Vec3{0, 1, 0};
}
// t is not clamped: 0 gives a, 1 gives b, and 1.5 runs half the distance past b.
inline Vec3 LerpV(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

constexpr float kDeg = 3.14159265358979f / 180.0f;

// Rotation matrix, rows.
struct Mat3 {
  // Starts as the identity; RotX, RotY and RotZ rely on this and set just the four entries that
  // differ.
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 operator*(Vec3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  // The right-hand matrix acts first: (A * B) * v equals A * (B * v).
  Mat3 operator*(const Mat3& o) const {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
  }
  Vec3 Col(int j) const { return {m[0][j], m[1][j], m[2][j]}; }
  // The result sends the x, y and z axes to the three vectors given. It is a rotation only if they
  // are unit length, perpendicular and right-handed, which is not checked.
  static Mat3 FromCols(Vec3 x, Vec3 y, Vec3 z) {
    Mat3 r;
    r.m[0][0] = x.x, r.m[1][0] = x.y, r.m[2][0] = x.z;
    r.m[0][1] = y.x, r.m[1][1] = y.y, r.m[2][1] = y.z;
    r.m[0][2] = z.x, r.m[1][2] = z.y, r.m[2][2] = z.z;
    return r;
  }
};

// A positive angle turns y towards z: 90 degrees takes (0, 1, 0) to (0, 0, 1).
inline Mat3 RotX(float deg) {
  const float c = std::cos(deg * kDeg), s = std::sin(deg * kDeg);
  Mat3 r;
  r.m[1][1] = c, r.m[1][2] = -s, r.m[2][1] = s, r.m[2][2] = c;
  return r;
}
// A positive angle turns z towards x, hence the minus sign in the lower row here.
inline Mat3 RotY(float deg) {
  const float c = std::cos(deg * kDeg), s = std::sin(deg * kDeg);
  Mat3 r;
  r.m[0][0] = c, r.m[0][2] = s, r.m[2][0] = -s, r.m[2][2] = c;
  return r;
}
// A positive angle turns x towards y.
inline Mat3 RotZ(float deg) {
  const float c = std::cos(deg * kDeg), s = std::sin(deg * kDeg);
  Mat3 r;
  r.m[0][0] = c, r.m[0][1] = -s, r.m[1][0] = s, r.m[1][1] = c;
  return r;
}

}  // namespace gfx
