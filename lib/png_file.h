// PNG files through libpng: 8-bit RGB or RGBA, rows top first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png {

constexpr int kPngRgb = 3;
constexpr int kPngRgba = 4;

// Pixels in memory: `channels` bytes each (3: red, green, blue; 4: with
// alpha), rows of width x channels bytes, the top row first.
struct PngPixels {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int channels = kPngRgba;
};

struct PngOptions {
  bool alpha = true;        // store alpha; false drops it from 4-channel pixels
  int compression = -1;     // zlib level 0..9; -1 libpng's default
  bool sub_filter = false;  // only the Sub row filter (fast) instead of libpng's choice
};

// Writes the file. Refuses an empty image; on any failure no partial file is left at
// `path` and `error` (when given) says why, naming the path.
bool WritePng(const std::string& path, const PngPixels& pixels, const PngOptions& options, std::string* error);

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width x height x 4, the top row first
};

// Reads any PNG as 8-bit RGBA. Refuses images wider or taller than `largest`.
bool ReadPng(const std::string& path, int largest, PngImage* image, std::string* error);

}  // namespace png
