// Sound read in order, a piece at a time: an audio file through libsndfile
// or the demo track, as interleaved signed 16-bit frames of one or two
// channels. Nothing holds more than a piece of it in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int kMinSampleRate = 8000;     // below it the analysis has nothing to show
constexpr int kMaxSampleRate = 768000;

// ITU-R BS.775 downmix of more than two channels to stereo: each front
// channel to its side at 1, the centre to both at -3 dB, each surround or
// rear channel to its side at -3 dB, a rear centre to both at -6 dB; the LFE
// channel is left out, as that downmix does. Sums are clipped to 16 bits.
constexpr float kMinus3dB = 0.70710678f;
constexpr float kMinus6dB = 0.5f;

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

// Memory for the demo track's samples that the processes of a split render
// share: each piece is synthesised by the first process that needs it, or
// that waits for another's, and read by all. A descriptor, or -1.
int MakeSharedDemo();

// Reads the demo of `reader` through the shared memory of `fd`; false when
// it cannot be mapped (the reader then synthesises on its own).
bool UseSharedDemo(SoundReader* reader, int fd);

// Opens a file for reading: refuses what is not a regular file, what
// libsndfile cannot read ("not an audio file"), sample rates outside
// 8000 to 768000 Hz, and files without sound. False with the reason.
bool OpenSoundFile(const std::string& path, SoundReader* reader, std::string* error);

// Goes to frame `frame` of the source (0 to frames). False with the reason.
bool SeekSound(SoundReader* reader, std::int64_t frame, std::string* error);

// Reads up to `count` frames into `out`; fewer only at the end of a source
// that does not loop (0 once there) or when the file cannot be read further.
std::size_t ReadSound(SoundReader* reader, std::int16_t* out, std::size_t count);

// The stereo gains of the channels of a file with `channels` channels, laid
// out as libsndfile's channel map (`map` may be null: the usual order of the
// format, Vorbis order for Ogg). Two per channel: left, then right.
std::vector<float> DownmixGains(int channels, const int* map, bool vorbis_order);
