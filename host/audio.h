// Sound read in order, a piece at a time: an audio file through libsndfile
// (the player's audio_file.h) or the demo track, as interleaved signed 16-bit
// frames of one or two channels. Nothing holds more than a piece of it in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct SoundFile;  // libsndfile's handle and the mixdown, in audio_file.cpp
struct DemoSynth;  // the demo's synthesiser state, in demo_track.cpp
struct SharedSound;  // the demo's samples in memory shared by the processes of a render, in audio_file.cpp

struct SoundReader {
  int rate = 0;
  int channels = 0;            // delivered: 1 or 2
  int source_channels = 0;     // in the file
  std::int64_t frames = 0;     // one pass of the source
  std::int64_t position = 0;   // next frame of the pass
  bool loop = false;           // past the end, start again at frame 0
  std::shared_ptr<SoundFile> file;
  std::shared_ptr<DemoSynth> demo;
  std::shared_ptr<SharedSound> shared;  // for the demo: read from there, synthesised once for all
};
