// Targa writer.
#include "tga_write.h"

#include <cstring>

namespace gfx {

std::uint8_t ToByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

Rgba ToRgba(Col c, float alpha) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(alpha)}; }

static void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

std::vector<std::uint8_t> EncodeTGA(const Image& image, TgaType type, int bits) {
  const int bpp = bits == 32 ? 4 : 3;
  std::vector<std::uint8_t> out;
  out.reserve(18 + static_cast<std::size_t>(image.width) * image.height * bpp);
  out.push_back(0);  // no image ID
  out.push_back(0);  // no colour map
  out.push_back(static_cast<std::uint8_t>(type));
  Put16(out, 0);  // colour-map first entry
  Put16(out, 0);  // colour-map length
  out.push_back(0);
  Put16(out, 0);  // x origin
  Put16(out, 0);  // y origin
  Put16(out, static_cast<unsigned>(image.width));
  Put16(out, static_cast<unsigned>(image.height));
  out.push_back(static_cast<std::uint8_t>(bpp * 8));
  // Origin at the lower left; the attribute bits say how much alpha there is.
  out.push_back(static_cast<std::uint8_t>(bpp == 4 ? 8 : 0));

  // The pixels in file order: bottom row first, blue, green, red (, alpha).
  std::vector<std::uint8_t> px;
  px.reserve(static_cast<std::size_t>(image.width) * image.height * bpp);
  for (int y = image.height - 1; y >= 0; --y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.At(x, y);
      px.push_back(p[2]);
      px.push_back(p[1]);
      px.push_back(p[0]);
      if (bpp == 4) px.push_back(p[3]);
    }

  if (type == TgaType::kUncompressed) {
    out.insert(out.end(), px.begin(), px.end());
  } else {
    // Packets run across row ends, as readers of type 10 expect.
    const std::size_t count = px.size() / bpp;
    auto same = [&](std::size_t a, std::size_t b) { return std::memcmp(&px[a * bpp], &px[b * bpp], bpp) == 0; };
    std::size_t i = 0;
    while (i < count) {
      std::size_t run = 1;
      while (i + run < count && run < 128 && same(i, i + run)) ++run;
      if (run >= 2) {
        out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
        out.insert(out.end(), px.begin() + i * bpp, px.begin() + (i + 1) * bpp);
        i += run;
        continue;
      }
      // Raw packet up to the next pair of equal pixels.
      std::size_t raw = 1;
      while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) ++raw;
      out.push_back(static_cast<std::uint8_t>(raw - 1));
      out.insert(out.end(), px.begin() + i * bpp, px.begin() + (i + raw) * bpp);
      i += raw;
    }
  }
  // TGA 2.0 footer, so that readers need not guess the version.
  static constexpr char kFooter[] = "TRUEVISION-XFILE.";
  for (int k = 0; k < 8; ++k) out.push_back(0);
  out.insert(out.end(), kFooter, kFooter + sizeof kFooter);
  return out;
}

}  // namespace gfx
