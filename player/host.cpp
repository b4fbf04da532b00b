// The player's host pieces: program folder, root, sources, sound feed.
#include "host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo_track.h"
#include "platform/posix/posix.h"

static bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return ".";
  std::string path(buffer.data(), static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

bool SetupRoot(const std::string& root_option, std::string* error) {
  if (!root_option.empty()) {
    if (!IsFolder(root_option)) {
      *error = "--root " + root_option + ": no such folder";
      return false;
    }
    plat::posix::SetRoot(root_option);
    return true;
  }
  const char* env = std::getenv("GLIMMERAX_ROOT");
  if (env && *env) return true;  // the posix backend reads it
  const std::string beside = ProgramFolder() + "/Glimmerax";
  plat::posix::SetRoot(IsFolder(beside) ? beside : ".");
  return true;
}

bool LoadSource(const Options& options, Audio* audio, std::string* error) {
  if (options.source == SourceKind::kDemo) {
    *audio = SynthesiseDemoTrack();
    return true;
  }
  std::string why;
  if (!DecodeAudioFile(options.file, audio, &why)) {
    *error = options.file + ": " + why;
    return false;
  }
  return true;
}

void FeedAnalyserTo(SoundAnalyser* analyser, const Audio& audio, std::int64_t frame) {
  static constexpr std::size_t kSilenceChunk = 1024;
  static const std::int16_t kSilence[kSilenceChunk * 2] = {};
  if (frame <= 0 || static_cast<std::uint64_t>(frame) <= analyser->frames_fed) return;
  const std::uint64_t target = static_cast<std::uint64_t>(frame);
  const std::uint64_t available = audio.Frames();
  if (analyser->frames_fed < available) {
    const std::uint64_t until = std::min(target, available);
    FeedAnalyser(analyser, audio.samples.data() + analyser->frames_fed * audio.channels,
                 static_cast<std::size_t>(until - analyser->frames_fed), audio.channels);
  }
  while (analyser->frames_fed < target) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kSilenceChunk, target - analyser->frames_fed));
    FeedAnalyser(analyser, kSilence, n, 2);
  }
}

void PrintError(const std::string& text) {
  std::fprintf(stderr, "glimmerax: %s\n", text.c_str());
  std::fflush(stderr);
}
