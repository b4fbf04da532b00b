// Sound decoded ahead of playback, on a thread of its own, into a ring of a
// few seconds: the audio device takes from the ring, the thread refills it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio.h"

constexpr double kPlaybackAheadSeconds = 2.0;

struct PlaybackBuffer {
  SoundReader reader;               // read by the thread only, once started
  int channels = 0;
  std::vector<std::int16_t> ring;   // capacity * channels
  std::size_t capacity = 0;         // frames
  std::mutex mutex;
  std::condition_variable taken;    // frames were taken, or the run ends
  // Under the mutex:
  std::size_t head = 0;             // first frame held
  std::size_t held = 0;             // frames held
  std::int64_t delivered = 0;       // frames given to the device
  bool ended = false;               // the reader has given its last frame
  std::int64_t total = 0;           // frames of the stream, once ended
  bool stopping = false;
  std::thread thread;

  PlaybackBuffer() = default;
  PlaybackBuffer(const PlaybackBuffer&) = delete;
  PlaybackBuffer& operator=(const PlaybackBuffer&) = delete;
  ~PlaybackBuffer();
};

// Takes over `reader` and starts decoding ahead.
void StartPlaybackBuffer(PlaybackBuffer* buffer, SoundReader reader);

// The device's pull (SDL's SoundPull): up to `frames` frames of what is held,
// never waiting for the decoder.
std::size_t PullPlayback(void* buffer, std::int16_t* out, std::size_t frames);

// Whether the source has ended, and then its length in frames.
bool PlaybackEnded(PlaybackBuffer* buffer, std::int64_t* total);

// Ends the thread; the buffer holds nothing after.
void StopPlaybackBuffer(PlaybackBuffer* buffer);
