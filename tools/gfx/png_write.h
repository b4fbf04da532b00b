// PNG writing through libpng (8-bit RGBA, row 0 at the top).
#pragma once

#include <string>

#include "image.h"

namespace gfx {

bool WritePNG(const std::string& path, const Image& image);

}  // namespace gfx
