// The pack's Targa files.
#include "tga_encode.h"

namespace gfx {

namespace {

constexpr int kAlphaBits = 8;  // descriptor: attribute bits per pixel of a 32-bit file

}  // namespace

std::vector<std::uint8_t> EncodeTGA(const Image& image, TgaType type, int bits) {
  formats::TGAHeader h;
  h.image_type = static_cast<int>(type);
  h.width = image.width;
  h.height = image.height;
  h.depth = bits == formats::kTGAAlphaDepth ? formats::kTGAAlphaDepth : formats::kTGAColourDepth;
  // Origin at the lower left; the attribute bits say how much alpha there is.
  h.descriptor = h.depth == formats::kTGAAlphaDepth ? kAlphaBits : 0;
  return formats::EncodeTGA(h, image.rgba.data(), true);
}

}  // namespace gfx
