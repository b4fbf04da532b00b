// Audio files through libsndfile: decoding a whole file, writing a WAV.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "audio.h"

static constexpr sf_count_t kReadChunkFrames = 16384;

// The system's reason why a path cannot be opened, or empty when it can.
static std::string OpenFailure(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::strerror(errno);
  std::fclose(f);
  return {};
}

// The MP3 decoder under libsndfile prints notes of its own on stderr while it
// probes and resyncs; the player reports in one line of its own instead.
struct QuietStderr {
  int saved = -1;
  QuietStderr() {
    std::fflush(stderr);
    saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved < 0) return;
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
};

bool DecodeAudioFile(const std::string& path, Audio* audio, std::string* error) {
  if (const std::string why = OpenFailure(path); !why.empty()) {
    *error = "cannot be read: " + why;
    return false;
  }
  const QuietStderr quiet;
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    *error = std::string("unsupported or damaged audio file (") + sf_strerror(nullptr) + ")";
    return false;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    sf_close(file);
    *error = "unsupported audio file (no channels or no sample rate)";
    return false;
  }
  // Compressed formats decode to float; keep their overs from wrapping.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

  const int in_channels = info.channels;
  const int out_channels = in_channels == 1 ? 1 : 2;
  audio->rate = info.samplerate;
  audio->channels = out_channels;
  audio->samples.clear();
  if (info.frames > 0) audio->samples.reserve(static_cast<std::size_t>(info.frames) * out_channels);

  std::vector<short> chunk(static_cast<std::size_t>(kReadChunkFrames) * in_channels);
  for (;;) {
    const sf_count_t got = sf_readf_short(file, chunk.data(), kReadChunkFrames);
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      const short* frame = &chunk[static_cast<std::size_t>(f) * in_channels];
      for (int c = 0; c < out_channels; ++c) audio->samples.push_back(frame[c]);
    }
  }
  const int status = sf_error(file);
  sf_close(file);
  if (status != SF_ERR_NO_ERROR) {
    *error = std::string("cannot be decoded (") + sf_error_number(status) + ")";
    return false;
  }
  if (audio->samples.empty()) {
    *error = "holds no sound";
    return false;
  }
  return true;
}

bool WriteWavFile(const std::string& path, const Audio& audio, std::size_t first, std::size_t count,
                  std::string* error) {
  SF_INFO info = {};
  info.samplerate = audio.rate;
  info.channels = audio.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    *error = std::string("cannot be written (") + sf_strerror(nullptr) + ")";
    return false;
  }
  const std::size_t frames = audio.Frames();
  if (first > frames) first = frames;
  if (count > frames - first) count = frames - first;
  const short* data = audio.samples.data() + first * static_cast<std::size_t>(audio.channels);
  const sf_count_t written = count ? sf_writef_short(file, data, static_cast<sf_count_t>(count)) : 0;
  const bool ok = written == static_cast<sf_count_t>(count);
  if (!ok) *error = std::string("cannot be written (") + sf_strerror(file) + ")";
  if (sf_close(file) != 0 && ok) {
    *error = "cannot be written (close failed)";
    return false;
  }
  return ok;
}
