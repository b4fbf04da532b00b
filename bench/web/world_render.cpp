// The processor's share of one frame, as one program built both natively and
// as WebAssembly (run by Node): Render of the whole world built from the gfx
// pack, through the no-op GL, on the same synthetic sound as BM_RenderFrame.
// Prints the mean wall and CPU time per Render after the warm-up.
//   world_render ROOT [FRAMES]          timing
//   world_render ROOT FRAMES --trace    one line a frame: a hash of the edicts' state
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "bench_platform.h"
#include "entities/edict.h"
#include "shell/plugin.h"

namespace {

constexpr std::uint32_t kFrameMillis = 15;
constexpr int kWarmUpFrames = 2000;
constexpr int kDefaultFrames = 3000;
constexpr int kBeatPeriodFrames = 32;
constexpr int kBeatFrames = 2;
constexpr unsigned char kBassHit = 200;
constexpr unsigned char kBassQuiet = 40;

void FillSound(VisModule* module, int n) {
  const bool hit = n % kBeatPeriodFrames < kBeatFrames;
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kSoundBytes; ++i) {
      module->spectrum_data[c][i] =
          static_cast<unsigned char>(i < 2 ? (hit ? kBassHit : kBassQuiet) : 255 - i * 255 / kSoundBytes);
      module->waveform_data[c][i] = static_cast<unsigned char>((i + n) & 0xFF);
    }
}

// FNV-1a over the bits of every live edict's and effect's motion state.
std::uint64_t StateHash() {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (const EdictList* list : {&g_edicts, &g_effects})
    for (int i = 0; i < list->count; ++i) {
      const Edict& e = list->slots[i];
      if (!e.inuse) continue;
      mix(e.origin, sizeof e.origin);
      mix(e.angles, sizeof e.angles);
      mix(e.velocity, sizeof e.velocity);
      mix(&e.frame, sizeof e.frame);
    }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: world_render ROOT [FRAMES] [--trace]\n");
    return 2;
  }
  const int frames = argc > 2 ? std::atoi(argv[2]) : kDefaultFrames;
  const bool trace = argc > 3 && std::strcmp(argv[3], "--trace") == 0;
  benchplat::Install(argv[1]);
  VisModule* module = winampVisGetHeader()->get_module(0);
  if (module->init(module) != 0 || benchplat::g_message_boxes != 0) {
    std::fprintf(stderr, "world_render: the world could not be built from %s\n", argv[1]);
    return 1;
  }
  int n = 0;
  const auto frame = [&] {
    benchplat::g_clock += kFrameMillis;
    FillSound(module, n++);
    module->render(module);
  };
  if (trace) {
    for (int i = 0; i < frames; ++i) {
      frame();
      std::printf("%d %016llx\n", i, static_cast<unsigned long long>(StateHash()));
    }
    module->quit(module);
    return 0;
  }
  for (int i = 0; i < kWarmUpFrames; ++i) frame();
  const std::clock_t cpu0 = std::clock();
  const auto wall0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
  std::printf("world_render: %d frames after %d of warm-up: %.1f us wall, %.1f us CPU per Render\n", frames,
              kWarmUpFrames, 1e6 * wall / frames, 1e6 * cpu / frames);
  module->quit(module);
  return benchplat::g_message_boxes == 0 ? 0 : 1;
}
