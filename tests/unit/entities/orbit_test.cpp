// The orbiting camera: the view origin at the distance along the angles'
// forward from the target, and the view angles turned back onto it.
#include "entities/orbit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "entities/vecmath.h"
#include "shell/camera.h"

namespace {

TEST(OrbitCameraTest, TheCameraStandsAlongTheForwardAndLooksBackAtTheTarget) {
  struct Case {
    float target[3];
    float angles[3];
    float distance;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 10},           // forward is -z
      {{5, 7, -3}, {30, 90, 0}, 35},        // from above, turned
      {{-133.2f, 7, 10}, {-20, 225, 0}, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angles[0] << " " << c.angles[1]);
    float forward[3];
    DirectionsFromAngles(c.angles, forward, nullptr, nullptr);
    OrbitCamera(c.target, c.angles, c.distance);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_level.view_origin[i], c.target[i] + c.distance * forward[i]) << i;
    EXPECT_EQ(g_level.view_angles[2], 0.0f);
    // The view's forward points from the camera to the target.
    float look[3];
    DirectionsFromAngles(g_level.view_angles, look, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(look[i], -forward[i], 1e-4) << i;
  }
  for (float& v : g_level.view_origin) v = 0.0f;
  for (float& v : g_level.view_angles) v = 0.0f;
}

}  // namespace
