// Reads back what PrintText drew: each glyph quad of the recorded vertices
// turned into its character code by its texture cell, and the glyphs
// gathered into lines by their place.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "glrec.h"

namespace printed {

struct Line {
  std::string text;
  std::array<double, 3> first;  // eye-space centre of the first glyph
  std::array<double, 4> color;
};

// The glyphs drawn with `font` bound, in order, for text with no turn. A glyph's third corner holds
// its cell's top-left texture coordinate.
inline std::vector<Line> Lines(int font) {
  std::vector<Line> lines;
  std::vector<glrec::Vertex> glyph;
  for (const glrec::Vertex& v : glrec::Vertices()) {
    if (v.primitive != GL_TRIANGLE_STRIP || v.texture != font) continue;
    glyph.push_back(v);
    if (glyph.size() < 4) continue;
    // A glyph is 1.6 times as high as wide; other quads drawn while the
    // font is bound (the darkening) are not glyphs.
    const double width = glyph[1].eye[0] - glyph[0].eye[0];
    const double height = glyph[2].eye[1] - glyph[0].eye[1];
    if (std::fabs(height - 1.6 * width) > 1e-4 * std::fabs(width)) {
      glyph.clear();
      continue;
    }
    const int column = static_cast<int>(std::lround(glyph[2].tex[0] * 16));
    const int row = static_cast<int>(std::lround(glyph[2].tex[1] * 16));
    const char code = static_cast<char>(row * 16 + column);
    std::array<double, 3> centre{};
    for (int k = 0; k < 3; ++k) centre[k] = (glyph[0].eye[k] + glyph[3].eye[k]) / 2;
    glyph.clear();
    if (lines.empty() || std::fabs(lines.back().first[1] - centre[1]) > 1e-4 ||
        std::fabs(lines.back().first[2] - centre[2]) > 1e-4) {
      lines.push_back({"", centre, v.color});
    }
    lines.back().text += code;
  }
  return lines;
}

}  // namespace printed
