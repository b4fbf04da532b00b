// The angle convention: directions from angles against rotation matrices,
// normalizing, the yaw with its axis cases, and vectors back to angles with
// the system's slightly-off constants.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "entities/vecmath.h"

namespace {

using Vec = std::array<double, 3>;
using Mat = std::array<std::array<double, 3>, 3>;

// The empty braces zero the result, which the summing loop relies on. In the product, b acts first
// on a column vector and a second, so the argument order is the rotation order.
Mat Mul(const Mat& a, const Mat& b) {
  Mat m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}

// Treats v as a column vector, so a unit axis picks out one column of m: {1, 0, 0} gives the first
// column and {0, 0, -1} the third column negated.
Vec Apply(const Mat& m, const Vec& v) {
  Vec r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

// R = Rz(z) Ry(y) Rx(x), right-handed about the fixed axes.
Mat Rotation(const float angles[3]) {
  // The reference uses the double-precision factor rather than kDegreesToRadians, so the expected
  // directions do not share the rounding of the code under test.
  const double d = 3.14159265358979323846 / 180.0;
  const double x = angles[0] * d, y = angles[1] * d, z = angles[2] * d;
  const Mat rx = {{{1, 0, 0}, {0, std::cos(x), -std::sin(x)}, {0, std::sin(x), std::cos(x)}}};
  const Mat ry = {{{std::cos(y), 0, std::sin(y)}, {0, 1, 0}, {-std::sin(y), 0, std::cos(y)}}};
  const Mat rz = {{{std::cos(z), -std::sin(z), 0}, {std::sin(z), std::cos(z), 0}, {0, 0, 1}}};
  // Rotations do not commute: x is applied first, then y, then z. Another order would still agree
  // for cases with one nonzero angle but not for mixed ones such as {10, 20, 30}.
  return Mul(rz, Mul(ry, rx));
}

// Widens each float to double for the comparison and names the vector and component in the
// message, since one test calls this for several vectors.
void ExpectNear(const float* got, const Vec& want, double tolerance, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " component " << i;
}

TEST(VecmathTest, ConstantsHaveTheirExactValues) {
  // The bit pattern pins the single-precision constant itself. Its value is about 9.4e-9 below
  // pi/180, which is where the small drift in the direction tests comes from.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(kDegreesToRadians), 0x3C8EFA30u);
  EXPECT_EQ(static_cast<double>(kDegreesToRadians), 0.017453283071517944);
  // True 180/pi is about 57.2957795, so this constant is about 2.9e-5 too large. A quarter turn of
  // pi/2 therefore converts to about 90.0000453 degrees, a number that returns in the expected
  // values further down.
  EXPECT_EQ(kRadiansToDegrees, 57.295808356330845);
}

TEST(VecmathTest, DirectionsMatchTheRotationOfTheAxes) {
  // Single-axis turns come first, then mixed ones. The last row goes beyond a full turn in two
  // angles, which must work without wrapping them first.
  const float cases[][3] = {
      {0, 0, 0},   {0, 90, 0},   {90, 0, 0},      {0, 0, 90},     {30, 0, 0},    {0, 45, 0},
      {0, 0, -60}, {10, 20, 30}, {-35, 200, 15},  {89, 271, -45}, {-90, 90, 90}, {400, -725, 33},
  };
  for (const auto& a : cases) {
    SCOPED_TRACE(::testing::Message() << "angles " << a[0] << " " << a[1] << " " << a[2]);
    const Mat r = Rotation(a);
    float forward[3], right[3], up[3];
    DirectionsFromAngles(a, forward, right, up);
    // The degree factor is a little below pi/180, so large angles drift a bit.
    ExpectNear(forward, Apply(r, {0, 0, -1}), 2e-5, "forward");
    // The largest angle, 725 degrees, times the factor's shortfall of about 9.4e-9 gives some
    // 6.9e-6 radians of drift, so 2e-5 leaves room for it and for float rounding.
    ExpectNear(right, Apply(r, {1, 0, 0}), 2e-5, "right");
    ExpectNear(up, Apply(r, {0, 1, 0}), 2e-5, "up");
  }
}

TEST(VecmathTest, DirectionsAtTheNamedAngles) {
  // Sines of zero are exactly 0 and cosines exactly 1, so exact comparison is possible here. A
  // negative zero would also pass, since it compares equal to 0.
  const float zero[3] = {0, 0, 0};
  float f[3], r[3], u[3];
  DirectionsFromAngles(zero, f, r, u);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[1], 0.0f);
  EXPECT_EQ(f[2], -1.0f);
  EXPECT_EQ(r[0], 1.0f);
  EXPECT_EQ(r[1], 0.0f);
  EXPECT_EQ(r[2], 0.0f);
  EXPECT_EQ(u[0], 0.0f);
  EXPECT_EQ(u[1], 1.0f);
  EXPECT_EQ(u[2], 0.0f);

  // A positive yaw turns forward from -z towards -x. The cosine of the rounded quarter turn is not
  // exactly 0, hence the tolerance.
  const float yaw90[3] = {0, 90, 0};
  DirectionsFromAngles(yaw90, f, nullptr, nullptr);
  EXPECT_NEAR(f[0], -1.0f, 1e-6);
  EXPECT_NEAR(f[1], 0.0f, 1e-6);
  EXPECT_NEAR(f[2], 0.0f, 1e-6);
}

TEST(VecmathTest, OutputsAreOptionalAndMayBeTheAnglesThemselves) {
  const float angles[3] = {25, 130, -40};
  float f[3], r[3], u[3];
  DirectionsFromAngles(angles, f, r, u);

  // The sevens would show up if the call left this output unwritten. Exact equality also demands
  // that leaving out the other outputs does not change the arithmetic.
  float only_right[3] = {7, 7, 7};
  DirectionsFromAngles(angles, nullptr, only_right, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(only_right[i], r[i]);

  // The result can equal f only if the three angles have been read before the first component is
  // written over them.
  float in_place[3] = {25, 130, -40};
  DirectionsFromAngles(in_place, in_place, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(in_place[i], f[i]);

  // Here the last output overwrites the angles while forward goes elsewhere, so both results have
  // to come from the angles as they were on entry.
  float up_in_place[3] = {25, 130, -40};
  float f2[3];
  DirectionsFromAngles(up_in_place, f2, nullptr, up_in_place);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f2[i], f[i]);
    EXPECT_EQ(up_in_place[i], u[i]);
  }

  DirectionsFromAngles(angles, nullptr, nullptr, nullptr);  // nothing wanted
}

TEST(VecmathTest, NormalizeReturnsTheLengthAndScalesInPlace) {
  // A 3-4-5 triangle gives a length of exactly 5 and the unit vector 3/5, 0, 4/5.
  float v[3] = {3, 0, 4};
  EXPECT_EQ(NormalizeVector(v), 5.0f);
  EXPECT_FLOAT_EQ(v[0], 0.6f);
  EXPECT_EQ(v[1], 0.0f);
  EXPECT_FLOAT_EQ(v[2], 0.8f);

  // A zero vector has no direction: the length is 0 and the components stay 0. Dividing by that
  // length would give NaN, which fails these equality checks.
  float zero[3] = {0, 0, 0};
  EXPECT_EQ(NormalizeVector(zero), 0.0f);
  EXPECT_EQ(zero[0], 0.0f);
  EXPECT_EQ(zero[1], 0.0f);
  EXPECT_EQ(zero[2], 0.0f);

  // 4 + 100 + 121 = 225, so the length is exactly 15. The negative component checks that scaling
  // keeps the sign.
  float w[3] = {-2, 10, 11};
  EXPECT_EQ(NormalizeVector(w), 15.0f);
  EXPECT_NEAR(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]), 1.0, 1e-6);
  EXPECT_LT(w[0], 0.0f);
}

TEST(VecmathTest, YawOfVector) {
  struct Case {
    float v[3];
    float yaw;
  };
  // Yaw is 0 along -z and grows through -x, +z and +x. The y component plays no part, so a
  // vertical vector gives the same 90 as the zero vector. The comparison is exact, while the
  // scaled constant would give about 90.0000453 for a quarter turn.
  const Case axes[] = {
      {{0, 0, -1}, 0.0f},  {{-1, 0, 0}, 90.0f}, {{0, 0, 1}, 180.0f}, {{1, 0, 0}, 270.0f},
      {{0, 5, 0}, 90.0f},  {{0, 0, 0}, 90.0f},  {{0, -3, -2}, 0.0f}, {{4, 9, 0}, 270.0f},
      {{0, 1, 0.5f}, 180.0f},
  };
  for (const Case& c : axes) EXPECT_EQ(YawOfVector(c.v), c.yaw) << c.v[0] << " " << c.v[1] << " " << c.v[2];

  // Off the axes the general formula shows the constant.
  const Case general[] = {
      {{-1, 0, -1}, 45.000022888183594f},
      {{1, 0, -1}, 314.9999771118164f},
      {{-1, 7, 1}, 135.00006103515625f},
      {{1, 0, 1}, 224.99993896484375f},
  };
  // An eighth of a turn times the large constant is 45.0000227; on the +x side the result is that
  // much short of 360, about 314.9999773. The y of 7 in the third row must not matter.
  for (const Case& c : general) {
    const float want = c.yaw;
    // Neighbouring floats near 315 are about 3.1e-5 apart, so this tolerance still demands the
    // exact single there. The two checks below hold the result in the range from 0 up to, but not
    // including, 360.
    EXPECT_NEAR(YawOfVector(c.v), want, 2e-5) << c.v[0] << " " << c.v[2];
    EXPECT_GE(YawOfVector(c.v), 0.0f);
    EXPECT_LT(YawOfVector(c.v), 360.0f);
  }
}

// atan2 is taken in double and scaled by the double constant, then rounded
// once to single precision; a single-precision atan2 lands an ulp or two off.
TEST(VecmathTest, YawAndPitchRoundOnceFromDouble) {
  struct Case {
    float v[3];
    float pitch, yaw;
  };
  // The pitch rows use the same ratios as the yaw rows, 1/2, 1/4 and 1/7, with y in place of x.
  // The angle for 1/2 is about 26.5650512 degrees, which the large constant lifts to 26.5650654.
  const Case cases[] = {
      {{-1, 0, -2}, 0.0f, 26.5650654f},
      {{-1, 0, -4}, 0.0f, 14.0362501f},
      {{-1, 0, -7}, 0.0f, 8.13010597f},
      {{0, -1, -2}, -26.5650654f, 0.0f},
      {{0, -1, -4}, -14.0362501f, 0.0f},
      {{0, -1, -7}, -8.13010597f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "vector " << c.v[0] << " " << c.v[1] << " " << c.v[2]);
    // Exact equality is the point here: floats near 26.5 are about 1.9e-6 apart, so a difference
    // of one step would fail.
    EXPECT_EQ(YawOfVector(c.v), c.yaw);
    float angles[3];
    AnglesFromVector(c.v, angles);
    EXPECT_EQ(angles[0], c.pitch);
    EXPECT_EQ(angles[1], c.yaw);
  }
}

TEST(VecmathTest, AnglesFromVectorAtTheEdges) {
  struct Case {
    float v[3];
    float pitch, yaw;
    double tolerance;
  };
  // Upward vectors are reported 360 lower than the plain pitch: 45.0000227 - 360 is about
  // -314.99998, and 90.0000453 - 360 about -269.99995. A tolerance of 0 selects the exact
  // comparison in the loop.
  const Case cases[] = {
      {{0, 0, -1}, 0.0f, 0.0f, 0.0},
      {{1, 0, 0}, 0.0f, 270.0f, 0.0},
      {{0, -1, 0}, -90.0000453f, 90.0f, 1e-5},   // straight down shows the large constant
      {{0, -1, -1}, -45.00002f, 0.0f, 1e-5},     // down at 45 degrees
      {{0, 1, -1}, -314.99998f, 0.0f, 1e-4},     // up at 45 degrees, same rotation as +45
      {{0, 1, 0}, -269.99995f, 90.0f, 1e-4},     // straight up
      {{-3, 0, 0}, 0.0f, 90.0f, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "vector " << c.v[0] << " " << c.v[1] << " " << c.v[2]);
    // Filled with nines so that the roll check proves a 0 was written and not merely left in
    // place.
    float angles[3] = {9, 9, 9};
    AnglesFromVector(c.v, angles);
    if (c.tolerance == 0.0) {
      EXPECT_EQ(angles[0], c.pitch);
    } else {
      EXPECT_NEAR(angles[0], c.pitch, c.tolerance);
    }
    EXPECT_EQ(angles[1], c.yaw);
    EXPECT_EQ(angles[2], 0.0f);
  }

  float down[3] = {0, -1, 0}, angles[3];
  AnglesFromVector(down, angles);
  EXPECT_LT(angles[0], -90.0f);  // not exactly -90
  EXPECT_FLOAT_EQ(angles[0], -90.0000453f);
}

TEST(VecmathTest, AnglesFromVectorTurnTheForwardDirectionOntoTheVector) {
  const float vectors[][3] = {
      {1, 2, 3}, {-4, 1, -1}, {0.5f, -3, 2}, {10, -10, -10}, {-1, 0.2f, 5}, {2, 9, 0.1f}, {-0.3f, -0.4f, -7},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(::testing::Message() << "vector " << v[0] << " " << v[1] << " " << v[2]);
    // Only this copy is normalized. AnglesFromVector gets the vector at its full length, because
    // the angles depend on direction alone.
    float unit[3] = {v[0], v[1], v[2]};
    NormalizeVector(unit);
    float angles[3];
    AnglesFromVector(v, angles);
    EXPECT_EQ(angles[2], 0.0f);
    // Level and downward vectors give a pitch from about -90 to 0, upward ones a pitch below -270.
    // For {1, 2, 3} the elevation is about 32.3 degrees, reported as about -327.7.
    EXPECT_TRUE((angles[0] > -360.0f && angles[0] <= -270.0f) || (angles[0] >= -90.0000453f && angles[0] <= 0.0f))
        << angles[0];
    float forward[3];
    // The round trip needs the roll of 0 checked above: the z rotation is applied last, so another
    // roll would swing the forward direction away from the vector.
    DirectionsFromAngles(angles, forward, nullptr, nullptr);
    ExpectNear(forward, {unit[0], unit[1], unit[2]}, 1e-5, "forward");
  }
}

TEST(VecmathTest, ComponentHelpersSayWhatTheLoopsDidAndAllowAliasing) {
  const float a[3] = {1.5f, -2.0f, 0.25f};
  const float b[3] = {0.5f, 4.0f, -8.0f};
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, so helpers with different
    // parameters can share one table. Copy and scale ignore the second vector.
    void (*apply)(const float a[3], const float b[3], float out[3]);
    float expected[3];
  };
  // The inputs are short binary fractions, so the results are exact. For "ma" they are 1.5 + 0.5 *
  // 0.5 = 1.75, -2 + 0.5 * 4 = 0 and 0.25 + 0.5 * -8 = -3.75.
  const Case cases[] = {
      {"copy", [](const float x[3], const float[3], float o[3]) { VectorCopy(x, o); }, {1.5f, -2.0f, 0.25f}},
      {"add", [](const float x[3], const float y[3], float o[3]) { VectorAdd(x, y, o); }, {2.0f, 2.0f, -7.75f}},
      {"subtract", [](const float x[3], const float y[3], float o[3]) { VectorSubtract(x, y, o); }, {1.0f, -6.0f, 8.25f}},
      {"scale", [](const float x[3], const float[3], float o[3]) { VectorScale(x, -2.0f, o); }, {-3.0f, 4.0f, -0.5f}},
      {"ma", [](const float x[3], const float y[3], float o[3]) { VectorMA(x, 0.5f, y, o); }, {1.75f, 0.0f, -3.75f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float out[3] = {9, 9, 9};
    c.apply(a, b, out);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.expected[i]) << i;
    // The second run writes over its own first input and must give the same result as the run with
    // a separate output.
    float in_place[3] = {a[0], a[1], a[2]};
    c.apply(in_place, b, in_place);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(in_place[i], c.expected[i]) << i;
  }
  EXPECT_EQ(DotProduct(a, b), 0.75f - 8.0f - 2.0f);
}

}  // namespace
