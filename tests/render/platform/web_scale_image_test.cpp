// The web backend's gluScaleImage (the GL emulation has none) against Mesa's
// GLU on the same images, byte for byte: shrinking, halving, growing, one
// side of each, and sizes that are no powers of two, RGBA as the skins are.
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gl.h"
#include "platform/web/scale_image.h"

namespace {

struct Size {
  int width_in, height_in, width_out, height_out;
};

// A picture with edges, ramps and noise in every channel.
std::vector<std::uint8_t> Picture(int width, int height) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(width) * height * 4);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      std::uint8_t* px = &p[(static_cast<std::size_t>(y) * width + x) * 4];
      px[0] = static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
      px[1] = static_cast<std::uint8_t>(((x / 3 + y / 5) & 1) ? 230 : 20);
      px[2] = static_cast<std::uint8_t>(noise >> 24);
      px[3] = static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
    }
  return p;
}

class WebScaleImage : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, 4, 4));
  }
  void TearDown() override {
    if (context_) OSMesaDestroyContext(context_);
  }
  OSMesaContext context_ = nullptr;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(4 * 4 * 4);
};

TEST_P(WebScaleImage, MatchesGlu) {
  const Size s = GetParam();
  const std::vector<std::uint8_t> in = Picture(s.width_in, s.height_in);
  const std::size_t out_bytes = static_cast<std::size_t>(s.width_out) * s.height_out * 4;
  std::vector<std::uint8_t> glu(out_bytes), ours(out_bytes);
  ASSERT_EQ(gluScaleImage(GL_RGBA, s.width_in, s.height_in, GL_UNSIGNED_BYTE, in.data(), s.width_out, s.height_out,
                          GL_UNSIGNED_BYTE, glu.data()),
            0);
  plat::web::ScaleImageBytes(4, s.width_in, s.height_in, in.data(), static_cast<std::size_t>(s.width_in) * 4,
                             s.width_out, s.height_out, ours.data(), static_cast<std::size_t>(s.width_out) * 4);
  std::size_t differing = 0, first = out_bytes;
  for (std::size_t i = 0; i < out_bytes; ++i)
    if (glu[i] != ours[i]) {
      ++differing;
      if (first == out_bytes) first = i;
    }
  EXPECT_EQ(differing, 0u) << "first at byte " << first << ": GLU " << int(glu[first]) << ", ours "
                           << int(ours[first]);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WebScaleImage,
                         ::testing::Values(Size{256, 256, 128, 128},  // halving
                                           Size{300, 200, 256, 256},  // shrink one side, grow the other
                                           Size{100, 60, 128, 64},    // grow both
                                           Size{640, 480, 256, 256},  // shrink both, no halving
                                           Size{96, 96, 128, 128},    // a skin's odd size up
                                           Size{1, 7, 1, 8},          // thin
                                           Size{512, 512, 256, 512}));  // one side halves

}  // namespace
