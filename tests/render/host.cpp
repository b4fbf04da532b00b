// The render layer's in-process host of the plug-in.
#include "host.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/posix/posix.h"
#include "shell/plugin.h"

namespace render {

// Drives the plug-in in process as a player would: Start installs the offscreen backend, fetches
// module 0 and calls its init, each RenderFrame moves the virtual clock and calls render, and Stop
// calls quit. The state is file-wide, so one run exists at a time and Start closes an open one
// first. Sound is written straight into the module's record, so it has to be filled in before the
// RenderFrame that should show it.
static HostOptions g_options;
static VisModule* g_module = nullptr;
static bool g_running = false;
static int g_frames = 0;

// An empty variable counts as unset. The pack folder is checked at run time, and if it is not a
// directory the root stays as it was.
static void ChooseRoot() {
  const char* env = std::getenv("GLIMMERAX_ROOT");
  if (env && *env) {
    plat::posix::SetRoot(env);
    return;
  }
#ifdef GLIMMERAX_PACK_ROOT
  struct stat st;
  if (::stat(GLIMMERAX_PACK_ROOT, &st) == 0 && S_ISDIR(st.st_mode)) plat::posix::SetRoot(GLIMMERAX_PACK_ROOT);
#endif
}

int Start(const HostOptions& options) {
  Stop();
  g_options = options;
  ChooseRoot();

  plat::offscreen::Options backend;
  backend.refuse_display_mode = options.refuse_display_mode;
  backend.echo_boxes = options.echo_boxes;
  plat::offscreen::Install(backend);
  // Set before init, so that whatever init reads from the clock is the same in each run.
  plat::offscreen::SetClock(options.start_clock);

  VisHeader* header = winampVisGetHeader();
  g_module = header ? header->get_module(0) : nullptr;
  if (!g_module) return 1;
  std::memset(g_module->spectrum_data, 0, sizeof g_module->spectrum_data);
  std::memset(g_module->waveform_data, 0, sizeof g_module->waveform_data);
  g_frames = 0;
  if (g_options.frame_ms <= 0) g_options.frame_ms = g_module->delay_ms > 0 ? g_module->delay_ms : 15;
  const int result = g_module->init(g_module);
  g_running = (result == 0);
  return result;
}

// Keeps the module, the resolved frame period and the sound bytes of the last Start; without a
// module it returns 1.
int StartAgain() {
  Stop();
  if (!g_module) return 1;
  g_frames = 0;
  plat::offscreen::SetClock(g_options.start_clock);
  const int result = g_module->init(g_module);
  g_running = (result == 0);
  return result;
}

// Harmless to repeat, and a failed init gets no quit. The module pointer stays for StartAgain.
void Stop() {
  if (g_running && g_module) g_module->quit(g_module);
  g_running = false;
}

bool Running() { return g_running; }

VisModule* Module() { return g_module; }

const Frame& RenderFrame() {
  ++g_frames;
  // Counted from the start: with start 5000 and 20 ms, frame 3 is at 5060.
  plat::offscreen::SetClock(g_options.start_clock + static_cast<std::uint32_t>(g_frames * g_options.frame_ms));
  if (g_module) g_module->render(g_module);
  return plat::offscreen::LastFrame();
}

int FramesRendered() { return g_frames; }
int FrameMs() { return g_options.frame_ms; }

void SetSpectrum(unsigned char level) {
  if (g_module) std::memset(g_module->spectrum_data, level, sizeof g_module->spectrum_data);
}

void SetWaveform(signed char sample) {
  if (g_module) std::memset(g_module->waveform_data, static_cast<unsigned char>(sample), sizeof g_module->waveform_data);
}

// A small hash for deterministic jitter.
static unsigned Noise(unsigned a, unsigned b) {
  unsigned h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0xC2B2AE3Du;
  return h ^ (h >> 13);
}

void FillSyntheticSound(VisModule* module, std::uint32_t time_ms) {
  if (!module) return;
  constexpr double kBeatMs = 500.0;    // 120 beats a minute
  constexpr double kDecayMs = 350.0;
  constexpr double kToneHz = 220.0;
  constexpr double kSampleRate = 44100.0;
  const double t_ms = time_ms;
  const double since_hit = std::fmod(t_ms, kBeatMs);
  // At 675 ms the last hit was 175 ms ago, so the envelope is 0.5; from 350 ms after a hit it is
  // 0.
  const double envelope = since_hit < kDecayMs ? 1.0 - since_hit / kDecayMs : 0.0;
  for (int ch = 0; ch < 2; ++ch) {
    for (int i = 0; i < kSoundBytes; ++i) {
      const double band = 1.0 / (1.0 + i * 0.15);
      const double jitter = (Noise(time_ms, static_cast<unsigned>(i + ch * 1000)) % 41) / 40.0;
      double v = 255.0 * band * (0.25 + 0.75 * envelope) * (0.8 + 0.2 * jitter);
      if (v > 255.0) v = 255.0;
      module->spectrum_data[ch][i] = static_cast<unsigned char>(v);
    }
    // Phase follows absolute time, so the tone runs on from frame to frame.
    const double start = t_ms / 1000.0 * kSampleRate;
    for (int i = 0; i < kSoundBytes; ++i) {
      const double phase = 2.0 * M_PI * kToneHz * (start + i) / kSampleRate;
      const double s = (0.2 + 0.7 * envelope) * 127.0 * std::sin(phase);
      // The peak is 0.9 x 127, about 114, so it fits a signed byte; -114 is stored as 142.
      module->waveform_data[ch][i] = static_cast<unsigned char>(static_cast<signed char>(std::lround(s)));
    }
  }
}

std::string RootFolder() { return plat::posix::Root(); }

Rgb PixelAt(const Frame& frame, int x, int y) {
  // Outside the frame each channel is -1, which no real pixel has.
  if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return {-1, -1, -1};
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + x) * 4;
  return {frame.rgba[at], frame.rgba[at + 1], frame.rgba[at + 2]};
}

}  // namespace render
