// The processor's share of one frame: Render of the whole world, built from
// the gfx pack with every member of the cast, through the no-op GL, with the
// heap allocations it makes (none are allowed per frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "alloc_count.h"
#include "bench_platform.h"
#include "entities/edict.h"
#include "shell/plugin.h"

namespace {

constexpr double kFrameSeconds = 0.015;    // the module's delay between frames
constexpr std::uint32_t kFrameMillis = 15;
constexpr int kWarmUpFrames = 2000;        // half a minute: smoke lives, stanzas turn
// The frames measured, a fixed number: every run times the same stretch of
// the show, whatever the machine's speed.
constexpr int kMeasuredFrames = 2000;
constexpr int kBeatPeriodFrames = 32;      // a bass hit every 32 frames
constexpr int kBeatFrames = 2;
constexpr unsigned char kBassHit = 200;
constexpr unsigned char kBassQuiet = 40;
constexpr int kPercent = 100;

// The pack the build makes, or the one $GLIMMERAX_ROOT names.
std::string PackRoot() {
  const char* root = std::getenv("GLIMMERAX_ROOT");
  return root && *root ? root : GLIMMERAX_BENCH_PACK_ROOT;
}

// Sound data of frame n: a falling spectrum with a bass hit every so often,
// and a sawtooth waveform that moves along.
void FillSound(VisModule* module, int n) {
  const bool hit = n % kBeatPeriodFrames < kBeatFrames;
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kSoundBytes; ++i) {
      module->spectrum_data[c][i] = static_cast<unsigned char>(i < 2 ? (hit ? kBassHit : kBassQuiet) : 255 - i * 255 / kSoundBytes);
      module->waveform_data[c][i] = static_cast<unsigned char>((i + n) & 0xFF);
    }
  }
}

int InUse(const EdictList& list) {
  int n = 0;
  for (int i = 0; i < list.count; ++i) n += list.slots[i].inuse ? 1 : 0;
  return n;
}

void BM_RenderFrame(benchmark::State& state) {
  benchplat::Install(PackRoot());
  VisModule* module = winampVisGetHeader()->get_module(0);
  if (module->init(module) != 0 || benchplat::g_message_boxes != 0) {
    state.SkipWithError(("the world could not be built from " + PackRoot()).c_str());
    return;
  }
  int n = 0;
  const auto frame = [&] {
    benchplat::g_clock += kFrameMillis;
    FillSound(module, n++);
    module->render(module);
  };
  for (int i = 0; i < kWarmUpFrames; ++i) frame();

  benchalloc::StartCounting();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) frame();
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  const std::int64_t allocations = benchalloc::StopCounting();

  state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["allocs"] = static_cast<double>(allocations);
  // Time per frame as a share of the 15 ms between frames, in percent.
  state.counters["pct_of_15ms"] = kPercent * spent.count() / static_cast<double>(state.iterations()) / kFrameSeconds;
  state.counters["edicts"] = InUse(g_edicts);
  state.counters["effects"] = InUse(g_effects);
  if (benchplat::g_message_boxes != 0) state.SkipWithError("a fatal error was reported during the frames");
  module->quit(module);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kNanosecond)->Iterations(kMeasuredFrames);

}  // namespace
