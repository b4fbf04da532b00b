// Painting helpers: colours, deterministic noise, and shapes drawn into
// images with soft edges.
#pragma once

#include <cmath>
#include <cstdint>

#include "image.h"

namespace gfx {

constexpr float kPi = 3.14159265358979f;

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline float Smooth(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline float Fract(float x) { return x - std::floor(x); }

inline Col Hex(std::uint32_t rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f};
}
inline Col Mix(Col a, Col b, float t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }
inline Col operator*(Col a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Col operator*(Col a, Col b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Col operator+(Col a, Col b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Col Grey(float v) { return {v, v, v}; }
Col Hsv(float h, float s, float v);  // h in turns

// Integer hash noise: the same numbers on every run and every machine.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);
float Rand01(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);

// Value noise on the lattice, 0..1; a period > 0 makes it tile.
float Noise(float x, float y, std::uint32_t seed, int period = 0);
// Sum of octaves, 0..1 around 0.5.
float Fbm(float x, float y, std::uint32_t seed, int octaves, int period = 0);

// Alpha-composite colour c with coverage a over the pixel.
void Blend(Image& img, int x, int y, Col c, float a);
// Soft-edged shapes (edge width ~1 pixel).
void FillCircle(Image& img, float cx, float cy, float r, Col c, float alpha = 1);
void FillRing(Image& img, float cx, float cy, float r0, float r1, Col c, float alpha = 1);
void FillRect(Image& img, float x0, float y0, float x1, float y1, Col c, float alpha = 1);
void DrawLine(Image& img, float x0, float y0, float x1, float y1, float width, Col c, float alpha = 1);
Col GetPixel(const Image& img, int x, int y);
void PutPixel(Image& img, int x, int y, Col c, float alpha = 1);

}  // namespace gfx
