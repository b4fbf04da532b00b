// The Targa reader: uncompressed (type 2) and run-length encoded (type 10)
// true-colour images of 24 or 32 bits, into 8-bit RGBA pixels.
#pragma once

#include <cstdint>

enum TGAImageType : int {
  kTGAUncompressed = 2,
  kTGARunLength = 10,
};

// Largest image the reader takes, in pixels. The upload scales every image
// down to at most 1024 x 1024, so nothing larger than this is of use.
constexpr int kTGAMaxPixels = 2048 * 2048;

// Reads the image at a fixed path into a new buffer of width x height RGBA
// pixels (row 0 is the last row stored, the top of a bottom-up picture),
// which the caller frees with delete[]. Returns 1 and fills the outputs, or 0
// and leaves them alone; a file that is not a supported image is reported,
// one that cannot be opened, or that is shorter than its header says (its
// image ID or pixels cut off), is not: the caller reports it as not loaded.
int LoadTGA(const char* path, std::uint8_t** pixels, std::int32_t* width, std::int32_t* height);
