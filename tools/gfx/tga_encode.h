// The pack's Targa files: true-colour images, uncompressed (type 2) or
// run-length encoded (type 10), 24 or 32 bits, stored bottom row first, with
// the TGA 2.0 footer.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/tga_write.h"
#include "image.h"

namespace gfx {

enum class TgaType : std::uint8_t { kUncompressed = kTGAUncompressed, kRle = kTGARunLength };

// bits is 24 (alpha dropped) or 32.
std::vector<std::uint8_t> EncodeTGA(const Image& image, TgaType type, int bits);

}  // namespace gfx
