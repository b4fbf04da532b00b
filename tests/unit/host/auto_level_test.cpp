// The automatic level: synthetic tracks through the hosts' analysis and the
// plug-in's beat rule. Over the last seconds each kick's bass crosses the
// threshold once and falls back below it before the next; where there is
// only hiss or a steady bass note, nothing crosses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "analysis.h"
#include "entities/edict.h"
#include "show/beat.h"
#include "saved_globals.h"
#include "shell/persistent.h"
#include "shell/plugin.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFps = 60;
constexpr double kSeconds = 16.0;
constexpr double kJudgedSeconds = 3.5;  // the end of the track, after the level has settled

struct Track {
  std::vector<std::int16_t> samples;  // mono
  std::vector<double> kicks;          // seconds
};

// Kicks of `hz` with a 120 ms decay at `bpm` (none when 0), a steady bass
// note an octave above between them at `bass_gain` of the kick, and noise
// high-passed above 2 kHz at `hiss` (of full scale); all at `gain`, and at
// `late_gain` from halfway.
Track MakeTrack(double bpm, double hz, double bass_gain, double hiss, double gain, double late_gain) {
  Track t;
  const int n = static_cast<int>(kSeconds * kRate);
  t.samples.resize(static_cast<std::size_t>(n));
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 1.0);
  double hp_x = 0, hp_y = 0;
  const double beat = bpm > 0 ? 60.0 / bpm : 0;
  if (beat > 0)
    for (double s = 0.5; s < kSeconds; s += beat) t.kicks.push_back(s);
  for (int i = 0; i < n; ++i) {
    const double time = static_cast<double>(i) / kRate;
    double x = 0;
    if (beat > 0 && time >= 0.5) {
      const double since = std::fmod(time - 0.5, beat);
      x += 0.5 * std::exp(-since / 0.12) * std::sin(2 * std::numbers::pi * hz * since);
    }
    x += 0.5 * bass_gain * std::sin(2 * std::numbers::pi * 2 * hz * time);
    if (hiss > 0) {  // one-pole high-pass, twice as steep by a difference
      const double w = noise(random);
      hp_y = 0.75 * (hp_y + w - hp_x);
      hp_x = w;
      x += hiss * hp_y;
    }
    x *= time < kSeconds / 2 ? gain : late_gain;
    t.samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::clamp(x, -1.0, 1.0) * 32767);
  }
  return t;
}

struct Frame {
  unsigned bass;  // the sum the beat rule reads
  float level;
  bool hit;
};

class AutoLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEdictLists();
    g_persistent.working_level = 1.0f;
  }
  void TearDown() override { ResetEdictLists(); }

  // The track frame by frame, as the headless player feeds it.
  std::vector<Frame> Run(const Track& track, BeatScale scale) {
    SoundAnalyser analyser;
    InitAnalyser(&analyser);
    SetBeatScale(&analyser, scale, kFps);
    static VisModule module;
    std::vector<Frame> frames;
    std::size_t fed = 0;
    const std::size_t total = track.samples.size();
    for (int r = 0; (static_cast<std::size_t>(r) + 1) * kRate / kFps <= total; ++r) {
      const std::size_t to = (static_cast<std::size_t>(r) + 1) * kRate / kFps;
      FeedAnalyser(&analyser, track.samples.data() + fed, to - fed, 1);
      fed = to;
      ComputeSoundData(&analyser, module.spectrum_data, module.waveform_data);
      const float before = g_persistent.working_level;
      UpdateBeatAndThink(&module, kSpectrumMode);
      const float decayed = before > 0.2f ? before - 0.1f : before;
      const unsigned bass = module.spectrum_data[0][0] + module.spectrum_data[0][1];
      frames.push_back({bass, g_level.beat_level,
                        g_persistent.working_level > decayed});
    }
    return frames;
  }

  support::SavedGlobals saved_;
};

int FirstJudged() { return static_cast<int>((kSeconds - kJudgedSeconds) * kFps); }

// Each kick of the judged end makes one fresh hit within 2 frames of it, no
// other hit comes before the next kick, and the bass falls below the
// threshold between them.
void ExpectOneHitPerKick(const Track& track, const std::vector<Frame>& frames) {
  int judged = 0;
  for (std::size_t k = 0; k + 1 < track.kicks.size(); ++k) {
    const int at = static_cast<int>(std::ceil(track.kicks[k] * kFps)) - 1;
    const int next = static_cast<int>(std::ceil(track.kicks[k + 1] * kFps)) - 1;
    if (at < FirstJudged() || next >= static_cast<int>(frames.size())) continue;
    ++judged;
    int fresh = 0, fresh_near = 0;
    bool fell = false;
    for (int f = at; f < next; ++f) {
      const bool starts = frames[f].hit && !frames[f - 1].hit;
      fresh += starts;
      fresh_near += starts && f <= at + 2;
      fell = fell || frames[f].bass <= 192;
    }
    EXPECT_EQ(fresh_near, 1) << "kick at " << track.kicks[k] << " s";
    EXPECT_EQ(fresh, 1) << "kick at " << track.kicks[k] << " s";
    EXPECT_TRUE(fell) << "kick at " << track.kicks[k] << " s";
  }
  EXPECT_GE(judged, 3);
}

TEST_F(AutoLevelTest, EachKickHitsOnceOnQuietLoudLightAndHeavyBass) {
  const struct {
    const char* what;
    double bpm, hz, bass_gain, hiss, gain, late_gain;
  } cases[] = {
      {"12 dB quieter halfway", 124, 55, 0.0, 0.0, 0.2, 0.05},
      {"a quiet master, light bass", 124, 55, 0.0, 0.01, 0.04, 0.04},
      {"a loud master", 124, 55, 0.0, 0.0, 1.0, 1.0},
      {"sub-bass only", 124, 40, 0.0, 0.0, 0.15, 0.15},
      {"slow", 80, 55, 0.0, 0.02, 0.3, 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Track track = MakeTrack(c.bpm, c.hz, c.bass_gain, c.hiss, c.gain, c.late_gain);
    ExpectOneHitPerKick(track, Run(track, BeatScale::kAuto));
  }
}

// Hiss alone, or a steady bass note: nothing to answer, so nothing hits
// once the level has settled.
TEST_F(AutoLevelTest, HissOrASteadyBassNeverHits) {
  const struct {
    const char* what;
    double hz, bass_gain, hiss;
  } cases[] = {
      {"soft hiss", 55, 0.0, 0.05},
      {"loud hiss", 55, 0.0, 0.3},
      {"a steady 50 Hz note", 25, 1.0, 0.0},
      {"a steady 50 Hz note under hiss", 25, 0.5, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Track track = MakeTrack(0, c.hz, c.bass_gain, c.hiss, 1.0, 1.0);
    const std::vector<Frame> frames = Run(track, BeatScale::kAuto);
    int hits = 0;
    for (std::size_t f = 2 * kFps; f < frames.size(); ++f) hits += frames[f].hit;
    EXPECT_EQ(hits, 0);
  }
}

// The fixed scale leaves the bytes as the classic player makes them: the
// 12 dB quieter kicks no longer reach the threshold.
TEST_F(AutoLevelTest, FixedScaleKeepsTheClassicBytes) {
  const Track track = MakeTrack(124, 55, 0.0, 0.0, 0.5, 0.125);
  SoundAnalyser plain;
  InitAnalyser(&plain);
  const std::vector<Frame> fixed = Run(track, BeatScale::kFixed);
  int late_hits = 0;
  for (std::size_t f = static_cast<std::size_t>(FirstJudged()); f < fixed.size(); ++f) late_hits += fixed[f].hit;
  EXPECT_EQ(late_hits, 0);
  EXPECT_EQ(plain.level.scale, BeatScale::kFixed);
  EXPECT_EQ(NextAutoGain(&plain.level, 1000.0f), 1.0f);
}

}  // namespace
