// The demo track: the same samples every run, about 90 s at 124 beats per
// minute, kicks that the plug-in's beat detection sees, and breaks where it
// sees none.
#include <gtest/gtest.h>

#include <cstring>

#include "analysis.h"
#include "demo_track.h"
#include "host.h"

namespace {

constexpr int kHitThreshold = 192;  // spectrum bytes 0 and 1 of channel 0, added
constexpr int kFramesPerRender = kDemoRate / 60;

const Audio& Track() {
  static const Audio track = SynthesiseDemoTrack();
  return track;
}

// Entries 0 + 1 of channel 0 at every Render of a headless run (60 a second).
const std::vector<int>& LowEnd() {
  static const std::vector<int> levels = [] {
    std::vector<int> v;
    SoundAnalyser a;
    InitAnalyser(&a);
    unsigned char spectrum[2][kSoundBytes], waveform[2][kSoundBytes];
    const std::int64_t renders = static_cast<std::int64_t>(Track().Frames()) / kFramesPerRender;
    for (std::int64_t r = 1; r <= renders; ++r) {
      FeedAnalyserTo(&a, Track(), r * kFramesPerRender);
      ComputeSoundData(&a, spectrum, waveform);
      v.push_back(spectrum[0][0] + spectrum[0][1]);
    }
    return v;
  }();
  return levels;
}

// The Render index whose sound ends at `seconds`.
int RenderAt(double seconds) { return static_cast<int>(seconds * 60.0) - 1; }

TEST(DemoTrackTest, IsDeterministic) {
  const Audio again = SynthesiseDemoTrack();
  ASSERT_EQ(again.samples.size(), Track().samples.size());
  EXPECT_EQ(0, std::memcmp(again.samples.data(), Track().samples.data(), again.samples.size() * 2));
}

TEST(DemoTrackTest, IsAbout90SecondsOfStereoAt124Bpm) {
  EXPECT_EQ(Track().rate, 44100);
  EXPECT_EQ(Track().channels, 2);
  EXPECT_GT(Track().Seconds(), 85.0);
  EXPECT_LT(Track().Seconds(), 95.0);
  EXPECT_NEAR(DemoBeatSeconds(124), 60.0, 1e-9);
  EXPECT_NEAR(DemoBeatSeconds(kDemoBars * kDemoBeatsPerBar) + kDemoTailSeconds, Track().Seconds(), 0.01);
  // Not silent, not clipped flat.
  int loud = 0, railed = 0;
  for (std::int16_t s : Track().samples) {
    loud += std::abs(s) > 8000;
    railed += std::abs(s) >= 32767;
  }
  EXPECT_GT(loud, 10000);
  EXPECT_EQ(railed, 0);
}

TEST(DemoTrackTest, EveryKickIsAHit) {
  const std::vector<int>& low = LowEnd();
  int kicks = 0;
  for (int bar = 0; bar < kDemoBars; ++bar) {
    if (!(DemoPartsOfBar(bar) & kDemoKick)) continue;
    if (bar == kDemoBars - 1) continue;  // the fade-out
    for (int q = 0; q < kDemoBeatsPerBar; ++q) {
      const double at = DemoBeatSeconds(bar * kDemoBeatsPerBar + q);
      int best = 0;
      for (int r = RenderAt(at) + 1; r <= RenderAt(at + 0.1); ++r) best = std::max(best, low[r]);
      EXPECT_GT(best, kHitThreshold) << "bar " << bar << " beat " << q;
      ++kicks;
    }
  }
  EXPECT_GT(kicks, 100);
}

TEST(DemoTrackTest, BreaksHaveNoHits) {
  const std::vector<int>& low = LowEnd();
  int breaks = 0;
  for (const DemoSection& s : kDemoSections) {
    if (s.parts & kDemoKick) continue;
    ++breaks;
    EXPECT_TRUE(s.parts & kDemoPad) << "a break keeps the chords going";
    // From a quarter of a second in (the last kick has rung out) to its end.
    const double from = DemoBeatSeconds(s.first_bar * kDemoBeatsPerBar) + 0.25;
    const double to = DemoBeatSeconds((s.first_bar + s.bars) * kDemoBeatsPerBar);
    int worst = 0;
    for (int r = RenderAt(from); r <= RenderAt(to); ++r) worst = std::max(worst, low[r]);
    EXPECT_LE(worst, kHitThreshold / 2) << "break at bar " << s.first_bar;
    // And a kick comes back after it.
    EXPECT_TRUE(DemoPartsOfBar(s.first_bar + s.bars) & kDemoKick);
  }
  EXPECT_GE(breaks, 1);
  EXPECT_LE(breaks, 2);
}

TEST(DemoTrackTest, FeedingPastTheEndIsSilence) {
  SoundAnalyser a;
  InitAnalyser(&a);
  const std::int64_t end = static_cast<std::int64_t>(Track().Frames());
  FeedAnalyserTo(&a, Track(), end + 2000);
  EXPECT_EQ(a.frames_fed, static_cast<std::uint64_t>(end + 2000));
  FeedAnalyserTo(&a, Track(), end);  // never back
  EXPECT_EQ(a.frames_fed, static_cast<std::uint64_t>(end + 2000));
  unsigned char spectrum[2][kSoundBytes], waveform[2][kSoundBytes];
  ComputeSoundData(&a, spectrum, waveform);
  for (int i = 0; i < kSoundBytes; ++i) ASSERT_EQ(waveform[0][i], 0);
}

}  // namespace
