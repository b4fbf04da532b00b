// The run's projection on real Mesa: the screen-filling quads of the frame
// are drawn at z = -4 with corners at x = +-5.2 and y = +-4, and must cover
// every pixel of the window, while a slightly smaller one must not.
#include "platform/gl.h"
#include "platform/platform.h"
#include "scene.h"

namespace render {
namespace {

class ProjectionTest : public SceneTest {
 protected:
  // Draws one white quad at z = -4 in eye space and swaps.
  static const Frame& QuadFrame(float half_width, float half_height) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(-half_width, -half_height, -4.0f);
    glVertex3f(half_width, -half_height, -4.0f);
    glVertex3f(-half_width, half_height, -4.0f);
    glVertex3f(half_width, half_height, -4.0f);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    plat::Platform().swap_buffers(g_device_context);
    return plat::offscreen::LastFrame();
  }

  static int WhitePixels(const Frame& frame, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Rgb c = PixelAt(frame, x, y);
        n += (c.r == 255 && c.g == 255 && c.b == 255);
      }
    return n;
  }
};

TEST_F(ProjectionTest, ScreenQuadAtTheNearPlaneCoversTheWholeWindow) {
  const Frame& frame = QuadFrame(5.2f, 4.0f);
  ASSERT_EQ(frame.width, kWidth);
  ASSERT_EQ(frame.height, kHeight);
  EXPECT_EQ(WhitePixels(frame, 0, 0, kWidth, kHeight), kWidth * kHeight);
}

TEST_F(ProjectionTest, ASmallerQuadLeavesTheBorderSoTheFrustumIsNoWider) {
  // x = +-5.1 at the near plane is 320 x 5.1 / 5.2 = 313.8 pixels from the
  // centre, y = +-3.9 is 234 pixels: a margin of about 6 pixels all round.
  const Frame& frame = QuadFrame(5.1f, 3.9f);
  EXPECT_EQ(WhitePixels(frame, 0, 0, 5, kHeight), 0);                    // left
  EXPECT_EQ(WhitePixels(frame, kWidth - 5, 0, kWidth, kHeight), 0);      // right
  EXPECT_EQ(WhitePixels(frame, 0, 0, kWidth, 5), 0);                     // top
  EXPECT_EQ(WhitePixels(frame, 0, kHeight - 5, kWidth, kHeight), 0);     // bottom
  EXPECT_EQ(WhitePixels(frame, 8, 8, kWidth - 8, kHeight - 8), (kWidth - 16) * (kHeight - 16));
}

TEST_F(ProjectionTest, WidthToHeightIsOnePointThreeNotFourThirds) {
  // A square of side 4 at the near plane spans 4 / 10.4 of the width and
  // 4 / 8 of the height: 246 by 240 pixels.
  const Frame& frame = QuadFrame(2.0f, 2.0f);
  int width = 0, height = 0;
  for (int x = 0; x < kWidth; ++x) width += PixelAt(frame, x, kHeight / 2).r == 255;
  for (int y = 0; y < kHeight; ++y) height += PixelAt(frame, kWidth / 2, y).r == 255;
  EXPECT_NEAR(width, 640.0 * 4.0 / 10.4, 1.0);
  EXPECT_NEAR(height, 240.0, 1.0);
}

}  // namespace
}  // namespace render
