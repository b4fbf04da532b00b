// The player's per-frame work besides drawing: feeding 1/60 s of sound and
// computing the 2 x 576 spectrum and waveform bytes; and the demo track's
// synthesis as it is read.
#include <benchmark/benchmark.h>

#include "analysis.h"
#include "demo_track.h"
#include "host.h"

namespace {

SoundFeed DemoFeed() {
  SoundFeed feed;
  OpenDemoTrack(&feed.reader);
  return feed;
}

// One headless frame: 735 new frames of the demo, then the sound data.
void BM_AnalysisPerFrame(benchmark::State& state) {
  SoundAnalyser analyser;
  InitAnalyser(&analyser);
  SoundFeed feed = DemoFeed();
  feed.reader.loop = true;
  unsigned char spectrum[2][kSoundBytes], waveform[2][kSoundBytes];
  const std::int64_t step = kDemoRate / 60;
  std::int64_t at = 0;
  for (auto _ : state) {
    at += step;
    FeedAnalyserTo(&analyser, &feed, at);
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
  SoundFeed feed = DemoFeed();
  FeedAnalyserTo(&analyser, &feed, kDemoRate * 10);
  unsigned char spectrum[2][kSoundBytes], waveform[2][kSoundBytes];
  for (auto _ : state) {
    ComputeSoundData(&analyser, spectrum, waveform);
    benchmark::DoNotOptimize(spectrum);
  }
}
BENCHMARK(BM_ComputeSoundData);

// The demo track synthesised as a render reads it: the whole track in pieces
// of 4096 frames, each piece running the notes that sound in it.
void BM_SynthesiseDemoTrack(benchmark::State& state) {
  std::vector<std::int16_t> piece(4096 * 2);
  for (auto _ : state) {
    SoundReader r;
    OpenDemoTrack(&r);
    while (ReadSound(&r, piece.data(), 4096) == 4096) benchmark::DoNotOptimize(piece.data());
  }
}
BENCHMARK(BM_SynthesiseDemoTrack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
