// The classic GLU's gluScaleImage for unsigned bytes.
#include "platform/web/scale_image.h"

#include <cmath>
#include <vector>

namespace plat::web {

// The classic GLU's scaling of 16-bit values: halving by 2 x 2 averages when
// both sides halve, else each output pixel is the area-weighted mean of the
// input box under it (the box is one input pixel wide where a side grows).
static void ScaleInternal(int components, int width_in, int height_in, const std::uint16_t* in, int width_out,
                   int height_out, std::uint16_t* out) {
  // Both sides must halve exactly: 4 x 4 to 2 x 2 comes here, 4 x 2 to 2 x 2 takes the general
  // path below.
  if (width_in == width_out * 2 && height_in == height_out * 2) {
    for (int i = 0; i < height_out; ++i)
      for (int j = 0; j < width_out; ++j)
        for (int k = 0; k < components; ++k) {
          const auto at = [&](int y, int x) {
            return static_cast<unsigned>(in[(static_cast<std::size_t>(y) * width_in + x) * components + k]);
          };
          // The sum is taken in unsigned, where four 16-bit values cannot overflow; the 2 rounds
          // the quotient to nearest.
          out[(static_cast<std::size_t>(i) * width_out + j) * components + k] = static_cast<std::uint16_t>(
              (at(2 * i, 2 * j) + at(2 * i, 2 * j + 1) + at(2 * i + 1, 2 * j) + at(2 * i + 1, 2 * j + 1) + 2) / 4);
        }
    return;
  }
  const float conv_y = static_cast<float>(height_in) / height_out;
  const float conv_x = static_cast<float>(width_in) / width_out;
  const float half_y = conv_y / 2, half_x = conv_x / 2;
  for (int i = 0; i < height_out; ++i) {
    const float cy = conv_y * (i + 0.5f);
    // A shrinking side uses a box of conv_y input rows, any other side a box of one row. At equal
    // sizes the box falls exactly on row i, so that side is copied unblended.
    const float high_y = height_in > height_out ? cy + half_y : cy + 0.5f;
    const float low_y = height_in > height_out ? cy - half_y : cy - 0.5f;
    for (int j = 0; j < width_out; ++j) {
      const float cx = conv_x * (j + 0.5f);
      const float high_x = width_in > width_out ? cx + half_x : cx + 0.5f;
      const float low_x = width_in > width_out ? cx - half_x : cx - 0.5f;
      float totals[4] = {0, 0, 0, 0};
      float area = 0.0f;
      float y = low_y;
      // floor, not a plain cast: when a side grows, the first box starts below 0, and -0.25 must
      // give row -1, not 0.
      int yint = static_cast<int>(std::floor(y));
      while (y < high_y) {
        // Rows outside the picture wrap to the opposite edge. Growing 2 to 4, the first box runs
        // from -0.25 to 0.75: a quarter of row 1 and three quarters of row 0.
        const int yindex = (yint + height_in) % height_in;
        const float ypercent = high_y < yint + 1 ? high_y - y : yint + 1 - y;
        float x = low_x;
        int xint = static_cast<int>(std::floor(x));
        while (x < high_x) {
          const int xindex = (xint + width_in) % width_in;
          // The part of this pixel inside the box. Shrinking 3 to 2, the first box is 0 to 1.5, so
          // pixel 0 weighs 1 and pixel 1 weighs 0.5.
          const float xpercent = high_x < xint + 1 ? high_x - x : xint + 1 - x;
          const float percent = xpercent * ypercent;
          area += percent;
          const std::size_t at = (static_cast<std::size_t>(yindex) * width_in + xindex) * components;
          for (int k = 0; k < components; ++k) totals[k] += in[at + k] * percent;
          ++xint;
          x = static_cast<float>(xint);
        }
        ++yint;
        y = static_cast<float>(yint);
      }
      const std::size_t at = (static_cast<std::size_t>(i) * width_out + j) * components;
      for (int k = 0; k < components; ++k) out[at + k] = static_cast<std::uint16_t>((totals[k] + 0.5f) / area);
    }
  }
}

// Works on tightly packed 16-bit copies, so the strides matter only while reading and writing
// here. Output is written after all input has been read.
void ScaleImageBytes(int components, int width_in, int height_in, const std::uint8_t* in, std::size_t in_stride,
                     int width_out, int height_out, std::uint8_t* out, std::size_t out_stride) {
  // ScaleInternal relies on this: its totals hold four components, and it divides by the sizes.
  if (components < 1 || components > 4 || width_in <= 0 || height_in <= 0 || width_out <= 0 || height_out <= 0) return;
  std::vector<std::uint16_t> before(static_cast<std::size_t>(width_in) * height_in * components);
  std::vector<std::uint16_t> after(static_cast<std::size_t>(width_out) * height_out * components);
  const std::size_t row_in = static_cast<std::size_t>(width_in) * components;
  const std::size_t row_out = static_cast<std::size_t>(width_out) * components;
  // Times 257 spreads a byte over the full 16-bit range (255 becomes 65535), and the shift by 8
  // below gives an unblended byte back unchanged.
  for (int y = 0; y < height_in; ++y)
    for (std::size_t x = 0; x < row_in; ++x)
      before[y * row_in + x] = static_cast<std::uint16_t>(in[y * in_stride + x] * 257);
  ScaleInternal(components, width_in, height_in, before.data(), width_out, height_out, after.data());
  // Padding bytes at the end of each output row are left as they were.
  for (int y = 0; y < height_out; ++y)
    for (std::size_t x = 0; x < row_out; ++x) out[y * out_stride + x] = static_cast<std::uint8_t>(after[y * row_out + x] >> 8);
}

}  // namespace plat::web
