// The player's per-frame work besides drawing: feeding 1/60 s of sound and
// computing the 2 x 576 spectrum and waveform bytes; and the demo track's
// synthesis at start.
#include <benchmark/benchmark.h>

#include "analysis.h"
#include "demo_track.h"
#include "host.h"

namespace {

const Audio& Track() {
  static const Audio track = SynthesiseDemoTrack();
  return track;
}

// One headless frame: 735 new frames of the demo, then the sound data.
void BM_AnalysisPerFrame(benchmark::State& state) {
  SoundAnalyser analyser;
  InitAnalyser(&analyser);
  unsigned char spectrum[2][kSoundBytes], waveform[2][kSoundBytes];
  const std::int64_t step = kDemoRate / 60, end = static_cast<std::int64_t>(Track().Frames());
  std::int64_t at = 0;
  for (auto _ : state) {
    at += step;
    if (at > end) {
      state.PauseTiming();
      InitAnalyser(&analyser);
      at = step;
      state.ResumeTiming();
    }
    FeedAnalyserTo(&analyser, Track(), at);
    ComputeSoundData(&analyser, spectrum, waveform);
    benchmark::DoNotOptimize(spectrum);
    benchmark::DoNotOptimize(waveform);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnalysisPerFrame);

// The two FFTs and the folding alone.
void BM_ComputeSoundData(benchmark::State& state) {
  SoundAnalyser analyser;
  InitAnalyser(&analyser);
  FeedAnalyserTo(&analyser, Track(), kDemoRate * 10);
  unsigned char spectrum[2][kSoundBytes], waveform[2][kSoundBytes];
  for (auto _ : state) {
    ComputeSoundData(&analyser, spectrum, waveform);
    benchmark::DoNotOptimize(spectrum);
  }
}
BENCHMARK(BM_ComputeSoundData);

void BM_SynthesiseDemoTrack(benchmark::State& state) {
  for (auto _ : state) {
    Audio a = SynthesiseDemoTrack();
    benchmark::DoNotOptimize(a.samples.data());
  }
}
BENCHMARK(BM_SynthesiseDemoTrack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
