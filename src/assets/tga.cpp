// The Targa reader.
#include "assets/tga.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "assets/file_reader.h"
#include "shell/fatal.h"

namespace {

constexpr int kMaxPacketPixels = 128;
constexpr int kRunPacketBit = 0x80;
constexpr int kPacketCountMask = 0x7F;

struct TGAHeader {
  int id_length;
  int colormap_type;
  int image_type;
  int colormap_first;
  int colormap_length;
  int colormap_entry_size;
  int x_origin;
  int y_origin;
  int width;
  int height;
  int pixel_depth;
  int descriptor;
};

int ReadShort(FileReader& in) {
  const int low = in.Byte();
  return low | (in.Byte() << 8);
}

TGAHeader ReadHeader(FileReader& in) {
  TGAHeader h;
  h.id_length = in.Byte();
  h.colormap_type = in.Byte();
  h.image_type = in.Byte();
  h.colormap_first = ReadShort(in);
  h.colormap_length = ReadShort(in);
  h.colormap_entry_size = in.Byte();
  h.x_origin = ReadShort(in);
  h.y_origin = ReadShort(in);
  h.width = ReadShort(in);
  h.height = ReadShort(in);
  h.pixel_depth = in.Byte();
  h.descriptor = in.Byte();
  return h;
}

// Stored pixels (blue, green, red[, alpha]) to RGBA.
void ConvertPixels(const std::uint8_t* src, int bytes_per_pixel, int count, std::uint8_t* dst) {
  int i = 0;
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Four pixels at a time, each a little-endian word blue | green << 8 |
  // red << 16 (| alpha << 24): swap blue and red.
  using Words = std::uint32_t __attribute__((vector_size(16)));
  if (bytes_per_pixel == 4) {
    for (; i + 4 <= count; i += 4, src += 16, dst += 16) {
      Words w;
      std::memcpy(&w, src, sizeof w);
      w = (w & 0xFF00FF00u) | ((w >> 16) & 0xFFu) | ((w & 0xFFu) << 16);
      std::memcpy(dst, &w, sizeof w);
    }
  } else {
    // Each pixel's word is read 4 bytes wide; the fourth byte, the next
    // pixel's, is replaced by alpha 255. Stops while a whole word is left.
    for (; i + 6 <= count; i += 4, src += 12, dst += 16) {
      std::uint32_t p[4];
      for (int k = 0; k < 4; ++k) std::memcpy(&p[k], src + 3 * k, 4);
      Words w = {p[0], p[1], p[2], p[3]};
      w = (w & 0x0000FF00u) | ((w >> 16) & 0xFFu) | ((w & 0xFFu) << 16) | 0xFF000000u;
      std::memcpy(dst, &w, sizeof w);
    }
  }
#endif
  if (bytes_per_pixel == 4) {
    for (; i < count; ++i, src += 4, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = src[3];
    }
  } else {
    for (; i < count; ++i, src += 3, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = 255;
    }
  }
}

void DecodeUncompressed(FileReader& in, int width, int height, int bytes_per_pixel, std::uint8_t* out) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * bytes_per_pixel;
  std::vector<std::uint8_t> stored(row_bytes);
  for (int row = height - 1; row >= 0; --row) {
    if (in.PastEnd()) return;  // cut short: LoadTGA fails the file
    ConvertPixels(in.TakePadded(row_bytes, stored.data()), bytes_per_pixel, width,
                  out + static_cast<std::size_t>(row) * width * 4);
  }
}

// One packet stream across row ends, from the bottom stored row up; decoding
// ends as soon as row 0 is complete, even inside a packet.
void DecodeRunLength(FileReader& in, int width, int height, int bytes_per_pixel, std::uint8_t* out) {
  std::uint8_t stored[kMaxPacketPixels * 4];
  std::uint8_t rgba[4];  // the pixel of a run packet
  int row = height - 1;
  int column = 0;
  std::uint8_t* row_start = out + static_cast<std::size_t>(row) * width * 4;
  for (;;) {
    if (in.PastEnd()) return;  // cut short: LoadTGA fails the file
    const int header = in.Byte();
    int count = (header & kPacketCountMask) + 1;
    const bool run = (header & kRunPacketBit) != 0;
    if (run) ConvertPixels(in.TakePadded(bytes_per_pixel, stored), bytes_per_pixel, 1, rgba);
    while (count > 0) {
      const int n = std::min(count, width - column);
      std::uint8_t* dst = row_start + static_cast<std::size_t>(column) * 4;
      if (run) {
        for (int i = 0; i < n; ++i) std::memcpy(dst + i * 4, rgba, 4);
      } else {
        ConvertPixels(in.TakePadded(static_cast<std::size_t>(n) * bytes_per_pixel, stored), bytes_per_pixel, n, dst);
      }
      column += n;
      count -= n;
      if (column == width) {
        if (row == 0) return;
        column = 0;
        --row;
        row_start -= static_cast<std::size_t>(width) * 4;
      }
    }
  }
}

}  // namespace

int LoadTGA(const char* path, std::uint8_t** pixels, std::int32_t* width, std::int32_t* height) {
  FileReader in(path);
  if (!in.IsOpen()) return 0;

  const TGAHeader h = ReadHeader(in);
  if (in.PastEnd()) return 0;  // shorter than its header: damaged, the caller reports
  if (h.image_type != kTGAUncompressed && h.image_type != kTGARunLength) {
    ReportFatalError("LoadTGA[%s]: Only type 2 and 10 targa RGB images supported\n", path);
    return 0;
  }
  if (h.colormap_type != 0 || (h.pixel_depth != 32 && h.pixel_depth != 24)) {
    ReportFatalError("Texture_LoadTGA[%s]: Only 32 or 24 bit images supported (no colormaps)\n", path);
    return 0;
  }
  const long long pixel_count = static_cast<long long>(h.width) * h.height;
  if (pixel_count > kTGAMaxPixels) {
    ReportFatalError("LoadTGA[%s]: Only images of up to %i pixels supported\n", path, kTGAMaxPixels);
    return 0;
  }

  std::uint8_t* out = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(pixel_count) * 4];
  if (!out) return 0;
  if (h.id_length != 0) in.Skip(static_cast<std::size_t>(h.id_length));

  const int bytes_per_pixel = h.pixel_depth / 8;
  if (pixel_count > 0) {
    if (h.image_type == kTGAUncompressed)
      DecodeUncompressed(in, h.width, h.height, bytes_per_pixel, out);
    else
      DecodeRunLength(in, h.width, h.height, bytes_per_pixel, out);
  }
  if (in.PastEnd()) {  // shorter than its header says: damaged, the caller reports
    delete[] out;
    return 0;
  }

  *pixels = out;
  *width = h.width;
  *height = h.height;
  return 1;
}
