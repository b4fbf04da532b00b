// Text through FreeType.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "paint.h"

namespace gfx {

// Draws and measures text with FreeType, one byte per glyph. The constructor opens the library,
// Load opens a face in it, and SetSize must come before drawing or measuring. All calls share the
// face's single glyph slot, so each load overwrites the last glyph. Without a face, drawing and
// measuring give 0.
Typeface::Typeface() {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) == 0) library_ = lib;
}

Typeface::~Typeface() {
  // The face goes first, because closing the library would free it too.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool Typeface::Load(const std::string& path) {
  if (!library_) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face) != 0) return false;
  // The old face is dropped only once the new one has opened, so a failed load leaves it usable.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  face_ = face;
  return true;
}

void Typeface::SetSize(int width_px, int height_px) {
  if (face_) FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), static_cast<FT_UInt>(width_px), static_cast<FT_UInt>(height_px));
}

int Typeface::Ascender() const {
  if (!face_) return 0;
  // FreeType metrics count 64ths of a pixel.
  return static_cast<int>(static_cast<FT_Face>(face_)->size->metrics.ascender >> 6);
}

float Typeface::DrawGlyph(Image& img, unsigned code, float x, float baseline, Col c, float alpha) {
  if (!face_) return 0;
  FT_Face face = static_cast<FT_Face>(face_);
  if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return 0;
  const FT_GlyphSlot g = face->glyph;
  const int ox = static_cast<int>(x + 0.5f) + g->bitmap_left;
  // bitmap_top counts upwards but image rows grow downwards: baseline 20 and top 9 start at row
  // 11.
  const int oy = static_cast<int>(baseline + 0.5f) - g->bitmap_top;
  for (unsigned row = 0; row < g->bitmap.rows; ++row)
    for (unsigned col = 0; col < g->bitmap.width; ++col) {
      // Rows are pitch bytes apart, which may exceed the width.
      const float a = g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0f;
      if (a > 0) Blend(img, ox + static_cast<int>(col), oy + static_cast<int>(row), c, a * alpha);
    }
  return g->advance.x / 64.0f;
}

float Typeface::Draw(Image& img, const std::string& text, float x, float baseline, Col c, float alpha) {
  float pen = x;
  // Unsigned bytes keep codes 128 to 255 from turning negative.
  for (unsigned char ch : text) pen += DrawGlyph(img, ch, pen, baseline, c, alpha);
  return pen - x;
}

float Typeface::Measure(const std::string& text) {
  if (!face_) return 0;
  FT_Face face = static_cast<FT_Face>(face_);
  float w = 0;
  for (unsigned char ch : text)
    if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0) w += face->glyph->advance.x / 64.0f;
  return w;
}

bool Typeface::InkBox(unsigned code, int& x0, int& y0, int& x1, int& y1) {
  if (!face_) return false;
  FT_Face face = static_cast<FT_Face>(face_);
  if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) return false;
  const FT_GlyphSlot g = face->glyph;
  // A space ends here, with the outputs untouched.
  if (g->bitmap.width == 0 || g->bitmap.rows == 0) return false;
  x0 = g->bitmap_left;
  y0 = -g->bitmap_top;
  // The far edges are exclusive.
  x1 = x0 + static_cast<int>(g->bitmap.width);
  y1 = y0 + static_cast<int>(g->bitmap.rows);
  return true;
}

}  // namespace gfx
