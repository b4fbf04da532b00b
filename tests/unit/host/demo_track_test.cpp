// The demo track: the same samples every run, 230 s at 124 beats per minute
// (two cycles of the show, 115 s each, that loop seamlessly), kicks that the
// plug-in's beat detection sees, and breaks where it sees none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis.h"
#include "demo_track.h"
#include "host.h"
#include "player/sound_fixture.h"

namespace {

constexpr int kHitThreshold = 192;  // spectrum bytes 0 and 1 of channel 0, added
constexpr int kFramesPerRender = kDemoRate / 60;

// The whole track, read in one piece.
const WholeSound& Track() {
  static const WholeSound track = [] {
    SoundReader r;
    OpenDemoTrack(&r);
    return ReadWhole(&r, static_cast<std::size_t>(DemoTrackFrames()));
  }();
  return track;
}

SoundFeed DemoFeed() {
  SoundFeed feed;
  OpenDemoTrack(&feed.reader);
  return feed;
}

// Entries 0 + 1 of channel 0 at every Render of a headless run (60 a second).
const std::vector<int>& LowEnd() {
  static const std::vector<int> levels = [] {
    std::vector<int> v;
    SoundAnalyser a;
    InitAnalyser(&a);
    SoundFeed feed = DemoFeed();
    unsigned char spectrum[2][kSoundBytes], waveform[2][kSoundBytes];
    const std::int64_t renders = static_cast<std::int64_t>(Track().Frames()) / kFramesPerRender;
    for (std::int64_t r = 1; r <= renders; ++r) {
      FeedAnalyserTo(&a, &feed, r * kFramesPerRender);
      ComputeSoundData(&a, spectrum, waveform);
      v.push_back(spectrum[0][0] + spectrum[0][1]);
    }
    return v;
  }();
  return levels;
}

// The Render index whose sound ends at `seconds`.
int RenderAt(double seconds) { return static_cast<int>(seconds * 60.0) - 1; }

// Synthesised a window at a time, the track is the same whatever the windows:
// pieces of any size, from anywhere, and again in a second reader.
TEST(DemoTrackTest, IsTheSameInAnyPieces) {
  for (std::size_t piece : {1u, 735u, 4096u, 100000u}) {
    SoundReader r;
    OpenDemoTrack(&r);
    std::string error;
    const std::int64_t from = piece == 1 ? DemoTrackFrames() - 5000 : 0;  // one frame at a time: the end only
    ASSERT_TRUE(SeekSound(&r, from, &error)) << error;
    const WholeSound w = ReadWhole(&r, piece);
    ASSERT_EQ(w.samples.size(), Track().samples.size() - static_cast<std::size_t>(from) * 2) << piece;
    EXPECT_EQ(0, std::memcmp(w.samples.data(), Track().samples.data() + from * 2, w.samples.size() * 2)) << piece;
  }
  // Windows that start inside a chord, a kick and a hat.
  for (std::int64_t from : {std::int64_t{1}, std::int64_t{kDemoRate} * 40 + 123, DemoTrackFrames() - 3}) {
    std::vector<std::int16_t> out(2 * 3000, 7);
    SoundReader r;
    OpenDemoTrack(&r);
    std::string error;
    ASSERT_TRUE(SeekSound(&r, from, &error));
    const std::size_t got = ReadSound(&r, out.data(), 3000);
    ASSERT_EQ(got, static_cast<std::size_t>(std::min<std::int64_t>(3000, DemoTrackFrames() - from)));
    EXPECT_EQ(0, std::memcmp(out.data(), Track().samples.data() + from * 2, got * 4)) << from;
  }
}

TEST(DemoTrackTest, IsTwoCyclesOfTheShowOfStereoAt124Bpm) {
  constexpr double kShowCycleSeconds = 115.0;
  EXPECT_EQ(Track().rate, 44100);
  EXPECT_EQ(Track().channels, 2);
  EXPECT_NEAR(Track().Seconds(), 2 * kShowCycleSeconds, 0.5);
  EXPECT_NEAR(DemoBeatSeconds(124), 60.0, 1e-9);
  EXPECT_NEAR(DemoBeatSeconds(kDemoBars * kDemoBeatsPerBar), Track().Seconds(), 1e-4);  // whole bars, no tail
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

// Mastered as dance music is: about -9 to -7 dB RMS over the whole track,
// its peaks near full scale but below it; at the -18 dB of a quiet mix the
// waveform overlay would be a flat line.
TEST(DemoTrackTest, IsAsLoudAsDanceMusicWithPeaksBelowFullScale) {
  double sum = 0.0;
  int peak = 0;
  for (std::int16_t s : Track().samples) {
    sum += static_cast<double>(s) * s;
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  const double rms_db = 10.0 * std::log10(sum / static_cast<double>(Track().samples.size()) / (32768.0 * 32768.0));
  const double peak_db = 20.0 * std::log10(peak / 32768.0);
  EXPECT_GE(rms_db, -9.5);
  EXPECT_LE(rms_db, -7.0);
  EXPECT_LT(peak, 32767) << "a peak at full scale";
  EXPECT_GT(peak_db, -1.0) << "room left unused below full scale";
  RecordProperty("rms_db", std::to_string(rms_db));
}

// The plug-in's beat is the sound's lowest band: a hit lifts the beat level
// to the band's level, which then falls by 0.1 a frame. On the demo track
// only the kick may lift it, and the beat it makes must have ended well
// before the next kick, so that a dancer's move, restarted on each kick,
// has ended too: each kick lifts the level above 0.5 within 0.1 s, it is
// down to 0.5 or less by three quarters of the beat, and once down nothing
// lifts it above 0.5 before the next kick (no bass note counts as a beat).
TEST(DemoTrackTest, OnlyTheKickMakesABeatAndItEndsWithinTheBeat) {
  const std::vector<int>& low = LowEnd();
  std::vector<float> level(low.size());
  float working = 1.0f;
  for (std::size_t r = 0; r < low.size(); ++r) {
    const float a = static_cast<float>(low[r]) * 0.003921569f;
    if (low[r] > kHitThreshold && working < a) working = a;
    if (working > 0.2f) working -= 0.1f;
    level[r] = working;
  }
  int kicks = 0;
  for (int bar = 0; bar + 1 < kDemoBars; ++bar) {
    if (!(DemoPartsOfBar(bar) & kDemoKick)) continue;
    for (int q = 0; q < kDemoBeatsPerBar; ++q) {
      SCOPED_TRACE("bar " + std::to_string(bar) + " beat " + std::to_string(q));
      const int beat = bar * kDemoBeatsPerBar + q;
      const int at = RenderAt(DemoBeatSeconds(beat)) + 1;
      const int next = RenderAt(DemoBeatSeconds(beat + 1)) + 1;
      float top = 0.0f;
      for (int r = at; r <= RenderAt(DemoBeatSeconds(beat) + 0.1); ++r) top = std::max(top, level[r]);
      EXPECT_GT(top, 0.5f) << "the kick makes no beat";
      int fell = at;
      while (fell < next && !(level[fell] <= 0.5f && level[fell - 1] > 0.5f)) ++fell;
      EXPECT_LE(fell, RenderAt(DemoBeatSeconds(beat) + 0.75 * DemoBeatSeconds(1))) << "the beat lasts into the next";
      for (int r = fell; r < next; ++r)
        ASSERT_LE(level[r], 0.5f) << "a beat between the kicks, " << (r - at) / 60.0 << " s after one";
      ++kicks;
    }
  }
  EXPECT_GT(kicks, 250);
}

TEST(DemoTrackTest, FeedingPastTheEndIsSilence) {
  SoundAnalyser a;
  InitAnalyser(&a);
  SoundFeed feed = DemoFeed();
  const std::int64_t end = static_cast<std::int64_t>(Track().Frames());
  FeedAnalyserTo(&a, &feed, end + 2000);
  EXPECT_EQ(a.frames_fed, static_cast<std::uint64_t>(end + 2000));
  FeedAnalyserTo(&a, &feed, end);  // never back
  EXPECT_EQ(a.frames_fed, static_cast<std::uint64_t>(end + 2000));
  unsigned char spectrum[2][kSoundBytes], waveform[2][kSoundBytes];
  ComputeSoundData(&a, spectrum, waveform);
  for (int i = 0; i < kSoundBytes; ++i) ASSERT_EQ(waveform[0][i], 0);
}

// The ten spectrum bars of the sound overlay show entries 0 to 9 of
// channel 0, full height at 192. The opening, the picture frame's stanza,
// has the bass and the chords of the groove: its bars stand as high as in
// the groove later on, not at a quarter of the pane on the kick alone.
TEST(DemoTrackTest, TheOpeningFillsTheBarsAsTheGrooveDoes) {
  SoundAnalyser a;
  InitAnalyser(&a);
  SoundFeed feed = DemoFeed();
  unsigned char spectrum[2][kSoundBytes], waveform[2][kSoundBytes];
  // The mean height of the bars over a stretch of the track, 0 to 1.
  std::int64_t fed = 0;
  const auto bars = [&](double from, double to) {
    double sum = 0.0;
    int n = 0;
    for (std::int64_t f = static_cast<std::int64_t>(from * kDemoRate); f < to * kDemoRate; f += kFramesPerRender) {
      if (f < fed) continue;
      FeedAnalyserTo(&a, &feed, fed = f);
      ComputeSoundData(&a, spectrum, waveform);
      for (int i = 0; i < 10; ++i) sum += std::min(1.0, spectrum[0][i] / 192.0);
      n += 10;
    }
    return sum / n;
  };
  const double opening = bars(0.5, 15.0);
  const double groove = bars(40.0, 55.0);
  RecordProperty("opening_bars", std::to_string(opening));
  EXPECT_GT(opening, 0.9 * groove) << "opening " << opening << ", groove " << groove;
  EXPECT_GT(opening, 0.4);
}

// Looping, the track starts again after its last frame: what the analyser
// sees just past the end is the track's beginning.
TEST(DemoTrackTest, LoopsWhenAsked) {
  SoundFeed feed = DemoFeed();
  feed.reader.loop = true;
  std::vector<std::int16_t> out(2 * 1000);
  std::string error;
  ASSERT_TRUE(SeekSound(&feed.reader, DemoTrackFrames() - 500, &error));
  ASSERT_EQ(ReadSound(&feed.reader, out.data(), 1000), 1000u);
  EXPECT_EQ(0, std::memcmp(out.data(), Track().samples.data() + (DemoTrackFrames() - 500) * 2, 500 * 4));
  EXPECT_EQ(0, std::memcmp(out.data() + 1000, Track().samples.data(), 500 * 4));
}

}  // namespace
