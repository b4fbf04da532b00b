// The player's sound data: high bytes, DC blocking, the Hann window, the
// bins and their folding into 576 entries, and whole frames of sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "analysis.h"

namespace {

TEST(AnalysisTest, MostSignificantByteIsTheSignedHighByte) {
  const struct {
    int sample, msb;
  } cases[] = {{0, 0}, {255, 0}, {256, 1}, {0x1234, 0x12}, {32767, 127}, {0x7F00, 127},
               {-1, -1}, {-256, -1}, {-257, -2}, {-32768, -128}, {-0x1234, -0x13}};
  for (const auto& c : cases)
    EXPECT_EQ(MostSignificantByte(static_cast<std::int16_t>(c.sample)), c.msb) << c.sample;
}

TEST(AnalysisTest, DcBlockingFilterFollowsItsRecurrence) {
  float x1 = 0.0f, y1 = 0.0f;
  // y = x - x1 + 0.99 y1, by hand.
  EXPECT_FLOAT_EQ(DcBlock(10.0f, &x1, &y1), 10.0f);
  EXPECT_FLOAT_EQ(DcBlock(10.0f, &x1, &y1), 9.9f);
  EXPECT_FLOAT_EQ(DcBlock(10.0f, &x1, &y1), 9.801f);
  EXPECT_NEAR(DcBlock(0.0f, &x1, &y1), -0.29701f, 1e-5);
  // A constant input dies away.
  float y = 0.0f;
  for (int i = 0; i < 2000; ++i) y = DcBlock(50.0f, &x1, &y1);
  EXPECT_LT(std::fabs(y), 0.01f);
}

TEST(AnalysisTest, HannWindowIsPeriodicOver512) {
  EXPECT_FLOAT_EQ(HannWindow(0), 0.0f);
  EXPECT_NEAR(HannWindow(128), 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(HannWindow(256), 1.0f);
  EXPECT_NEAR(HannWindow(384), 0.5f, 1e-6);
  for (int n = 1; n < 256; ++n) EXPECT_NEAR(HannWindow(n), HannWindow(kFftSize - n), 1e-6) << n;
  EXPECT_GT(HannWindow(511), 0.0f);
}

TEST(AnalysisTest, BinsAreMagnitudesOver16ClampedAt255) {
  const struct {
    float magnitude;
    int bin;
  } cases[] = {{0.0f, 0}, {15.9f, 0}, {16.0f, 1}, {100.0f, 6}, {4079.0f, 254}, {4080.0f, 255}, {4095.0f, 255},
               {5000.0f, 255}, {1e9f, 255}};
  for (const auto& c : cases) {
    float magnitudes[kSpectrumBins] = {};
    magnitudes[7] = c.magnitude;
    std::uint8_t bins[kSpectrumBins];
    BinsFromMagnitudes(magnitudes, bins);
    EXPECT_EQ(bins[7], c.bin) << c.magnitude;
    EXPECT_EQ(bins[6], 0);
  }
}

TEST(AnalysisTest, EntriesPairAveragedAndOddBinsThenHalving) {
  std::uint8_t bins[kSpectrumBins];
  for (int k = 0; k < kSpectrumBins; ++k) bins[k] = static_cast<std::uint8_t>(k);
  bins[0] = 10;
  bins[1] = 255;
  std::uint8_t s[kSoundBytes];
  SpectrumFromBins(bins, s);
  EXPECT_EQ(s[0], 10);   // bin 0 alone
  EXPECT_EQ(s[1], 10);   // bin 0
  EXPECT_EQ(s[2], 132);  // (10 + 255) / 2
  EXPECT_EQ(s[3], 255);  // bin 1
  EXPECT_EQ(s[4], 128);  // (255 + 2) / 2
  EXPECT_EQ(s[5], 2);    // bin 2
  EXPECT_EQ(s[100], 49);  // (49 + 50) / 2
  EXPECT_EQ(s[101], 50);
  EXPECT_EQ(s[510], 254);  // (254 + 255) / 2
  EXPECT_EQ(s[511], 255);
  const int halves[] = {127, 63, 31, 15, 7, 3, 1, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s[512 + i], halves[i]) << 512 + i;
  EXPECT_EQ(s[575], 0);
}

// Interleaved stereo: `left` and `right` functions of the frame index.
template <typename L, typename R>
std::vector<std::int16_t> Stereo(int frames, L left, R right) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    s[2 * i] = static_cast<std::int16_t>(left(i));
    s[2 * i + 1] = static_cast<std::int16_t>(right(i));
  }
  return s;
}

// A sine that sits exactly on FFT bin `bin`, with `amplitude` in high-byte units.
double BinSine(int i, int bin, double amplitude) {
  return amplitude * 256.0 * std::sin(2.0 * std::numbers::pi * bin * i / kFftSize);
}

struct Frame {
  unsigned char spectrum[2][kSoundBytes];
  unsigned char waveform[2][kSoundBytes];
};

Frame Analyse(SoundAnalyser* a) {
  Frame f;
  ComputeSoundData(a, f.spectrum, f.waveform);
  return f;
}

TEST(AnalysisTest, SilenceGivesZeros) {
  SoundAnalyser a;
  InitAnalyser(&a);
  Frame before = Analyse(&a);  // nothing fed yet
  const std::vector<std::int16_t> silence(4096 * 2, 0);
  FeedAnalyser(&a, silence.data(), 4096, 2);
  Frame after = Analyse(&a);
  for (const Frame* f : {&before, &after})
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kSoundBytes; ++i) {
        ASSERT_EQ(f->spectrum[c][i], 0) << c << " " << i;
        ASSERT_EQ(f->waveform[c][i], 0) << c << " " << i;
      }
}

TEST(AnalysisTest, SineLandsInItsEntryPair) {
  // Bin 20 of a Hann window: |X| = A N / 4 = 20 * 128, over 16 = 160; the
  // neighbours get half of that.
  SoundAnalyser a;
  InitAnalyser(&a);
  const auto s = Stereo(4096, [](int i) { return BinSine(i, 20, 20.0); }, [](int) { return 0; });
  FeedAnalyser(&a, s.data(), 4096, 2);
  const Frame f = Analyse(&a);
  const unsigned char* left = f.spectrum[0];
  const int peak = static_cast<int>(std::max_element(left, left + kSoundBytes) - left);
  EXPECT_EQ(peak, 41);  // entry 2k + 1 holds bin k
  EXPECT_NEAR(left[41], 160, 8);
  EXPECT_NEAR(left[39], 80, 6);   // bin 19
  EXPECT_NEAR(left[43], 80, 6);   // bin 21
  EXPECT_NEAR(left[40], (left[39] + left[41]) / 2, 1);  // entry 2k: bins k - 1 and k
  for (int i = 0; i < kSoundBytes; ++i)
    if (i < 36 || i > 46) {
      EXPECT_LE(left[i], 3) << i;
    }
  for (int i = 0; i < kSoundBytes; ++i) EXPECT_EQ(f.spectrum[1][i], 0) << i;
}

TEST(AnalysisTest, LoudSineClampsAt255) {
  SoundAnalyser a;
  InitAnalyser(&a);
  const auto s = Stereo(2048, [](int i) { return BinSine(i, 8, 120.0); }, [](int i) { return BinSine(i, 8, 120.0); });
  FeedAnalyser(&a, s.data(), 2048, 2);
  const Frame f = Analyse(&a);
  EXPECT_EQ(f.spectrum[0][17], 255);
  EXPECT_EQ(f.spectrum[1][17], 255);
}

TEST(AnalysisTest, OnlyTheLatestSamplesCount) {
  // A sine, then 600 frames of silence: out of the 512 under the window and
  // of the 576 of the waveform.
  SoundAnalyser a;
  InitAnalyser(&a);
  const auto tone = Stereo(2000, [](int i) { return BinSine(i, 30, 40.0); }, [](int i) { return BinSine(i, 30, 40.0); });
  FeedAnalyser(&a, tone.data(), 2000, 2);
  EXPECT_GT(Analyse(&a).spectrum[0][61], 200);
  const std::vector<std::int16_t> silence(600 * 2, 0);
  FeedAnalyser(&a, silence.data(), 600, 2);
  const Frame f = Analyse(&a);
  for (int i = 56; i <= 66; ++i) EXPECT_LE(f.spectrum[0][i], 1) << i;
  for (int i = 0; i < kSoundBytes; ++i) EXPECT_EQ(f.waveform[0][i], 0) << i;
}

TEST(AnalysisTest, WaveformIsTheLatestHighBytesAsSigned8Bit) {
  SoundAnalyser a;
  InitAnalyser(&a);
  // Fewer than 576 frames: the older entries are silence.
  const std::int16_t frames[] = {0x7F00, -32768, -256, -1, 0x1234, 255, 256, 0};
  std::vector<std::int16_t> s;
  for (std::int16_t v : frames) s.insert(s.end(), {v, static_cast<std::int16_t>(-v)});
  FeedAnalyser(&a, s.data(), 8, 2);
  const Frame f = Analyse(&a);
  const unsigned char left[] = {0x7F, 0x80, 0xFF, 0xFF, 0x12, 0x00, 0x01, 0x00};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f.waveform[0][kSoundBytes - 8 + i], left[i]) << i;
  EXPECT_EQ(f.waveform[1][kSoundBytes - 8], 0x81);  // -0x7F00 = 0x8100
  EXPECT_EQ(f.waveform[1][kSoundBytes - 7], 0x80);  // -(-32768) wraps to -32768
  for (int i = 0; i < kSoundBytes - 8; ++i) EXPECT_EQ(f.waveform[0][i], 0) << i;

  // Then 600 more: the ring holds exactly the latest 576, oldest first.
  std::vector<std::int16_t> ramp;
  for (int i = 0; i < 600; ++i) ramp.push_back(static_cast<std::int16_t>((i % 200 - 100) * 256));
  FeedAnalyser(&a, ramp.data(), 600, 1);
  const Frame g = Analyse(&a);
  for (int n = 0; n < kSoundBytes; ++n) {
    const int i = 600 - kSoundBytes + n;
    ASSERT_EQ(static_cast<std::int8_t>(g.waveform[0][n]), i % 200 - 100) << n;
  }
}

TEST(AnalysisTest, MonoFeedsBothChannels) {
  SoundAnalyser a;
  InitAnalyser(&a);
  std::vector<std::int16_t> mono;
  for (int i = 0; i < 3000; ++i) mono.push_back(static_cast<std::int16_t>(BinSine(i, 12, 30.0) + BinSine(i, 50, 10.0)));
  FeedAnalyser(&a, mono.data(), mono.size(), 1);
  EXPECT_EQ(a.frames_fed, 3000u);
  const Frame f = Analyse(&a);
  EXPECT_GT(f.spectrum[0][25], 100);
  for (int i = 0; i < kSoundBytes; ++i) {
    ASSERT_EQ(f.spectrum[0][i], f.spectrum[1][i]) << i;
    ASSERT_EQ(f.waveform[0][i], f.waveform[1][i]) << i;
  }
}

TEST(AnalysisTest, FilterStateCarriesAcrossFeeds) {
  // Feeding in pieces gives the same bytes as feeding at once.
  std::vector<std::int16_t> s;
  for (int i = 0; i < 5000; ++i) s.push_back(static_cast<std::int16_t>(BinSine(i, 3, 50.0) + 3000));
  SoundAnalyser whole, pieces;
  InitAnalyser(&whole);
  InitAnalyser(&pieces);
  FeedAnalyser(&whole, s.data(), s.size(), 1);
  for (std::size_t at = 0; at < s.size(); at += 735)
    FeedAnalyser(&pieces, s.data() + at, std::min<std::size_t>(735, s.size() - at), 1);
  const Frame a = Analyse(&whole), b = Analyse(&pieces);
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
}


// The largest ratio between the bass sums (bytes 0 and 1 of channel 0) of
// two frames in a row of a steady 55 Hz tone at 44.1 kHz, fed 735 frames (1/60 s) at a time.
float BassSwing(BeatScale scale) {
  SoundAnalyser a;
  InitAnalyser(&a);
  SetBeatScale(&a, scale, 60.0);
  std::vector<std::int16_t> piece(735);
  float swing = 1.0f, last = 0.0f;
  for (int f = 0, n = 0; f < 60; ++f) {
    for (std::int16_t& s : piece)
      s = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * std::numbers::pi * 55.0 * n++ / 44100.0));
    FeedAnalyser(&a, piece.data(), piece.size(), 1);
    unsigned char spectrum[2][kSoundBytes], waveform[2][kSoundBytes];
    ComputeSoundData(&a, spectrum, waveform);
    const float bass = static_cast<float>(spectrum[0][0] + spectrum[0][1]);
    if (f >= 10 && last > 0.0f && bass > 0.0f) swing = std::max({swing, bass / last, last / bass});
    last = bass;
  }
  return swing;
}

TEST(AnalysisTest, AutomaticLevelsBassHoldsSteadyOnALowTone) {
  // The classic 512-sample window is shorter than the tone's period: its bin 0 jumps with the phase.
  EXPECT_GT(BassSwing(BeatScale::kFixed), 1.5f);
  // The automatic level's longer window spans it.
  EXPECT_LT(BassSwing(BeatScale::kAuto), 1.25f);
}

}  // namespace
