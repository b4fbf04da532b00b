// glimmerax: the Linux player. Plays a file, a live capture or the demo track
// in a window through the sdl backend, lists the capture devices, and hands
// "render" to the headless program beside it (see render_main.cpp).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis.h"
#include "host.h"
#include "trace.h"
#include "options.h"
#include "presses.h"
#include "playback_buffer.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"
#include "platform/sdl/sdl_audio.h"
#include "shell/plugin.h"
#include "shell/settings.h"

static constexpr char kRenderProgram[] = "glimmerax-render";
static constexpr int kCaptureRate = 44100;
// Beyond this lag the cadence starts afresh instead of catching up.
static constexpr std::uint32_t kMaxLagMs = 250;

static volatile sig_atomic_t g_interrupted = 0;

static void OnSignal(int) { g_interrupted = 1; }

// Ctrl+C, SIGTERM and SIGHUP (a closed terminal) end the run with 130, as
// they end a render. Installed before SDL starts, SDL keeps them.
static void InstallSignals() {
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
}

// The headless path links OSMesa, this program libGL; both define the GL entry
// points the plug-in calls, so rendering runs in a program of its own.
static int RunRenderProgram(int argc, char** argv) {
  const std::string program = ProgramFolder() + "/" + kRenderProgram;
  std::vector<char*> args(argv, argv + argc);
  args[0] = const_cast<char*>(kRenderProgram);
  args.push_back(nullptr);
  ::execv(program.c_str(), args.data());
  PrintError("cannot run the headless renderer " + program + ": " + std::strerror(errno) +
             " (it belongs beside glimmerax: cmake --install puts both in PREFIX/bin)");
  return kExitUsage;
}

static int ListDevices() {
  std::string error;
  if (!plat::sdl::StartAudio(&error)) {
    PrintError("no sound system: " + error);
    return kExitUsage;
  }
  const std::vector<std::string> names = plat::sdl::CaptureDeviceNames();
  std::printf("Capture devices (audio driver %s):\n", plat::sdl::AudioDriverName().c_str());
  if (names.empty()) std::printf("  none\n");
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool monitor = names[i].rfind("Monitor of ", 0) == 0;
    std::printf("  %zu  %s%s\n", i, names[i].c_str(), monitor ? "  (what the desktop plays)" : "");
  }
  std::printf("Use: glimmerax play --capture NUMBER or --capture \"NAME\"\n");
  plat::sdl::StopAudio();
  return kExitSuccess;
}

// The capture device named by a number from `devices` or by its name.
static bool ResolveCaptureDevice(const std::string& wanted, std::string* name, std::string* error) {
  if (wanted.empty()) {
    name->clear();
    return true;
  }
  const std::vector<std::string> names = plat::sdl::CaptureDeviceNames();
  if (wanted.find_first_not_of("0123456789") == std::string::npos) {
    const unsigned long index = std::strtoul(wanted.c_str(), nullptr, 10);
    if (index < names.size()) {
      *name = names[index];
      return true;
    }
  }
  for (const std::string& n : names) {
    if (n == wanted) {
      *name = n;
      return true;
    }
  }
  *error = "capture device '" + wanted + "': not found (glimmerax devices lists them)";
  return false;
}

static bool DialogsWanted() {
  const char* no = std::getenv("GLIMMERAX_NO_DIALOGS");
  return !(no && *no && std::strcmp(no, "0") != 0);
}

// What a play run has started, undone in reverse order on every way out.
struct PlaySession {
  bool audio = false;
  bool window = false;
  VisModule* module = nullptr;  // set once Init has succeeded
  PlaybackBuffer playback;      // the sound device takes from it until the sound stops

  PlaySession() = default;
  PlaySession(const PlaySession&) = delete;
  PlaySession& operator=(const PlaySession&) = delete;
  ~PlaySession() { Close(); }

  // Quit, then the sound, then the window: the one way a run ends.
  void Close() {
    if (module) module->quit(module);
    if (audio) plat::sdl::StopAudio();
    StopPlaybackBuffer(&playback);
    if (window) plat::sdl::Stop();
    module = nullptr;
    audio = window = false;
  }
};

// The sound system, the capture device and the window. Exit status or success.
static int StartSystems(const Options& options, PlaySession* session, std::string* device) {
  std::string error;
  if (!plat::sdl::StartAudio(&error)) {
    PrintError("no sound system: " + error + " (SDL_AUDIODRIVER=dummy plays without sound)");
    return kExitUsage;
  }
  session->audio = true;
  if (options.source == SourceKind::kCapture && !ResolveCaptureDevice(options.capture_device, device, &error)) {
    PrintError(error);
    return kExitUsage;
  }
  plat::sdl::WindowSettings settings;
  settings.fullscreen = options.fullscreen;
  settings.display = options.display;
  settings.dialogs = DialogsWanted();
  if (!plat::sdl::Start(settings, &error)) {
    PrintError("cannot open a window: " + error);
    return kExitUsage;
  }
  session->window = true;
  if (options.display >= plat::sdl::DisplayCount()) {
    PrintError("display " + std::to_string(options.display) + ": not found (" +
               std::to_string(plat::sdl::DisplayCount()) + " displays)");
    return kExitUsage;
  }
  return kExitSuccess;
}

// Starts the sound once the world is built, with the first frame.
static bool StartSound(const Options& options, SoundReader heard, const std::string& device, int rate,
                       PlaySession* session) {
  std::string error;
  if (options.source == SourceKind::kCapture) {
    if (plat::sdl::StartCapture(device, rate, &error)) return true;
    PrintError("cannot capture from " + (device.empty() ? std::string("the default device") : device) + ": " + error);
    return false;
  }
  const int channels = heard.channels;
  StartPlaybackBuffer(&session->playback, std::move(heard));
  if (plat::sdl::StartPlayback(PullPlayback, &session->playback, channels, rate, &error)) return true;
  PrintError("cannot play sound: " + error);
  return false;
}

// Calls Render at the module's delay until the plug-in quits, the file ends
// or a signal comes (then false). `feed` reads the source a second time, at
// the moment being shown.
static bool RunFrames(const Options& options, SoundFeed* feed, PlaybackBuffer* playback, VisModule* module,
                      TraceFile* trace) {
  const bool capture = options.source == SourceKind::kCapture;
  std::vector<std::int16_t> captured;
  const auto& p = plat::Platform();
  const std::uint32_t delay = static_cast<std::uint32_t>(module->delay_ms > 0 ? module->delay_ms : 15);
  SoundAnalyser analyser;
  InitAnalyser(&analyser);
  SetBeatScale(&analyser, options.beat, 1000.0 / delay);
  const double ahead_ms = module->latency_ms + options.av_offset_ms;
  std::uint32_t next = p.millis();
  const std::uint32_t show_start = next;
  PressSchedule presses = SchedulePresses(options.presses);

  while (!plat::sdl::QuitPosted()) {
    if (g_interrupted) return false;
    const std::uint32_t now = p.millis();
    const std::int32_t wait = static_cast<std::int32_t>(next - now);
    if (wait > 0) {
      plat::sdl::PumpEvents(wait);
      continue;
    }
    plat::sdl::PumpEvents(0);
    if (plat::sdl::QuitPosted()) break;
    next += delay;
    if (static_cast<std::int32_t>(now - next) > static_cast<std::int32_t>(kMaxLagMs)) next = now + delay;

    if (capture) {
      captured.clear();
      plat::sdl::TakeCaptured(&captured);
      FeedAnalyser(&analyser, captured.data(), captured.size() / 2, 2);
    } else {
      const double heard = plat::sdl::PlaybackPosition();
      std::int64_t total = 0;
      if (PlaybackEnded(playback, &total) && heard >= static_cast<double>(total)) break;
      const int rate = feed->reader.rate;
      FeedAnalyserTo(&analyser, feed, static_cast<std::int64_t>(heard + ahead_ms * rate / 1000.0));
    }
    ComputeSoundData(&analyser, module->spectrum_data, module->waveform_data);
    DeliverDuePresses(&presses, (p.millis() - show_start) / 1000.0, plat::sdl::InjectKey);
    plat::sdl::PrepareFrame();
    NoteBeforeRender(trace);
    module->render(module);
    TraceFrame(trace, (p.millis() - show_start) / 1000.0, module);
  }
  return !g_interrupted;
}

// Everything of a run after its source is ready; `session` holds what it started.
static int PlayIn(const Options& options, SoundReader heard, SoundFeed* shown, PlaySession* session) {
  const bool capture = options.source == SourceKind::kCapture;
  std::string device;
  if (const int status = StartSystems(options, session, &device); status != kExitSuccess) return status;

  const int rate = capture ? kCaptureRate : heard.rate;
  plat::SetPlatform(&HostServices(plat::sdl::Services(), true));
  VisModule* module = HostModule(rate, capture ? 2 : heard.channels);
  if (!module) {
    PrintError("the plug-in offers no module");
    return kExitFatal;
  }
  if (module->init(module) != 0) return kExitFatal;
  session->module = module;
  if (!StartSound(options, std::move(heard), device, rate, session)) return kExitUsage;
  TraceFile trace;
  std::string error;
  if (!options.trace.empty() && !OpenTrace(options.trace, &trace, &error)) {
    PrintError(error);
    return kExitUsage;
  }
  const bool ran = RunFrames(options, shown, &session->playback, module, &trace);
  if (!CloseTrace(&trace, &error)) {
    PrintError(options.trace + ": " + error);
    return kExitUsage;
  }
  return ran ? kExitSuccess : kExitInterrupted;
}

static int Play(const Options& options) {
  std::string error;
  if (!SetupRoot(options.root, &error)) {
    PrintError(error);
    return kExitUsage;
  }
  // The source is read twice: ahead for the device, and at the moment shown for the analysis.
  SoundReader heard;
  SoundFeed shown;
  if (options.source != SourceKind::kCapture &&
      (!OpenSource(options, &heard, &error) || !OpenSource(options, &shown.reader, &error))) {
    PrintError(error);
    return kExitUsage;
  }
  PlaySession session;
  int status = PlayIn(options, std::move(heard), &shown, &session);
  session.Close();
  if (FatalReported()) status = kExitFatal;
  return status;
}

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (!parsed.ok) {
    PrintError(parsed.error + " (glimmerax --help shows the usage)");
    return kExitUsage;
  }
  const Options& options = parsed.options;
  switch (options.command) {
    case Command::kHelp:
      std::fputs(HelpText(), stdout);
      return kExitSuccess;
    case Command::kVersion:
      std::fputs(VersionText(), stdout);
      return kExitSuccess;
    case Command::kDevices:
      return ListDevices();
    case Command::kRender:
      return RunRenderProgram(argc, argv);
    case Command::kPlay:
      InstallSignals();
      return Play(options);
  }
  return kExitUsage;
}
