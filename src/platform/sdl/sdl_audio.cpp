// SDL2 audio: playback with a position clock, capture, device names.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace plat::sdl {

static constexpr Uint16 kBufferFrames = 1024;
static constexpr int kCaptureChannels = 2;
static constexpr double kMaxCaptureBacklogSeconds = 1.0;

static bool g_audio_started = false;

// ALSA's library writes its own lines to stderr while SDL probes a system
// without a sound card; SDL's error says what matters, in our message.
struct QuietAlsa {
  int saved = -1;
  QuietAlsa() {
    std::fflush(stderr);
    saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietAlsa() {
    if (saved < 0) return;
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
};

bool StartAudio(std::string* error) {
  if (g_audio_started) return true;
  // List the monitors of the playback devices as capture devices too.
  SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Glimmerax");
  const QuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  g_audio_started = true;
  return true;
}

void StopAudio() {
  StopPlayback();
  StopCapture();
  if (g_audio_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_audio_started = false;
}

std::string AudioDriverName() {
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "none";
}

std::vector<std::string> CaptureDeviceNames() {
  std::vector<std::string> names;
  const QuietAlsa quiet;
  const int count = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 1);
    if (name) names.emplace_back(name);
  }
  return names;
}

// --- playback --------------------------------------------------------------------

struct Playback {
  SDL_AudioDeviceID device = 0;
  SoundPull pull = nullptr;
  void* user = nullptr;
  int channels = 0;
  int rate = 0;
  int device_buffer = 0;         // frames per callback
  // Written by the callback under the device lock.
  std::size_t cursor = 0;        // next frame to hand out
  std::size_t last_start = 0;    // first frame of the last buffer handed out
  Uint64 last_time = 0;          // when it was handed out
  bool started = false;
  double last_position = 0.0;    // keeps the position from going back
};

static Playback g_play;

static void PlaybackCallback(void*, Uint8* stream, int length) {
  const std::size_t frame_bytes = static_cast<std::size_t>(g_play.channels) * sizeof(std::int16_t);
  const std::size_t want = static_cast<std::size_t>(length) / frame_bytes;
  const std::size_t n = std::min(want, g_play.pull(g_play.user, reinterpret_cast<std::int16_t*>(stream), want));
  std::memset(stream + n * frame_bytes, 0, static_cast<std::size_t>(length) - n * frame_bytes);
  g_play.last_start = g_play.cursor;
  g_play.last_time = SDL_GetPerformanceCounter();
  g_play.cursor += want;  // silence counts on, so that the clock runs out
  g_play.started = true;
}

bool StartPlayback(SoundPull pull, void* user, int channels, int rate, std::string* error) {
  StopPlayback();
  SDL_AudioSpec want = {}, have = {};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = kBufferFrames;
  want.callback = PlaybackCallback;
  g_play = Playback{};
  g_play.pull = pull;
  g_play.user = user;
  g_play.channels = channels;
  g_play.rate = rate;
  // No changes allowed: SDL converts to whatever the device takes.
  SDL_AudioDeviceID device = 0;
  {
    const QuietAlsa quiet;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (!device) {
    *error = SDL_GetError();
    return false;
  }
  g_play.device = device;
  g_play.device_buffer = have.samples ? have.samples : kBufferFrames;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

double PlaybackPosition() {
  if (!g_play.device) return 0.0;
  SDL_LockAudioDevice(g_play.device);
  const bool started = g_play.started;
  const std::size_t start = g_play.last_start;
  const std::size_t cursor = g_play.cursor;
  const Uint64 time = g_play.last_time;
  SDL_UnlockAudioDevice(g_play.device);
  if (!started) return g_play.last_position;
  // The buffer handed out last starts playing once the one before it has
  // played: one buffer of output latency.
  const double since = static_cast<double>(SDL_GetPerformanceCounter() - time) / SDL_GetPerformanceFrequency();
  double position = static_cast<double>(start) - g_play.device_buffer + since * g_play.rate;
  position = std::min(position, static_cast<double>(cursor) - g_play.device_buffer);
  position = std::max(position, g_play.last_position);
  g_play.last_position = position;
  return position;
}

void StopPlayback() {
  if (g_play.device) SDL_CloseAudioDevice(g_play.device);
  g_play = Playback{};
}

// --- capture ---------------------------------------------------------------------

struct Capture {
  SDL_AudioDeviceID device = 0;
  int rate = 0;
  std::vector<std::int16_t> pending;  // filled by the callback under the device lock
};

static Capture g_capture;

static void CaptureCallback(void*, Uint8* stream, int length) {
  const std::size_t count = static_cast<std::size_t>(length) / sizeof(std::int16_t);
  const std::size_t limit =
      static_cast<std::size_t>(kMaxCaptureBacklogSeconds * g_capture.rate) * kCaptureChannels;
  if (g_capture.pending.size() + count > limit) g_capture.pending.clear();  // nobody is reading
  const std::int16_t* samples = reinterpret_cast<const std::int16_t*>(stream);
  g_capture.pending.insert(g_capture.pending.end(), samples, samples + count);
}

bool StartCapture(const std::string& device, int rate, std::string* error) {
  StopCapture();
  SDL_AudioSpec want = {}, have = {};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = kCaptureChannels;
  want.samples = kBufferFrames / 2;
  want.callback = CaptureCallback;
  g_capture.rate = rate;
  SDL_AudioDeviceID id = 0;
  {
    const QuietAlsa quiet;
    id = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, &have, 0);
  }
  if (!id) {
    *error = SDL_GetError();
    return false;
  }
  g_capture.device = id;
  SDL_PauseAudioDevice(id, 0);
  return true;
}

void TakeCaptured(std::vector<std::int16_t>* frames) {
  if (!g_capture.device) return;
  SDL_LockAudioDevice(g_capture.device);
  frames->insert(frames->end(), g_capture.pending.begin(), g_capture.pending.end());
  g_capture.pending.clear();
  SDL_UnlockAudioDevice(g_capture.device);
}

void StopCapture() {
  if (g_capture.device) SDL_CloseAudioDevice(g_capture.device);
  g_capture = Capture{};
}

}  // namespace plat::sdl
