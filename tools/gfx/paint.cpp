// Painting helpers.
#include "paint.h"

#include <algorithm>

namespace gfx {

// The negated test sends NaN to 0 along with zero and negatives, so the cast only sees values
// strictly between 0 and 1. Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
std::uint8_t ToByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

Rgba ToRgba(Col c, float alpha) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(alpha)}; }

// Fract wraps the hue, so -0.25 and 0.75 give the same colour. Six sectors follow, with f the
// position inside one: h = 0.5 gives sector 3 with f = 0, so full s and v return {0, 1, 1}.
Col Hsv(float h, float s, float v) {
  h = Fract(h) * 6.0f;
  const int i = static_cast<int>(h);
  const float f = h - i;
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

// Unsigned overflow wraps by definition, which keeps the result the same everywhere. Each argument
// has its own multiplier, so swapping two of them changes the hash, and the added constants let b
// and c contribute even when they are 0.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// 24 bits fit a float exactly, so the largest result is 16777215 / 16777216, still below 1.
float Rand01(std::uint32_t a, std::uint32_t b, std::uint32_t c) { return (Hash(a, b, c) & 0xFFFFFF) / 16777216.0f; }

static float Lattice(int x, int y, std::uint32_t seed, int period) {
  // The remainder of a negative number is negative or zero in C++, hence the second wrap: x = -1
  // with period 4 gives -1, then 3.
  if (period > 0) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
  }
  return Rand01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed);
}

float Noise(float x, float y, std::uint32_t seed, int period) {
  // floor, unlike a plain cast, keeps cells even below zero: x = -0.25 lies in cell -1 with tx =
  // 0.75.
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = x - fx, ty = y - fy;
  // The smoothed weights have zero slope at the lattice points, so neighbouring cells join without
  // a crease.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const float a = Lattice(ix, iy, seed, period), b = Lattice(ix + 1, iy, seed, period);
  const float c = Lattice(ix, iy + 1, seed, period), d = Lattice(ix + 1, iy + 1, seed, period);
  return Mix(Mix(a, b, tx), Mix(c, d, tx), ty);
}

// Dividing by the summed amplitudes keeps the result in 0..1 for any octave count from 1 up: three
// octaves weigh 0.5 + 0.25 + 0.125 = 0.875.
float Fbm(float x, float y, std::uint32_t seed, int octaves, int period) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave has its own seed, so the octaves do not share lattice values where their points
    // coincide, as at the origin.
    sum += amp * Noise(x, y, seed + o * 101u, period);
    norm += amp;
    x *= 2, y *= 2, amp *= 0.5f;
    // The period doubles with the coordinates, so every octave repeats over the same input
    // distance: period 4 at x equals period 8 at 2x.
    if (period > 0) period *= 2;
  }
  return sum / norm;
}

Col GetPixel(const Image& img, int x, int y) {
  const std::uint8_t* p = img.At(x, y);
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// Overwrites all four channels, alpha included, where Blend mixes with what is there.
void PutPixel(Image& img, int x, int y, Col c, float alpha) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
  img.Set(x, y, ToRgba(c, alpha));
}

// Alpha accumulates towards opaque: 0.5 over an existing 0.5 gives 0.75.
void Blend(Image& img, int x, int y, Col c, float a) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height || a <= 0) return;
  a = Clamp01(a);
  std::uint8_t* p = img.At(x, y);
  const Col old = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  const float oa = p[3] / 255.0f;
  const Col n = Mix(old, c, a);
  p[0] = ToByte(n.r), p[1] = ToByte(n.g), p[2] = ToByte(n.b);
  p[3] = ToByte(oa + (1 - oa) * a);
}

// Calls cover at the centre of each pixel in the bounding box. The box is a pixel wider on each
// side because soft edges reach half a pixel past the shape, and it is clipped to the image so
// shapes may hang over the border.
template <typename Cover>
static void Shade(Image& img, float x0, float y0, float x1, float y1, Col c, float alpha, Cover cover) {
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  const int ix1 = std::min(img.width - 1, static_cast<int>(std::ceil(x1)) + 1);
  const int iy1 = std::min(img.height - 1, static_cast<int>(std::ceil(y1)) + 1);
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      const float a = cover(x + 0.5f, y + 0.5f);
      if (a > 0) Blend(img, x, y, c, a * alpha);
    }
}

void FillCircle(Image& img, float cx, float cy, float r, Col c, float alpha) {
  Shade(img, cx - r, cy - r, cx + r, cy + r, c, alpha, [&](float x, float y) {
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    // Coverage is 1 up to r - 0.5, one half at r and 0 from r + 0.5.
    return Clamp01(r - d + 0.5f);
  });
}

void FillRing(Image& img, float cx, float cy, float r0, float r1, Col c, float alpha) {
  Shade(img, cx - r1, cy - r1, cx + r1, cy + r1, c, alpha, [&](float x, float y) {
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    return std::min(Clamp01(r1 - d + 0.5f), Clamp01(d - r0 + 0.5f));
  });
}

void FillRect(Image& img, float x0, float y0, float x1, float y1, Col c, float alpha) {
  Shade(img, x0, y0, x1, y1, c, alpha, [&](float x, float y) {
    // The nearest edge decides. Edges on whole pixels stay crisp: with x0 = 2, the centre 2.5 gets
    // full coverage and 1.5 gets none.
    return std::min(std::min(Clamp01(x - x0 + 0.5f), Clamp01(x1 - x + 0.5f)),
                    std::min(Clamp01(y - y0 + 0.5f), Clamp01(y1 - y + 0.5f)));
  });
}

void DrawLine(Image& img, float x0, float y0, float x1, float y1, float width, Col c, float alpha) {
  const float hw = width * 0.5f;
  Shade(img, std::min(x0, x1) - hw, std::min(y0, y1) - hw, std::max(x0, x1) + hw, std::max(y0, y1) + hw, c, alpha,
        [&](float x, float y) {
          const float dx = x1 - x0, dy = y1 - y0;
          const float len2 = dx * dx + dy * dy;
          // t is the nearest point's position along the segment. Clamping it rounds the ends, and
          // a zero-length line becomes a dot of diameter width.
          float t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
          t = Clamp01(t);
          const float px = x0 + t * dx - x, py = y0 + t * dy - y;
          return Clamp01(hw - std::sqrt(px * px + py * py) + 0.5f);
        });
}

}  // namespace gfx
