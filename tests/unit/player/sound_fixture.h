// Sound read whole through the player's reader, for checks of every sample.
#pragma once

#include <cstdint>
#include <vector>

#include "audio_file.h"

struct WholeSound {
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;  // interleaved
  std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  double Seconds() const { return rate > 0 ? static_cast<double>(Frames()) / rate : 0.0; }
};

// Reads what is left of `reader` in pieces of `piece` frames.
inline WholeSound ReadWhole(SoundReader* reader, std::size_t piece = 4096) {
  WholeSound w;
  w.rate = reader->rate;
  w.channels = reader->channels;
  std::vector<std::int16_t> buffer(piece * static_cast<std::size_t>(reader->channels));
  for (;;) {
    const std::size_t got = ReadSound(reader, buffer.data(), piece);
    w.samples.insert(w.samples.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got * w.channels));
    if (got < piece) break;
  }
  return w;
}
