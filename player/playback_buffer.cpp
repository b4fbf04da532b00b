// The decoder thread of playback and the ring it fills.
#include "playback_buffer.h"

#include "audio_file.h"

#include <algorithm>
#include <cstring>

// Passes 16-bit sound from a decoding thread to the audio device through a ring. DecodeAhead
// appends pieces behind the held frames and PullPlayback takes them from `head`, both under the
// mutex; each pull signals `taken`, which wakes a decoder waiting for room. StartPlaybackBuffer
// sets all state before the thread runs, and StopPlaybackBuffer wakes and joins it.
static constexpr std::size_t kDecodeFrames = 4096;

static void DecodeAhead(PlaybackBuffer* b) {
  std::vector<std::int16_t> piece(kDecodeFrames * static_cast<std::size_t>(b->channels));
  std::int64_t read = 0;
  for (;;) {
    // Decodes without the mutex, so a slow read does not hold up the device.
    const std::size_t got = ReadSound(&b->reader, piece.data(), kDecodeFrames);
    read += static_cast<std::int64_t>(got);
    std::unique_lock<std::mutex> lock(b->mutex);
    std::size_t put = 0;
    while (put < got) {
      b->taken.wait(lock, [b] { return b->stopping || b->held < b->capacity; });
      if (b->stopping) return;
      const std::size_t tail = (b->head + b->held) % b->capacity;
      // Each copy ends at the ring's edge: with capacity 100, head 80 and held 10, the tail is 90
      // and at most 10 frames fit before it wraps to 0.
      const std::size_t n = std::min({got - put, b->capacity - b->held, b->capacity - tail});
      std::memcpy(&b->ring[tail * b->channels], &piece[put * b->channels], n * b->channels * sizeof(std::int16_t));
      b->held += n;
      put += n;
    }
    // A short read marks the end. Frames may still be held then, so `ended` does not mean all was
    // played.
    if (got < kDecodeFrames) {
      b->ended = true;
      b->total = read;
      return;
    }
  }
}

void StartPlaybackBuffer(PlaybackBuffer* b, SoundReader reader) {
  // Joins an earlier thread first; assigning over a joinable std::thread would end the program.
  StopPlaybackBuffer(b);
  b->reader = std::move(reader);
  b->channels = b->reader.channels;
  b->capacity = static_cast<std::size_t>(kPlaybackAheadSeconds * b->reader.rate);
  b->ring.assign(b->capacity * static_cast<std::size_t>(b->channels), 0);
  b->head = b->held = 0;
  b->delivered = b->total = 0;
  b->ended = b->stopping = false;
  b->thread = std::thread(DecodeAhead, b);
}

std::size_t PullPlayback(void* buffer, std::int16_t* out, std::size_t frames) {
  PlaybackBuffer* b = static_cast<PlaybackBuffer*>(buffer);
  std::size_t given = 0;
  {
    std::lock_guard<std::mutex> lock(b->mutex);
    while (given < frames && b->held > 0) {
      const std::size_t n = std::min({frames - given, b->held, b->capacity - b->head});
      std::memcpy(out + given * b->channels, &b->ring[b->head * b->channels], n * b->channels * sizeof(std::int16_t));
      b->head = (b->head + n) % b->capacity;
      b->held -= n;
      given += n;
    }
    b->delivered += static_cast<std::int64_t>(given);
  }
  b->taken.notify_one();
  return given;
}

bool PlaybackEnded(PlaybackBuffer* b, std::int64_t* total) {
  std::lock_guard<std::mutex> lock(b->mutex);
  *total = b->total;
  return b->ended;
}

void StopPlaybackBuffer(PlaybackBuffer* b) {
  {
    std::lock_guard<std::mutex> lock(b->mutex);
    b->stopping = true;
  }
  b->taken.notify_all();
  if (b->thread.joinable()) b->thread.join();
  b->held = 0;
}

PlaybackBuffer::~PlaybackBuffer() { StopPlaybackBuffer(this); }
