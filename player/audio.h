// Decoded sound in memory: interleaved signed 16-bit samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Audio {
  int rate = 44100;     // frames per second
  int channels = 2;     // 1 or 2
  std::vector<std::int16_t> samples;  // interleaved, channels per frame

  std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  double Seconds() const { return rate > 0 ? static_cast<double>(Frames()) / rate : 0.0; }
};

// Decodes a whole file through libsndfile (WAV, FLAC, Ogg Vorbis, Opus, MP3
// and whatever else the library reads). Files of more than two channels keep
// the first two. On failure returns false with the reason in `error`.
bool DecodeAudioFile(const std::string& path, Audio* audio, std::string* error);

// Writes frames [first, first + count) of `audio` as a 16-bit WAV file.
bool WriteWavFile(const std::string& path, const Audio& audio, std::size_t first, std::size_t count,
                  std::string* error);
