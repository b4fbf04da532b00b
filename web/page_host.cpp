// The page's side of the plug-in's host, called from page.js: the module
// record found as the classic player finds it, Init, one Render per call with
// the sound data of the moment, keys, Quit. The sound data are the player's
// own analysis of the samples the page hands over, or in the virtual-clock
// mode of the demo track itself, as the headless player computes them.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis.h"
#include "audio.h"
#include "demo_track.h"
#include "host_module.h"
#include "platform/web/web.h"
#include "shell/plugin.h"

static constexpr int kRendersPerSecond = 60;    // the virtual clock's rate, as in the headless player
static constexpr std::uint32_t kClockStartMs = 1000;  // the headless player's first clock reading
static constexpr int kPictureBytes = 640 * 480 * 4;

static VisModule* g_module = nullptr;
static bool g_running = false;
static SoundAnalyser g_analyser;
static BeatScale g_beat_scale = BeatScale::kAuto;
static std::vector<std::int16_t> g_samples;  // the page writes sound here for gx_feed
static std::vector<std::uint8_t> g_picture;

// The virtual clock's run: Render number and the demo track's reader.
static std::int64_t g_render = 0;
static SoundReader g_demo;
static std::int64_t g_demo_next = 0;
static std::vector<std::int16_t> g_demo_buffer;

static std::uint32_t ClockAt(std::int64_t r) {
  return kClockStartMs + static_cast<std::uint32_t>(r * 1000 / kRendersPerSecond);
}

// The demo track's frames up to `frame` (exclusive) into the analysis.
static void FeedDemoTo(std::int64_t frame) {
  constexpr std::size_t kChunk = 4096;
  g_demo_buffer.resize(kChunk * 2);
  while (g_demo_next < frame) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, frame - g_demo_next));
    std::size_t got = ReadDemoTrack(*g_demo.demo, g_demo_next, want, g_demo_buffer.data());
    if (got < want) std::fill(g_demo_buffer.begin() + static_cast<std::ptrdiff_t>(got * 2),
                              g_demo_buffer.begin() + static_cast<std::ptrdiff_t>(want * 2), 0);
    FeedAnalyser(&g_analyser, g_demo_buffer.data(), want, 2);
    g_demo_next += static_cast<std::int64_t>(want);
  }
}

extern "C" {

// Installs the backend and calls Init; 0 when the show runs. With
// `virtual_clock` every gx_render_virtual is the next 1/60 s of the demo.
EMSCRIPTEN_KEEPALIVE int gx_start(int virtual_clock) {
  plat::web::Install();
  plat::web::UseVirtualClock(virtual_clock != 0);
  g_render = 0;
  g_demo_next = 0;
  plat::web::SetClock(ClockAt(0));
  InitAnalyser(&g_analyser);
  SetBeatScale(&g_analyser, g_beat_scale, kRendersPerSecond);
  if (virtual_clock) OpenDemoTrack(&g_demo);
  g_module = HostModule(virtual_clock ? kDemoRate : 44100, 2);
  if (!g_module) return -1;
  g_running = g_module->init(g_module) == 0;
  return g_running ? 0 : 1;
}

// The scale of the spectrum bytes: 1 the automatic level, 0 the fixed scale.
EMSCRIPTEN_KEEPALIVE void gx_set_beat_scale(int automatic) {
  g_beat_scale = automatic ? BeatScale::kAuto : BeatScale::kFixed;
  SetBeatScale(&g_analyser, g_beat_scale, kRendersPerSecond);
}

// The module's least interval between two Render calls, in milliseconds.
EMSCRIPTEN_KEEPALIVE int gx_delay_ms() { return g_module ? g_module->delay_ms : 0; }

// A buffer for `frames` interleaved frames of `channels` channels that the
// page fills before gx_feed.
EMSCRIPTEN_KEEPALIVE std::int16_t* gx_sample_buffer(int frames, int channels) {
  g_samples.resize(static_cast<std::size_t>(frames > 0 ? frames : 0) * static_cast<std::size_t>(channels > 0 ? channels : 1));
  return g_samples.data();
}

EMSCRIPTEN_KEEPALIVE void gx_feed(int frames, int channels) {
  if (frames <= 0 || channels < 1 || static_cast<std::size_t>(frames * channels) > g_samples.size()) return;
  FeedAnalyser(&g_analyser, g_samples.data(), static_cast<std::size_t>(frames), channels);
}

// Forgets the sound fed so far (a new source).
EMSCRIPTEN_KEEPALIVE void gx_reset_sound() { InitAnalyser(&g_analyser); }

// One Render with the sound data of the samples fed; 1 when a frame was
// drawn, 0 when the plug-in has stopped (quit posted or nothing drawn).
EMSCRIPTEN_KEEPALIVE int gx_render() {
  if (!g_running) return 0;
  plat::web::PumpEvents();
  ComputeSoundData(&g_analyser, g_module->spectrum_data, g_module->waveform_data);
  plat::web::StartFrame();
  const std::uint64_t before = plat::web::FrameCount();
  g_module->render(g_module);
  return plat::web::FrameCount() != before && !plat::web::QuitPosted() ? 1 : 0;
}

// Render number N of the virtual-clock run: the clock at 1 s + N / 60 s, the
// demo fed up to the end of that 1/60 s, as the headless player does.
EMSCRIPTEN_KEEPALIVE int gx_render_virtual() {
  if (!g_running || !g_demo.demo) return 0;
  plat::web::SetClock(ClockAt(g_render));
  FeedDemoTo((g_render + 1) * kDemoRate / kRendersPerSecond);
  ++g_render;
  return gx_render();
}

EMSCRIPTEN_KEEPALIVE double gx_virtual_renders() { return static_cast<double>(g_render); }

// The canvas's drawing buffer in pixels; the next Render fills it.
EMSCRIPTEN_KEEPALIVE void gx_set_buffer(int width, int height) { plat::web::SetDrawingBuffer(width, height); }

EMSCRIPTEN_KEEPALIVE int gx_key(int virtual_key) {
  return plat::web::InjectKey(static_cast<unsigned>(virtual_key)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int gx_quit_posted() { return plat::web::QuitPosted() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void gx_quit() {
  if (!g_module || !g_running) return;
  g_running = false;
  g_module->quit(g_module);
}

// The sum of the spectrum bytes the last Render received.
EMSCRIPTEN_KEEPALIVE double gx_spectrum_sum() {
  if (!g_module) return 0;
  double sum = 0;
  for (const auto& channel : g_module->spectrum_data)
    for (unsigned char b : channel) sum += b;
  return sum;
}

// The canvas's picture after the last Render: 640 x 480 RGBA, rows bottom-up.
EMSCRIPTEN_KEEPALIVE std::uint8_t* gx_read_frame() {
  g_picture.resize(kPictureBytes);
  return plat::web::ReadFrame(g_picture.data()) ? g_picture.data() : nullptr;
}

// The blocks' counters since the page started: 0 draws, 1 vertices,
// 2 uploads, 3 bytes uploaded.
EMSCRIPTEN_KEEPALIVE double gx_draw_counter(int which) {
  const plat::web::DrawCounters& c = plat::web::ImmediateCounters();
  switch (which) {
    case 0: return static_cast<double>(c.draws);
    case 1: return static_cast<double>(c.vertices);
    case 2: return static_cast<double>(c.uploads);
    case 3: return static_cast<double>(c.uploaded_bytes);
    default: return 0;
  }
}

// The demo track for the page to play: frames [first, first + count) as
// stereo 16-bit, in a buffer valid until the next call; gx_demo_got frames.
static std::vector<std::int16_t> g_demo_out;
static std::size_t g_demo_got = 0;
static std::shared_ptr<DemoSynth> g_page_demo;

EMSCRIPTEN_KEEPALIVE std::int16_t* gx_demo_synth(double first, int count) {
  if (!g_page_demo) {
    SoundReader reader;
    OpenDemoTrack(&reader);
    g_page_demo = reader.demo;
  }
  g_demo_out.resize(static_cast<std::size_t>(count > 0 ? count : 0) * 2);
  g_demo_got = ReadDemoTrack(*g_page_demo, static_cast<std::int64_t>(first), g_demo_out.size() / 2, g_demo_out.data());
  return g_demo_out.data();
}

EMSCRIPTEN_KEEPALIVE int gx_demo_got() { return static_cast<int>(g_demo_got); }
EMSCRIPTEN_KEEPALIVE double gx_demo_frames() { return static_cast<double>(DemoTrackFrames()); }
EMSCRIPTEN_KEEPALIVE int gx_demo_rate() { return kDemoRate; }

}  // extern "C"
