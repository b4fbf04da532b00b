// The kick's answer in SlingShot's and BobaFett's stanzas of the demo, at
// 160 x 120 (the 640 x 480 picture averaged 4 x 4): the show rendered on the
// demo and on silence (the same show
// but for what the music moves), and the difference of the two pictures. A
// pixel answers when that difference changes by more than 24 grey levels
// over 3 frames: the share of such pixels in each of the 4 frames from a
// kick on, against the same from random frames of the stanza. At a kick at least 3 % of the
// picture answers, and 1.5 times as much as at random.
//
// GLIMMERAX_ROOT names the pack's folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis.h"
#include "demo_track.h"
#include "host.h"
#include "jobs.h"
#include "platform/offscreen/offscreen.h"
#include "platform/posix/posix.h"
#include "shell/level.h"
#include "shell/plugin.h"

namespace {

constexpr int kRendersPerSecond = 60;
constexpr std::uint32_t kClockStartMs = 1000;
constexpr int kDrawnWidth = 640, kDrawnHeight = 480;
constexpr int kWidth = 160, kHeight = 120, kPixels = kWidth * kHeight;
constexpr int kBox = kDrawnWidth / kWidth;
constexpr int kSpan = 3;        // frames over which a pixel's change counts
constexpr int kAfter = 4;       // frames after a kick (or a random frame) that are looked at
constexpr int kThreshold = 24;  // grey levels
constexpr int kSlingShotsStanza = 4, kBobaFettsStanza = 6;
constexpr double kShowSeconds = 86.0;  // to the end of BobaFett's first stanza

using Grey = std::vector<std::uint8_t>;

struct Stanzas {
  std::vector<int> stanza;  // per Render: the stanza, or 0 where nothing was drawn
  std::vector<Grey> frames;  // the drawn ones, in order
};

// The first cycle of the show on the demo or on silence, drawn only in the
// two stanzas.
Stanzas RunTheShow(bool music) {
  Stanzas out;
  plat::offscreen::Options backend;
  backend.keep_frames = false;
  backend.picture_width = kDrawnWidth;
  backend.picture_height = kDrawnHeight;
  plat::offscreen::Install(backend);
  plat::offscreen::SetClock(kClockStartMs);
  SoundFeed feed;
  OpenDemoTrack(&feed.reader);
  VisModule* module = HostModule(feed.reader.rate, feed.reader.channels);
  EXPECT_NE(module, nullptr);
  if (!module || module->init(module) != 0) return out;
  SoundAnalyser analyser;
  InitAnalyser(&analyser);
  std::vector<std::uint8_t> bgr(3 * kDrawnWidth * kDrawnHeight);
  const std::int64_t renders = static_cast<std::int64_t>(kShowSeconds * kRendersPerSecond);
  for (std::int64_t r = 0; r < renders; ++r) {
    plat::offscreen::SetClock(kClockStartMs + static_cast<std::uint32_t>(r * 1000 / kRendersPerSecond));
    if (music) {
      FeedAnalyserTo(&analyser, &feed, (r + 1) * feed.reader.rate / kRendersPerSecond);
      ComputeSoundData(&analyser, module->spectrum_data, module->waveform_data);
    } else {
      std::memset(module->spectrum_data, 0, sizeof module->spectrum_data);
      std::memset(module->waveform_data, 0, sizeof module->waveform_data);
    }
    // The stanza of this frame is the one before it, but at a cut.
    const int before = g_level.stanza_counter;
    const bool drawn = before == kSlingShotsStanza || before == kBobaFettsStanza;
    jobs::SetDrawing(drawn);
    module->render(module);
    const bool kept = drawn && g_level.stanza_counter == before;
    out.stanza.push_back(kept ? before : 0);
    if (!kept) continue;
    EXPECT_TRUE(plat::offscreen::ReadFrameBgr(bgr.data(), 3 * kDrawnWidth));
    Grey grey(kPixels);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        int sum = 0;
        for (int v = 0; v < kBox; ++v)
          for (int u = 0; u < kBox; ++u) {
            const std::uint8_t* p = &bgr[3 * ((y * kBox + v) * kDrawnWidth + x * kBox + u)];
            sum += 29 * p[0] + 150 * p[1] + 77 * p[2];
          }
        grey[y * kWidth + x] = static_cast<std::uint8_t>(sum / (256 * kBox * kBox));
      }
    out.frames.push_back(std::move(grey));
  }
  jobs::SetDrawing(true);
  module->quit(module);
  return out;
}

// A run in a process of its own: the plug-in's statics that world setup
// keeps (the fade, the cameras' sweeps, the colour cycle) start from their
// values at load in each, as in two separate renders.
Stanzas RunApart(bool music) {
  const std::string path = testing::TempDir() + "kick_answer_run.bin";
  const pid_t child = fork();
  if (child == 0) {
    const Stanzas run = RunTheShow(music);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const std::size_t renders = run.stanza.size(), frames = run.frames.size();
    bool ok = f && std::fwrite(&renders, sizeof renders, 1, f) == 1 && std::fwrite(&frames, sizeof frames, 1, f) == 1 &&
              std::fwrite(run.stanza.data(), sizeof(int), renders, f) == renders;
    for (const Grey& g : run.frames) ok = ok && std::fwrite(g.data(), 1, g.size(), f) == g.size();
    ok = f && std::fclose(f) == 0 && ok;
    std::_Exit(ok ? 0 : 1);
  }
  Stanzas run;
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run's process failed";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::size_t renders = 0, frames = 0;
  if (!f || std::fread(&renders, sizeof renders, 1, f) != 1 || std::fread(&frames, sizeof frames, 1, f) != 1) {
    ADD_FAILURE() << "no run read back from " << path;
    if (f) std::fclose(f);
    return run;
  }
  run.stanza.resize(renders);
  EXPECT_EQ(std::fread(run.stanza.data(), sizeof(int), renders, f), renders);
  run.frames.assign(frames, Grey(kPixels));
  for (Grey& g : run.frames) EXPECT_EQ(std::fread(g.data(), 1, g.size(), f), g.size());
  std::fclose(f);
  std::remove(path.c_str());
  return run;
}

// The share of pixels whose difference between the two runs changes by more
// than the threshold over the kSpan drawn frames up to `t`.
double Changed(const Stanzas& music, const Stanzas& silence, std::size_t t) {
  int changed = 0;
  const Grey &m0 = music.frames[t - kSpan], &m1 = music.frames[t];
  const Grey &s0 = silence.frames[t - kSpan], &s1 = silence.frames[t];
  for (int i = 0; i < kPixels; ++i) {
    const int d0 = m0[i] - s0[i], d1 = m1[i] - s1[i];
    changed += std::abs(d1 - d0) > kThreshold;
  }
  return static_cast<double>(changed) / kPixels;
}

// The mean of that share in the kAfter frames from frame `a` on.
double Answer(const Stanzas& music, const Stanzas& silence, std::size_t a) {
  double sum = 0.0;
  for (std::size_t t = a; t < a + kAfter; ++t) sum += Changed(music, silence, t);
  return sum / kAfter;
}

TEST(KickAnswer, SlingShotsAndBobaFettsStanzasAnswerTheKick) {
  const char* root = std::getenv("GLIMMERAX_ROOT");
  ASSERT_TRUE(root && *root) << "GLIMMERAX_ROOT names the pack's folder";
  plat::posix::SetRoot(root);
  const Stanzas music = RunApart(true);
  const Stanzas silence = RunApart(false);
  ASSERT_EQ(music.stanza, silence.stanza) << "the two runs cut differently";
  ASSERT_EQ(music.frames.size(), silence.frames.size());

  // Each Render's drawn frame, and whether a kick of the track is first heard in it.
  std::vector<int> drawn_index(music.stanza.size(), -1);
  for (std::size_t r = 0, n = 0; r < music.stanza.size(); ++r)
    if (music.stanza[r]) drawn_index[r] = static_cast<int>(n++);
  std::vector<bool> kick(music.stanza.size(), false);
  for (int beat = 0;; ++beat) {
    const double at = DemoBeatSeconds(beat);
    const std::size_t r = static_cast<std::size_t>(std::ceil(at * kRendersPerSecond - 1e-9)) - (beat ? 1 : 0);
    if (r >= kick.size()) break;
    if (DemoPartsOfBar(beat / kDemoBeatsPerBar) & kDemoKick) kick[r] = true;
  }

  std::printf("%-10s %8s %10s %10s\n", "stanza", "kicks", "at a kick", "at random");
  std::uint32_t seed = 12345;
  for (const auto& [stanza, name] : {std::pair{kSlingShotsStanza, "SlingShot"}, std::pair{kBobaFettsStanza, "BobaFett"}}) {
    SCOPED_TRACE(name);
    // The frames whose span lies in the stanza.
    std::vector<std::size_t> spans, kicks;
    for (std::size_t r = kSpan; r + kAfter < music.stanza.size(); ++r)
      if (music.stanza[r - kSpan] == stanza && music.stanza[r + kAfter - 1] == stanza) {
        spans.push_back(static_cast<std::size_t>(drawn_index[r]));
        if (kick[r]) kicks.push_back(static_cast<std::size_t>(drawn_index[r]));
      }
    ASSERT_GT(kicks.size(), 10u) << "no kicks in the stanza";
    double at_kicks = 0.0, at_random = 0.0;
    for (std::size_t a : kicks) at_kicks += Answer(music, silence, a);
    at_kicks /= static_cast<double>(kicks.size());
    constexpr int kRandomFrames = 200;
    for (int i = 0; i < kRandomFrames; ++i) {
      seed = seed * 1664525u + 1013904223u;
      at_random += Answer(music, silence, spans[(seed >> 8) % spans.size()]);
    }
    at_random /= kRandomFrames;
    std::printf("%-10s %8zu %9.2f%% %9.2f%%\n", name, kicks.size(), 100.0 * at_kicks, 100.0 * at_random);
    EXPECT_GE(at_kicks, 0.03);
    EXPECT_GE(at_kicks, 1.5 * at_random);
  }
}

}  // namespace
