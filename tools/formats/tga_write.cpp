// Targa writer.
#include "tga_write.h"

#include <vector>

namespace formats {

namespace {

// Builds a whole Targa file in memory and returns its bytes. The header goes in first, then the ID
// bytes, the pixels and, if wanted, the footer. The pixels are first copied into one flat array in
// stored order, and both the plain and the run-length path read only that array.
constexpr int kMaxPacket = 128;
constexpr int kRgbaBytes = 4;
constexpr int kRunBit = 0x80;
constexpr std::size_t kFooterZeros = 8;  // extension and developer area offsets
constexpr char kFooterSignature[] = "TRUEVISION-XFILE.";

}  // namespace

Bytes EncodeTGAHeader(const TGAHeader& h) {
  ByteWriter w;
  w.U8(h.id_length);
  w.U8(h.colormap_type);
  w.U8(h.image_type);
  w.U16(h.colormap_first);
  w.U16(h.colormap_length);
  w.U8(h.colormap_entry_size);
  w.U16(h.x_origin);
  w.U16(h.y_origin);
  w.U16(h.width);
  w.U16(h.height);
  w.U8(h.depth);
  w.U8(h.descriptor);
  return w.bytes;
}

Bytes EncodeTGA(const TGAHeader& h, const std::uint8_t* rgba, bool footer) {
  const int bpp = h.depth == kTGAAlphaDepth ? 4 : 3;  // stored bytes a pixel
  // The cast widens width before multiplying, so a large image does not overflow int; a zero or
  // negative side gives no pixels.
  const std::size_t count = h.width > 0 && h.height > 0 ? static_cast<std::size_t>(h.width) * h.height : 0;
  ByteWriter w;
  w.bytes = EncodeTGAHeader(h);
  w.Zeros(static_cast<std::size_t>(h.id_length));

  // The pixels in file order: bottom row first, blue, green, red (, alpha).
  std::vector<std::uint8_t> px;
  px.reserve(count * bpp);
  for (int y = h.height - 1; y >= 0; --y)
    for (int x = 0; x < h.width; ++x) {
      const std::uint8_t* p = rgba + (static_cast<std::size_t>(y) * h.width + x) * kRgbaBytes;
      px.push_back(p[2]);
      px.push_back(p[1]);
      px.push_back(p[0]);
      if (h.depth == kTGAAlphaDepth) px.push_back(p[3]);
    }

  if (h.image_type != kTGARunLength) {
    w.Raw(px.data(), px.size());
  } else {
    // Compares stored bytes only, so at depth 24 two pixels that differ in alpha alone still join
    // a run.
    auto same = [&](std::size_t a, std::size_t b) {
      for (int k = 0; k < bpp; ++k)
        if (px[a * bpp + k] != px[b * bpp + k]) return false;
      return true;
    };
    std::size_t i = 0;
    while (i < count) {
      std::size_t run = 1;
      while (i + run < count && run < kMaxPacket && same(i, i + run)) ++run;
      if (run >= 2) {
        // The low seven bits hold the length less one: five equal pixels give 0x84, 128 give 0xFF.
        w.U8(kRunBit | static_cast<int>(run - 1));
        w.Raw(&px[i * bpp], bpp);
        i += run;
        continue;
      }
      // A raw packet up to the next pair of equal pixels.
      std::size_t raw = 1;
      while (i + raw < count && raw < kMaxPacket && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) ++raw;
      // For pixels A B C C the scan stops at raw = 2, giving byte 0x01, and the next turn packs
      // the C pair as a run.
      w.U8(static_cast<int>(raw - 1));
      w.Raw(&px[i * bpp], raw * bpp);
      i += raw;
    }
  }
  if (footer) {
    w.Zeros(kFooterZeros);
    // sizeof counts the closing zero byte, which belongs to the footer: 8 + 18 = 26 bytes.
    w.Raw(kFooterSignature, sizeof kFooterSignature);
  }
  return w.bytes;
}

}  // namespace formats
