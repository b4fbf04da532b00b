// The player's reading of sound files and of the demo track through one reader.
#pragma once

#include <string>
#include <vector>

#include "audio.h"

constexpr int kMinSampleRate = 8000;     // below it the analysis has nothing to show
constexpr int kMaxSampleRate = 768000;

// ITU-R BS.775 downmix of more than two channels to stereo: each front
// channel to its side at 1, the centre to both at -3 dB, each surround or
// rear channel to its side at -3 dB, a rear centre to both at -6 dB; the LFE
// channel is left out, as that downmix does. Sums are clipped to 16 bits.
constexpr float kMinus3dB = 0.70710678f;
constexpr float kMinus6dB = 0.5f;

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
