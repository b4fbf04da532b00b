// The beat level: hits, decay and rest in the spectrum mode, the waveform
// mode, the other modes, and the think dispatch over both lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entities/edict.h"
#include "frame/beat.h"
#include "saved_globals.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"

namespace {

// Feeds UpdateBeatAndThink hand-filled sound bytes and checks the level it returns, the working
// level it keeps for the next frame and the level it publishes in g_level. The fixture starts each
// test with silent data, empty edict lists and a zero published level. The dispatch tests hang
// recording callbacks on edicts and effects; these append to a shared log whose order shows who
// ran and at what level.
std::vector<std::string> log;
VisModule* expected_module = nullptr;

class BeatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEdictLists();
    std::memset(&module_, 0, sizeof(module_));
    g_level.beat_level = 0.0f;
    log.clear();
    expected_module = &module_;
  }
  void TearDown() override { ResetEdictLists(); }
  void Spectrum(unsigned char b0, unsigned char b1) {
    module_.spectrum_data[0][0] = b0;
    module_.spectrum_data[0][1] = b1;
  }

  // Built before SetUp changes the globals and destroyed after TearDown, so the values it saved
  // come back once the test is over.
  support::SavedGlobals saved_;
  VisModule module_;
};

TEST_F(BeatTest, SpectrumModeHitsAndDecay) {
  struct Case {
    const char* what;
    float working;
    unsigned char b0, b1;
    float published;
  };
  // A sum of 204 is worth 204 * 0.003921569 = 0.8: it replaces a level of 0.5 and decays to 0.7,
  // but leaves 0.95, which decays to 0.85. The 0.1 comes off after the hit is taken, and only
  // above 0.2.
  const Case cases[] = {
      {"sum 192 is no hit", 0.15f, 100, 92, 0.15f},
      {"sum 193 is a hit", 0.15f, 100, 93, 193 * 0.003921569f - 0.1f},
      {"louder hit raises, then decays", 0.5f, 102, 102, 0.8000001f - 0.1f},
      {"softer hit changes nothing", 0.95f, 102, 102, 0.85f},
      {"no hit decays above 0.2", 0.25f, 0, 0, 0.15f},
      {"at 0.2 no decay", 0.2f, 0, 0, 0.2f},
      {"the loudest hit", 0.15f, 255, 255, 1.9f},
      {"channel 1 and byte 2 are not read", 0.15f, 0, 0, 0.15f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_persistent.working_level = c.working;
    Spectrum(c.b0, c.b1);
    // Loud bytes beside the two that count: if one of them entered the sum, the quiet cases would
    // turn into hits.
    module_.spectrum_data[0][2] = 255;
    module_.spectrum_data[1][0] = 255;
    module_.spectrum_data[1][1] = 255;
    const float got = UpdateBeatAndThink(&module_, kSpectrumMode);
    EXPECT_FLOAT_EQ(got, c.published);
    EXPECT_EQ(g_level.beat_level, got);
    EXPECT_EQ(g_persistent.working_level, got);
  }
}

TEST_F(BeatTest, ScaleFactorsAreTheGivenSingles) {
  // 193 * 0x3B808081 - 0.1 and 510 * 0x3B808081 - 0.1, in single precision.
  g_persistent.working_level = 0.0f;
  Spectrum(100, 93);
  EXPECT_EQ(UpdateBeatAndThink(&module_, kSpectrumMode), 193.0f * 0.003921569f - 0.1f);
  EXPECT_FLOAT_EQ(g_level.beat_level, 0.6568628f);

  g_persistent.working_level = 0.0f;
  // Byte 1 counts 254 and so does each of the seven steps from byte 1 to byte 8: 8 * 254 = 2032,
  // and 2032 / 16 = 127 reaches the cap without being cut.
  for (int i : {1, 3, 5, 7}) module_.waveform_data[0][i] = 254;  // sum 2032, v 127
  EXPECT_EQ(UpdateBeatAndThink(&module_, kWaveformMode), 127.0f * 0.007874016f);
}

TEST_F(BeatTest, TheLevelAtLoadDecaysToRestInEightFrames) {
  g_persistent.working_level = 1.0f;
  std::vector<float> seen;
  for (int i = 0; i < 12; ++i) seen.push_back(UpdateBeatAndThink(&module_, kSpectrumMode));
  EXPECT_FLOAT_EQ(seen[0], 0.9f);
  // Repeated single-precision subtraction lands just under 0.2, so the decay stops here; a hair
  // above would have cost another 0.1.
  EXPECT_EQ(seen[7], 0.19999993f);
  for (int i = 8; i < 12; ++i) EXPECT_EQ(seen[i], seen[7]);
}

TEST_F(BeatTest, SilenceAfterALoudHitSettlesAboveZero) {
  g_persistent.working_level = 0.15f;
  Spectrum(255, 255);
  float previous = UpdateBeatAndThink(&module_, kSpectrumMode);
  Spectrum(0, 0);
  // From 1.9 it takes 17 or 18 steps of 0.1 to come to rest, so 40 frames cover both the decay and
  // the hold.
  for (int i = 0; i < 40; ++i) {
    const float now = UpdateBeatAndThink(&module_, kSpectrumMode);
    if (previous > 0.2f) {
      EXPECT_NEAR(previous - now, 0.1f, 1e-5);
    } else {
      EXPECT_EQ(now, previous);
    }
    previous = now;
  }
  EXPECT_GT(g_level.beat_level, 0.1f);
  EXPECT_LE(g_level.beat_level, 0.2f);
}

TEST_F(BeatTest, WaveformModeSumsStepsOfBytesOneToFifteenAndDoesNotPublish) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, unsigned char>> bytes;  // index, value
    int v;
  };
  // v is byte 1 plus the absolute differences between neighbours up to byte 15, divided by 16 and
  // capped at 127. The loud alternation gives 255 + 14 * 255 = 3825, and 3825 / 16 = 239 is cut to
  // 127.
  const Case cases[] = {
      {"silence", {}, 0},
      {"byte 0 and byte 16 are not read", {{0, 255}, {16, 255}}, 0},
      {"the first term is byte 1 itself", {{1, 160}}, 20},              // 160 + 160
      {"integer division", {{1, 17}}, 2},                                // 34 / 16
      {"the last byte has no step after it", {{15, 200}}, 12},          // 200 / 16
      {"a ramp", {{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}}, 6},       // 50 + 50 = 100 / 16
      {"loud alternation is held at 127", {{1, 255}, {3, 255}, {5, 255}, {7, 255}, {9, 255}, {11, 255}, {13, 255}, {15, 255}}, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(module_.waveform_data, 0, sizeof(module_.waveform_data));
    for (auto [i, b] : c.bytes) module_.waveform_data[0][i] = b;
    module_.waveform_data[1][1] = 255;  // channel 1 is not read
    g_level.beat_level = 0.33f;
    g_persistent.working_level = 1.7f;
    const float got = UpdateBeatAndThink(&module_, kWaveformMode);
    EXPECT_EQ(got, static_cast<float>(c.v) * 0.007874016f);
    EXPECT_EQ(g_persistent.working_level, got);
    EXPECT_EQ(g_level.beat_level, 0.33f);
  }
}

TEST_F(BeatTest, OtherModesZeroTheWorkingLevelAndStillThink) {
  for (int mode : {0, 1, 3, 8, 10, -1}) {
    ResetEdictLists();
    Edict* e = AllocEdict();
    e->on_frame = [](Edict* self, VisModule*) { self->state++; };
    g_persistent.working_level = 0.7f;
    g_level.beat_level = 0.4f;
    Spectrum(255, 255);
    EXPECT_EQ(UpdateBeatAndThink(&module_, mode), 0.0f) << mode;
    EXPECT_EQ(g_persistent.working_level, 0.0f);
    EXPECT_EQ(g_level.beat_level, 0.4f);
    EXPECT_EQ(e->state, 1);
  }
}

// Each records its slot, its list, the module it got and the level it saw.
void RecordFrame(Edict* self, VisModule* module) {
  const bool effect = self >= &g_effects.slots[0] && self < &g_effects.slots[kMaxEdicts];
  const int slot = static_cast<int>(self - (effect ? &g_effects.slots[0] : &g_edicts.slots[0]));
  // An entry reads like fx1@9: list, slot and level in tenths. The added 0.5 rounds, so that
  // 0.79999995 gives 8 and not 7. A question mark follows if the module is not the fixture's.
  log.push_back(std::string(effect ? "fx" : "ed") + std::to_string(slot) + "@" +
                          std::to_string(static_cast<int>(g_level.beat_level * 10 + 0.5f)) +
                          (module == expected_module ? "" : "?"));
}

// Spawns one effect the first time and an edict ahead the second time.
void SpawnOnFrame(Edict* self, VisModule* module) {
  RecordFrame(self, module);
  // state counts the calls, so both spawns happen on the first frame and later frames just record.
  if (self->state++ == 0) {
    AllocEffect()->on_frame = RecordFrame;
    AllocEdict()->on_frame = RecordFrame;
  }
}

TEST_F(BeatTest, DispatchRunsEdictsThenEffectsInSlotOrderAfterPublishing) {
  AllocEdict()->on_frame = RecordFrame;   // ed0
  AllocEdict();                           // ed1: no on_frame
  Edict* freed = AllocEdict();            // ed2: freed below
  freed->on_frame = RecordFrame;
  AllocEdict()->on_frame = SpawnOnFrame;  // ed3: spawns an effect and an edict
  // Freed after ed3 was allocated, which leaves a hole at slot 2 below a slot in use; the edict
  // that ed3 spawns fills it.
  FreeEdict(freed);
  AllocEffect()->on_frame = RecordFrame;  // fx0

  g_persistent.working_level = 0.15f;
  Spectrum(255, 0);  // 1.0 hit, published 0.9
  UpdateBeatAndThink(&module_, kSpectrumMode);
  // The new edict took free slot 2, behind ed3: not reached this frame. The
  // new effect lies ahead of the effect pass: reached.
  EXPECT_EQ(log, (std::vector<std::string>{"ed0@9", "ed3@9", "fx0@9", "fx1@9"}));

  log.clear();
  Spectrum(0, 0);
  UpdateBeatAndThink(&module_, kSpectrumMode);
  // The level decayed from 0.9 to 0.8. The edict in slot 2 now runs before ed3, which spawns
  // nothing more.
  EXPECT_EQ(log, (std::vector<std::string>{"ed0@8", "ed2@8", "ed3@8", "fx0@8", "fx1@8"}));
}

// Allocates an edict beyond the count: the same dispatch reaches it.
void SpawnAheadOnFrame(Edict* self, VisModule* module) {
  RecordFrame(self, module);
  // The count is 1 just on the first call. The new edict takes slot 1, which a loop bound read
  // before the call would miss.
  if (g_edicts.count == 1) AllocEdict()->on_frame = RecordFrame;
}

TEST_F(BeatTest, DispatchReReadsTheCountAfterEveryCall) {
  AllocEdict()->on_frame = SpawnAheadOnFrame;
  Spectrum(255, 0);
  g_persistent.working_level = 0.0f;
  UpdateBeatAndThink(&module_, kSpectrumMode);
  EXPECT_EQ(log, (std::vector<std::string>{"ed0@9", "ed1@9"}));
}

}  // namespace
