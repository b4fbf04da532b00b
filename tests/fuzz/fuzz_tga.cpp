// Fuzz target: the Targa reader, and the resize of what it reads.
#include <cstddef>
#include <cstdint>

#include "assets/skin.h"
#include "assets/tga.h"
#include "fuzz_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Install(data, size);
  Skin skin{};
  if (LoadTGA("c:/Glimmerax/gfx/fuzz.tga", &skin.pixels, &skin.width, &skin.height) != 1) return 0;
  // Small pictures also go through the alpha rules and the resize.
  if (static_cast<long long>(skin.width) * skin.height <= 256 * 256) {
    const int modes[] = {0, kAlphaFromBrightness, kAlphaCutBlack, 255};
    int width = 0, height = 0;
    Texture_Resize(&skin, modes[size % 4], &width, &height);
  }
  delete[] skin.pixels;
  delete[] skin.upload;
  return 0;
}
