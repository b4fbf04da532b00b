// Text through FreeType: glyph rasterising for the console font and labels.
#pragma once

#include <string>

#include "image.h"

namespace gfx {

class Typeface {
 public:
  Typeface();
  ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;
  bool Load(const std::string& path);
  bool ok() const { return face_ != nullptr; }
  // Pixel sizes; width_px may differ from height_px to stretch the glyphs.
  void SetSize(int width_px, int height_px);
  // Draws one code point with its pen position at (x, baseline); returns the advance.
  float DrawGlyph(Image& img, unsigned code, float x, float baseline, Col c, float alpha = 1);
  float Draw(Image& img, const std::string& text, float x, float baseline, Col c, float alpha = 1);
  float Measure(const std::string& text);
  // Bounding box of a glyph's ink relative to its pen position; false when empty.
  bool InkBox(unsigned code, int& x0, int& y0, int& x1, int& y1);
  int Ascender() const;

 private:
  void* library_ = nullptr;
  void* face_ = nullptr;
};

}  // namespace gfx
