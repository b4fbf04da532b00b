// glimmerax-render: the headless half of the player, run by `glimmerax
// render`. It hosts the plug-in on the offscreen backend (OSMesa) with a
// virtual clock: each Render advances the clock by 1000/60 ms and consumes
// 1/60 s of the music, so the same input gives the same frames, as fast as
// the machine can draw them. Frames go to a PNG folder or to ffmpeg.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis.h"
#include "host.h"
#include "options.h"
#include "platform/offscreen/offscreen.h"
#include "platform/platform.h"
#include "progress.h"
#include "shell/display.h"
#include "shell/plugin.h"
#include "shell/settings.h"
#include "video_out.h"

static constexpr int kRendersPerSecond = 60;  // the virtual clock's rate of Render calls
static constexpr int kExitInterrupted = 130;

static std::atomic<bool> g_interrupted{false};

static void OnSignal(int) { g_interrupted = true; }

static void InstallSignals() {
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sa, nullptr);  // a dead ffmpeg shows as a failed write
}

static bool FatalReported() {
  for (const plat::offscreen::Box& box : plat::offscreen::Boxes())
    if (box.caption == kErrorCaption) return true;
  return false;
}

// The virtual clock before Render number `r` of the run.
static std::uint32_t ClockAt(std::int64_t r) { return static_cast<std::uint32_t>(r * 1000 / kRendersPerSecond); }

static int Render(const Options& options) {
  std::string error;
  if (!SetupRoot(options.root, &error)) {
    PrintError(error);
    return kExitUsage;
  }
  Audio audio;
  if (!LoadSource(options, &audio, &error)) {
    PrintError(error);
    return kExitUsage;
  }

  const std::int64_t frames = static_cast<std::int64_t>(audio.Frames());
  const std::int64_t first = std::llround(options.start * audio.rate);
  if (first >= frames) {
    char text[160];
    std::snprintf(text, sizeof text, "--start %g: past the end of the sound (%.1f s long)", options.start,
                  audio.Seconds());
    PrintError(text);
    return kExitUsage;
  }
  // Every Render consumes 1/60 s; the run ends with the sound or at --seconds.
  const std::int64_t available = (frames - first) * kRendersPerSecond / audio.rate;
  std::int64_t renders = available;
  if (options.seconds > 0.0)
    renders = std::min<std::int64_t>(available, static_cast<std::int64_t>(options.seconds * kRendersPerSecond + 1e-6));
  if (renders < 1) {
    PrintError("nothing to render: less than one frame of sound from --start on");
    return kExitUsage;
  }
  const int step = kRendersPerSecond / options.fps;  // 1, or 2 for --fps 30
  const std::int64_t outputs = (renders + step - 1) / step;
  const std::size_t music_frames = static_cast<std::size_t>(renders * audio.rate / kRendersPerSecond);

  VideoOutput out;
  if (!OpenVideoOutput(&out, options.output, kScreenWidth, kScreenHeight, options.fps, &audio,
                       static_cast<std::size_t>(first), music_frames, &error)) {
    PrintError(options.output + ": " + error);
    return kExitUsage;
  }

  plat::offscreen::Install();
  plat::offscreen::SetClock(ClockAt(0));
  VisModule* module = HostModule(audio.rate, audio.channels);
  if (!module || module->init(module) != 0) {
    AbandonVideoOutput(&out);
    if (!module) PrintError("the plug-in offers no module");
    return kExitFatal;
  }

  SoundAnalyser analyser;
  InitAnalyser(&analyser);
  Progress progress;
  StartProgress(&progress, static_cast<long>(outputs), options.quiet);
  const auto started = std::chrono::steady_clock::now();

  int status = kExitSuccess;
  std::int64_t written = 0;
  PressSchedule presses = SchedulePresses(options.presses);
  for (std::int64_t r = 0; r < renders && !plat::offscreen::QuitRequested(); ++r) {
    if (g_interrupted) {
      status = kExitInterrupted;
      break;
    }
    plat::offscreen::SetClock(ClockAt(r));
    FeedAnalyserTo(&analyser, audio, first + (r + 1) * audio.rate / kRendersPerSecond);
    ComputeSoundData(&analyser, module->spectrum_data, module->waveform_data);
    // Keys reach the window between two Render calls, as from the host's pump.
    DeliverDuePresses(&presses, static_cast<double>(r) / kRendersPerSecond, plat::offscreen::InjectKey);
    const std::uint64_t before = plat::offscreen::FrameCount();
    module->render(module);
    if (r % step != 0) continue;
    if (plat::offscreen::FrameCount() == before) break;  // nothing drawn: the plug-in has stopped
    const plat::offscreen::Frame& frame = plat::offscreen::LastFrame();
    if (frame.width != kScreenWidth || frame.height != kScreenHeight) {
      PrintError("the plug-in drew a frame of " + std::to_string(frame.width) + " x " +
                 std::to_string(frame.height) + " pixels, not 640 x 480");
      status = kExitFatal;
      break;
    }
    if (!WriteVideoFrame(&out, frame.rgba.data(), false, &error)) {
      PrintError(options.output + ": " + error);
      status = kExitUsage;
      break;
    }
    ++written;
    UpdateProgress(&progress, static_cast<long>(written));
  }
  module->quit(module);

  if (status == kExitSuccess && FatalReported()) status = kExitFatal;
  if (status == kExitSuccess && written < outputs && !plat::offscreen::QuitRequested()) {
    PrintError("the plug-in stopped drawing after " + std::to_string(written) + " frames");
    status = kExitFatal;
  }
  if (status != kExitSuccess) {
    AbandonVideoOutput(&out);
    if (status == kExitInterrupted) std::fprintf(stderr, "\nglimmerax: interrupted; nothing written\n");
    return status;
  }
  if (!FinishVideoOutput(&out, &error)) {
    PrintError(options.output + ": " + error);
    return kExitUsage;
  }
  FinishProgress(&progress, static_cast<long>(written));
  if (!options.quiet) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double seconds = static_cast<double>(renders) / kRendersPerSecond;
    std::fprintf(stderr, "glimmerax: wrote %s: %lld frames, %.2f s of show in %.1f s (%.1f times real time)\n",
                 options.output.c_str(), static_cast<long long>(written), seconds, elapsed,
                 elapsed > 0 ? seconds / elapsed : 0.0);
  }
  return kExitSuccess;
}

int main(int argc, char** argv) {
  // Run directly, the command word may be left out.
  std::vector<const char*> args(argv, argv + argc);
  if (argc < 2 || std::strcmp(argv[1], "render") != 0) args.insert(args.begin() + 1, "render");
  const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(args.size()), args.data());
  if (!parsed.ok) {
    PrintError(parsed.error + " (glimmerax --help shows the usage)");
    return kExitUsage;
  }
  switch (parsed.options.command) {
    case Command::kHelp:
      std::fputs(HelpText(), stdout);
      return kExitSuccess;
    case Command::kVersion:
      std::fputs(VersionText(), stdout);
      return kExitSuccess;
    case Command::kRender:
      InstallSignals();
      return Render(parsed.options);
    default:
      PrintError("glimmerax-render only renders");
      return kExitUsage;
  }
}
