// Targa writer: the 18-byte header as given, then the pixels bottom row
// first, uncompressed or run-length encoded.
#pragma once

#include <cstdint>

#include "assets/tga.h"  // the image types
#include "byte_writer.h"

namespace formats {

constexpr int kTGAColourDepth = 24;
constexpr int kTGAAlphaDepth = 32;
constexpr int kTGATopDown = 0x20;  // descriptor bit: first stored row is the top

// Every field of the header, written as it is (broken values too).
struct TGAHeader {
  int id_length = 0;
  int colormap_type = 0;
  int image_type = kTGAUncompressed;
  int colormap_first = 0;
  int colormap_length = 0;
  int colormap_entry_size = 0;
  int x_origin = 0;
  int y_origin = 0;
  int width = 0;
  int height = 0;
  int depth = kTGAColourDepth;
  int descriptor = 0;
};

Bytes EncodeTGAHeader(const TGAHeader& h);

// A whole file: the header, id_length zero bytes of image ID, and the
// header's width x height pixels of `rgba` (red, green, blue, alpha, row 0 at
// the top), stored bottom row first as blue, green, red (and alpha at depth
// 32). Type 10 gets packets that run across row ends (two or more equal
// pixels become a run packet); any other type is stored uncompressed. With
// `footer`, the TGA 2.0 footer follows.
Bytes EncodeTGA(const TGAHeader& h, const std::uint8_t* rgba, bool footer = false);

}  // namespace formats
