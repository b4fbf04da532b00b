// RGBA pictures as the generator paints them: row 0 at the top.
#pragma once

#include <cstdint>
#include <vector>

namespace gfx {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Colour with float channels 0..1 while painting.
struct Col {
  float r = 0, g = 0, b = 0;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4, row 0 at the top

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  }
  std::uint8_t* At(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
  const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
  void Set(int x, int y, Rgba c) {
    std::uint8_t* p = At(x, y);
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
  }
};

std::uint8_t ToByte(float v);
Rgba ToRgba(Col c, float alpha = 1.0f);

}  // namespace gfx
