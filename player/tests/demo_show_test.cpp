// The show over the whole demo track, as the headless player shows it.
//
// The dancers' poses: after every Render each drawn MD2 dancer's blended vertices (the key
// frames and the phase it was drawn with), and the largest step a vertex
// makes from one drawn frame to the next. A kick restarts a dance move on
// its first key frame (or cuts it to its hit frame); a move whose frames
// there stand far apart from where the figure was shows as a snap on the
// kick's frame. Prints a table of the largest step per dancer at kicks and
// elsewhere (a timer's change of sequence, or a stage of SlingShot's act
// that changes its per-frame operation, counts as elsewhere); fails when a
// dancer that dances on the beat snaps at a kick by more than a bound.
//
// The track's breaks against the stanzas: none falls while the Ninja has
// the camera, a stanza whose hall is dimmed between kicks, in the first pass
// nor in any of ten loops of the track, as `play` loops it (the show run
// without drawing: the director follows only the clock).
//
// GLIMMERAX_ROOT names the pack's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "analysis.h"
#include "assets/md2.h"
#include "demo_track.h"
#include "entities/edict.h"
#include "host.h"
#include "jobs.h"
#include "platform/offscreen/offscreen.h"
#include "platform/posix/posix.h"
#include "shell/clock.h"
#include "shell/level.h"
#include "shell/plugin.h"

namespace {

constexpr int kRendersPerSecond = 60;
constexpr std::uint32_t kClockStartMs = 1000;  // as the player's renderer starts its clock
// A hit lifts the beat level by this much or more in one frame.
constexpr float kHitRise = 0.3f;
// The drawn frames that belong to a kick: its own and the next two (the
// key frame the move was restarted on is reached on one of them).
constexpr int kKickFrames = 3;

// The frames after a timer has run in which the sequence it chose shows.
constexpr int kTimerFrames = 2;
constexpr int kNinjasStanza = 8;

const char* const kDancerModels[][2] = {
    {"c:/Glimmerax/gfx/BobaFett/tris.md2", "BobaFett"}, {"c:/Glimmerax/gfx/Snork/tris.md2", "Snork"},
    {"c:/Glimmerax/gfx/Jupiter/tris.md2", "Jupiter"},   {"c:/Glimmerax/gfx/martian.md2", "Martian"},
    {"c:/Glimmerax/gfx/ninja.md2", "Ninja"},            {"c:/Glimmerax/gfx/SlingShot/tris.md2", "SlingShot"},
    {"c:/Glimmerax/gfx/zumlin.md2", "Zumlin"},
};
// The kinds whose on_frame restarts their dance on a kick, and the world
// units a vertex of theirs may move between two drawn frames at a kick: the
// brisk steps of their own moves (SlingShot's somersault turns 55 degrees
// a frame), far below a figure thrown from one pose into another (a figure
// stands 15 to 19 units high). The others play their loops on timers; their
// steps at a kick only coincide with it.
const struct {
  const char* dancer;
  float bound;
} kBeatDancers[] = {{"BobaFett", 5.0f}, {"SlingShot", 7.0f}};

// The dancer a model belongs to, or none (props).
const char* DancerOf(const CMD2* model) {
  for (int i = 0; i < g_cmd2_library.count; ++i) {
    const CMD2Slot& slot = g_cmd2_library[i];
    if (!slot.inuse || slot.model != model) continue;
    for (const auto& d : kDancerModels)
      if (slot.name == d[0]) return d[1];
  }
  return nullptr;
}

const float* FrameOf(const CMD2& m, int frame) {
  return m.frames[static_cast<std::size_t>(std::clamp(frame, 0, m.num_frames - 1))].verts;
}

// What the last Render drew of an edict: its model's vertices blended as
// the drawing blended them (it advanced the frames when the phase reached 1,
// and Render then set the phase back to 0), times the edict's scale.
void DrawnPose(const Edict& e, std::vector<float>* out) {
  const CMD2& m = *e.model;
  const float w = g_level.animation_phase;
  const float* a = FrameOf(m, e.frame);
  const float* b = FrameOf(m, e.next_frame);
  out->resize(static_cast<std::size_t>(3 * m.num_verts));
  for (std::size_t i = 0; i < out->size(); ++i) (*out)[i] = e.scale * ((1.0f - w) * a[i] + w * b[i]);
}

float LargestStep(const std::vector<float>& a, const std::vector<float>& b) {
  float largest = 0.0f;
  for (std::size_t i = 0; i + 2 < a.size(); i += 3) {
    const float dx = a[i] - b[i], dy = a[i + 1] - b[i + 1], dz = a[i + 2] - b[i + 2];
    largest = std::max(largest, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return largest;
}

// What a drawing showed: the key frames blended and the weight of the second.
struct Drawn {
  int frame = 0, next = 0;
  float w = 0.0f;
};

struct Largest {
  float at_kick = 0.0f, elsewhere = 0.0f;
  double kick_time = 0.0;
  Drawn before, after;  // the drawings of the largest kick step
};

// What one run of the show over the demo track measured.
struct ShowRun {
  std::map<std::string, Largest> largest;
  int kicks = 0;
  int ninja_renders = 0;                // while the Ninja's stanza lasts
  std::vector<double> ninja_breaks;     // the times in it that fall in a break of the track
};

void RunTheShow(ShowRun* run) {
  const char* root = std::getenv("GLIMMERAX_ROOT");
  ASSERT_TRUE(root && *root) << "GLIMMERAX_ROOT names the pack's folder";
  plat::posix::SetRoot(root);
  plat::offscreen::Options backend;
  backend.keep_frames = false;
  backend.picture_width = 320;  // the poses do not depend on the picture's size
  backend.picture_height = 240;
  backend.echo_boxes = true;
  plat::offscreen::Install(backend);
  plat::offscreen::SetClock(kClockStartMs);
  SoundFeed feed;
  OpenDemoTrack(&feed.reader);
  VisModule* module = HostModule(feed.reader.rate, feed.reader.channels);
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(module->init(module), 0);
  SoundAnalyser analyser;
  InitAnalyser(&analyser);

  const std::int64_t renders = feed.reader.frames * kRendersPerSecond / feed.reader.rate;
  std::map<std::string, Largest>& largest = run->largest;
  std::vector<std::vector<float>> previous(kMaxEdicts);
  std::vector<const CMD2*> previous_model(kMaxEdicts, nullptr);
  std::vector<Drawn> previous_drawn(kMaxEdicts);
  std::vector<std::uint32_t> previous_timer(kMaxEdicts, 0);
  std::vector<void (*)(Edict*, VisModule*)> previous_think(kMaxEdicts, nullptr);
  std::vector<int> since_timer(kMaxEdicts, kTimerFrames);
  std::vector<float> pose;
  float beat_before = 0.0f;
  int since_kick = kKickFrames;
  int& kicks = run->kicks;
  const double bar_seconds = DemoBeatSeconds(kDemoBeatsPerBar);
  for (std::int64_t r = 0; r < renders; ++r) {
    plat::offscreen::SetClock(kClockStartMs + static_cast<std::uint32_t>(r * 1000 / kRendersPerSecond));
    FeedAnalyserTo(&analyser, &feed, (r + 1) * feed.reader.rate / kRendersPerSecond);
    ComputeSoundData(&analyser, module->spectrum_data, module->waveform_data);
    const std::uint64_t drawn = plat::offscreen::FrameCount();
    module->render(module);
    ASSERT_EQ(plat::offscreen::FrameCount(), drawn + 1) << "the plug-in stopped at Render " << r;
    const double heard = static_cast<double>(r + 1) / kRendersPerSecond;  // the sound fed up to here
    if (g_level.kept.ninja && g_level.camera_edict == g_level.kept.ninja && g_level.stanza_counter == kNinjasStanza) {
      ++run->ninja_renders;
      if (!(DemoPartsOfBar(static_cast<int>(heard / bar_seconds)) & kDemoKick)) run->ninja_breaks.push_back(heard);
    }
    if (g_level.beat_level > beat_before + kHitRise) since_kick = 0, ++kicks;
    beat_before = g_level.beat_level;
    const bool at_kick = since_kick < kKickFrames;
    ++since_kick;
    for (int s = 0; s < g_edicts.count; ++s) {
      const Edict& e = g_edicts.slots[s];
      const bool shown = e.inuse && (e.flags & kEdictVisible) && e.on_draw && e.model && e.skin != -1 &&
                         e.model->num_frames > 0;
      const char* dancer = shown ? DancerOf(e.model) : nullptr;
      if (!dancer) {
        previous_model[s] = nullptr;
        continue;
      }
      DrawnPose(e, &pose);
      const Drawn now = {e.frame, e.next_frame, g_level.animation_phase};
      if (e.timer_at != previous_timer[s] || e.on_frame != previous_think[s]) since_timer[s] = 0;
      previous_timer[s] = e.timer_at;
      previous_think[s] = e.on_frame;
      const bool kicked = at_kick && since_timer[s]++ >= kTimerFrames;
      if (previous_model[s] == e.model) {
        const float step = LargestStep(pose, previous[s]);
        Largest& l = largest[dancer];
        if (kicked && step > l.at_kick) {
          l.at_kick = step;
          l.kick_time = static_cast<double>(r + 1) / kRendersPerSecond;
          l.before = previous_drawn[s];
          l.after = now;
        }
        if (!kicked) l.elsewhere = std::max(l.elsewhere, step);
      }
      previous[s].swap(pose);
      previous_model[s] = e.model;
      previous_drawn[s] = now;
    }
  }
  module->quit(module);
}

class DemoShow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RunTheShow(&show_); }
  static ShowRun show_;
};
ShowRun DemoShow::show_;

TEST_F(DemoShow, NoDancerSnapsOnAKick) {
  const auto& largest = show_.largest;
  const int kicks = show_.kicks;

  EXPECT_GT(kicks, 200) << "the track's kicks reach the dancers as hits";
  std::printf("%-10s %10s %9s %-24s %9s\n", "dancer", "kick step", "at s", "drawn (frame>next@w)", "elsewhere");
  for (const auto& d : kDancerModels) {
    const auto it = largest.find(d[1]);
    ASSERT_NE(it, largest.end()) << d[1] << " was never drawn";
    const Largest& l = it->second;
    char drawn[64];
    std::snprintf(drawn, sizeof drawn, "%d>%d@%.1f to %d>%d@%.1f", l.before.frame, l.before.next, l.before.w,
                  l.after.frame, l.after.next, l.after.w);
    std::printf("%-10s %10.2f %9.3f %-24s %9.2f\n", d[1], l.at_kick, l.kick_time, drawn, l.elsewhere);
    for (const auto& b : kBeatDancers) {
      if (std::string(b.dancer) != d[1]) continue;
      EXPECT_LE(l.at_kick, b.bound) << d[1] << " snaps at the kick of " << l.kick_time << " s: " << drawn;
    }
    EXPECT_GT(l.elsewhere, 0.0f) << d[1] << " never moves";
  }
}


// The hall of the Ninja's stanza is dark but for the flashes of the kicks: a
// break there would leave it dark and still.
TEST_F(DemoShow, NoBreakFallsInTheNinjasStanza) {
  EXPECT_GT(show_.ninja_renders, 14 * kRendersPerSecond) << "the Ninja's stanza did not come";
  EXPECT_TRUE(show_.ninja_breaks.empty()) << show_.ninja_breaks.size() / 60.0 << " s of break from "
                                          << show_.ninja_breaks.front() << " s";
}

// The show's cycle runs a little longer than 115 s, so it drifts against
// the track of two cycles; over ten loops every break stays out of the
// Ninja's stanza.
TEST(DemoLoops, NoBreakFallsInTheNinjasStanzaInTenLoops) {
  constexpr int kLoops = 10;
  const char* root = std::getenv("GLIMMERAX_ROOT");
  ASSERT_TRUE(root && *root) << "GLIMMERAX_ROOT names the pack's folder";
  plat::posix::SetRoot(root);
  plat::offscreen::Options backend;
  backend.keep_frames = false;
  backend.picture_width = 64;
  backend.picture_height = 48;
  plat::offscreen::Install(backend);
  plat::offscreen::SetClock(kClockStartMs);
  VisModule* module = HostModule(kDemoRate, 2);
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(module->init(module), 0);
  jobs::SetDrawing(false);
  const double loop_seconds = static_cast<double>(DemoTrackFrames()) / kDemoRate;
  const double bar_seconds = DemoBeatSeconds(kDemoBeatsPerBar);
  const std::int64_t renders = static_cast<std::int64_t>(kLoops * loop_seconds * kRendersPerSecond);
  int ninja_renders = 0;
  std::vector<double> breaks;  // loop * 1000 + the track's second
  bool in_stanza = false;
  for (std::int64_t r = 0; r < renders; ++r) {
    plat::offscreen::SetClock(kClockStartMs + static_cast<std::uint32_t>(r * 1000 / kRendersPerSecond));
    module->render(module);
    const double heard = static_cast<double>(r + 1) / kRendersPerSecond;
    const int loop = static_cast<int>(heard / loop_seconds);
    const double at = heard - loop * loop_seconds;
    const bool ninja = g_level.kept.ninja && g_level.camera_edict == g_level.kept.ninja &&
                       g_level.stanza_counter == kNinjasStanza;
    if (ninja && !in_stanza) std::printf("loop %d: the Ninja's stanza from %.1f s of the track\n", loop, at);
    in_stanza = ninja;
    if (!ninja) continue;
    ++ninja_renders;
    if (!(DemoPartsOfBar(static_cast<int>(at / bar_seconds)) & kDemoKick)) breaks.push_back(loop * 1000 + at);
  }
  jobs::SetDrawing(true);
  module->quit(module);
  EXPECT_GT(ninja_renders, (2 * kLoops - 1) * 14 * kRendersPerSecond) << "the Ninja's stanzas did not come";
  EXPECT_TRUE(breaks.empty()) << breaks.size() / 60.0 << " s of break, the first in loop "
                              << static_cast<int>(breaks.front() / 1000) << " at "
                              << std::fmod(breaks.front(), 1000.0) << " s of the track";
}

}  // namespace
