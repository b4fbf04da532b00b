// The dimmed hall's flashes on fast kicks: synthetic kick tracks at four
// tempos, with and without a sub-bass on every sixteenth note, each over the
// Ninja's whole stanza (the one that dims the hall) at 160 x 120. A flash is a
// peak of the picture's mean luma standing 20 grey levels above its
// surroundings; no second may hold more than three, and the hall still
// flashes with the music.
//
// GLIMMERAX_ROOT names the pack's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "analysis.h"
#include "host.h"
#include "platform/offscreen/offscreen.h"
#include "platform/posix/posix.h"
#include "shell/display_flags.h"
#include "shell/level.h"
#include "shell/plugin.h"

namespace {

constexpr int kRate = 44100;
constexpr int kRendersPerSecond = 60;  // as the player renders
constexpr std::uint32_t kClockStartMs = 1000;
constexpr int kWidth = 160, kHeight = 120;
constexpr int kNinjasStanza = 8;
constexpr double kProminence = 20.0;
constexpr double kSeconds = 17.0;  // the stanza's 15 s and the wait for it

// A kick on every beat (a sine falling from 155 to 45 Hz), and with `sub` a
// 45 Hz sub-bass note on every sixteenth, soft-clipped to 16 bits.
std::vector<std::int16_t> KickTrack(double bpm, bool sub) {
  const double two_pi = 2.0 * std::numbers::pi;
  const std::size_t frames = static_cast<std::size_t>(kSeconds * kRate);
  std::vector<double> mix(frames, 0.0);
  const double beat = 60.0 / bpm;
  for (double at = 0.0; at < kSeconds; at += beat) {
    double phase = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.4 * kRate); ++i) {
      const std::size_t f = static_cast<std::size_t>(at * kRate) + i;
      if (f >= frames) break;
      const double t = static_cast<double>(i) / kRate;
      phase += (45.0 + 110.0 * std::exp(-t / 0.025)) / kRate;
      mix[f] += 0.9 * std::sin(two_pi * phase) * std::exp(-t / 0.05);
    }
  }
  if (sub)
    for (double at = 0.0; at < kSeconds; at += beat / 4.0)
      for (std::size_t i = 0; i < static_cast<std::size_t>(0.1 * kRate); ++i) {
        const std::size_t f = static_cast<std::size_t>(at * kRate) + i;
        if (f >= frames) break;
        const double t = static_cast<double>(i) / kRate;
        mix[f] += 0.1 * std::sin(two_pi * 45.0 * t) * std::exp(-t / 0.04) * std::min(1.0, t / 0.003);
      }
  std::vector<std::int16_t> out(frames);
  for (std::size_t f = 0; f < frames; ++f) out[f] = static_cast<std::int16_t>(std::lrint(std::tanh(2.0 * mix[f]) * 32000.0));
  return out;
}

double MeanLuma(const std::vector<std::uint8_t>& bgr) {
  double sum = 0.0;
  for (std::size_t i = 0; i + 2 < bgr.size(); i += 3) sum += 0.114 * bgr[i] + 0.587 * bgr[i + 1] + 0.299 * bgr[i + 2];
  return sum / (kWidth * kHeight);
}

// The mean luma of each frame of the Ninja's stanza, the hall dimmed.
std::vector<double> NinjasStanza(const std::vector<std::int16_t>& track) {
  std::vector<double> luma;
  plat::offscreen::Options backend;
  backend.keep_frames = false;
  backend.picture_width = kWidth;
  backend.picture_height = kHeight;
  plat::offscreen::Install(backend);
  plat::offscreen::SetClock(kClockStartMs);
  VisModule* module = HostModule(kRate, 1);
  EXPECT_NE(module, nullptr);
  if (!module || module->init(module) != 0) return luma;
  g_level.stanza_counter = kNinjasStanza - 1;  // the first stanza is the Ninja's
  SoundAnalyser analyser;
  InitAnalyser(&analyser);
  std::size_t fed = 0;
  std::vector<std::uint8_t> picture(3 * kWidth * kHeight);
  const std::int64_t renders = static_cast<std::int64_t>(kSeconds * kRendersPerSecond);
  for (std::int64_t r = 0; r < renders; ++r) {
    plat::offscreen::SetClock(kClockStartMs + static_cast<std::uint32_t>(r * 1000 / kRendersPerSecond));
    const std::size_t to = std::min(track.size(), static_cast<std::size_t>((r + 1) * kRate / kRendersPerSecond));
    FeedAnalyser(&analyser, track.data() + fed, to - fed, 1);
    fed = to;
    ComputeSoundData(&analyser, module->spectrum_data, module->waveform_data);
    const bool dimmed = g_level.display_flags & kGlobalLighting;  // as the frame takes its copy
    module->render(module);
    if (g_level.stanza_counter != kNinjasStanza) {
      if (!luma.empty()) break;
      continue;
    }
    if (!dimmed) continue;
    EXPECT_TRUE(plat::offscreen::ReadFrameBgr(picture.data(), 3 * kWidth));
    luma.push_back(MeanLuma(picture));
  }
  module->quit(module);
  return luma;
}

// The frames of the peaks that stand `prominence` or more above the higher
// of the lowest values on either side before a higher value.
std::vector<int> Peaks(const std::vector<double>& x, double prominence) {
  std::vector<int> peaks;
  const int n = static_cast<int>(x.size());
  for (int i = 1; i + 1 < n; ++i) {
    if (!(x[i] > x[i - 1] && x[i] >= x[i + 1])) continue;
    double left = x[i], right = x[i];
    for (int j = i - 1; j >= 0 && x[j] <= x[i]; --j) left = std::min(left, x[j]);
    for (int j = i + 1; j < n && x[j] <= x[i]; ++j) right = std::min(right, x[j]);
    if (x[i] - std::max(left, right) >= prominence) peaks.push_back(i);
  }
  return peaks;
}

TEST(Strobe, NoMoreThanThreeFlashesInAnySecond) {
  const char* root = std::getenv("GLIMMERAX_ROOT");
  ASSERT_TRUE(root && *root) << "GLIMMERAX_ROOT names the pack's folder";
  plat::posix::SetRoot(root);
  std::printf("%5s %4s %7s %8s %13s\n", "bpm", "sub", "frames", "flashes", "most in 1 s");
  for (const double bpm : {124.0, 143.0, 160.0, 180.0})
    for (const bool sub : {false, true}) {
      SCOPED_TRACE(testing::Message() << bpm << " bpm" << (sub ? " with sub-bass" : ""));
      const std::vector<double> luma = NinjasStanza(KickTrack(bpm, sub));
      ASSERT_GT(luma.size(), 14u * kRendersPerSecond) << "the Ninja's stanza did not come or was cut short";
      const std::vector<int> peaks = Peaks(luma, kProminence);
      int most = 0;  // in any window of one second
      for (std::size_t i = 0; i < peaks.size(); ++i) {
        int in = 0;
        for (std::size_t j = i; j < peaks.size() && peaks[j] - peaks[i] <= kRendersPerSecond; ++j) ++in;
        most = std::max(most, in);
      }
      std::printf("%5.0f %4s %7zu %8zu %13d\n", bpm, sub ? "yes" : "no", luma.size(), peaks.size(), most);
      EXPECT_LE(most, 3);
      const double seconds = static_cast<double>(luma.size()) / kRendersPerSecond;
      EXPECT_GE(static_cast<double>(peaks.size()), 1.0 * seconds) << "the dimmed hall hardly flashes";
    }
}

}  // namespace
