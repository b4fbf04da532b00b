// The generator's Typeface in the page's build: Emscripten here has no
// FreeType, so no face loads, as natively when the font is missing. The two
// pictures drawn with text (conchars.tga, Speaker/boxfront.tga) come with the
// site instead, from the native pack (see pack_worker.js).
#include "font.h"

namespace gfx {

Typeface::Typeface() = default;
Typeface::~Typeface() = default;
bool Typeface::Load(const std::string&) {
  face_ = library_;  // no library, so no face
  return false;
}
void Typeface::SetSize(int, int) {}
int Typeface::Ascender() const { return 0; }
float Typeface::DrawGlyph(Image&, unsigned, float, float, Col, float) { return 0; }
float Typeface::Draw(Image&, const std::string&, float, float, Col, float) { return 0; }
float Typeface::Measure(const std::string&) { return 0; }
bool Typeface::InkBox(unsigned, int&, int&, int&, int&) { return false; }

}  // namespace gfx
