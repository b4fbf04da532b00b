// The beat level from the host's sound data, and the think dispatch.
#include "frame/beat.h"

#include <bit>
#include <cstdint>
#include <cstdlib>

#include "entities/edict.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/records.h"


// Turns the host's sound data into a level, then lets the edicts and after them the effects react
// through on_frame. The level is settled before those calls, so they can use this update's value.
// The working level persists between calls, and only spectrum mode copies it to the beat level.
static constexpr float kByteScale = std::bit_cast<float>(0x3B808081u);      // 1/255
static constexpr float kWaveformScale = std::bit_cast<float>(0x3C010204u);  // 1/127
static constexpr unsigned kHitThreshold = 192;
static constexpr float kDecayAbove = 0.2f;
static constexpr float kDecay = 0.1f;
static constexpr int kWaveformFirst = 1;
static constexpr int kWaveformLast = 15;
static constexpr int kWaveformMax = 127;

static void SpectrumMode(const VisModule* module) {
  const unsigned a = module->spectrum_data[0][0] + module->spectrum_data[0][1];
  const float hit = static_cast<float>(a) * kByteScale;
  // A sum of 255 makes a hit of 1.0, which the decay below lowers to 0.9 at once; a weaker hit
  // leaves a higher level alone.
  if (a > kHitThreshold && g_persistent.working_level < hit) g_persistent.working_level = hit;
  // Decay ends at 0.2 or below: 0.25 drops to 0.15 and stays there until a hit.
  if (g_persistent.working_level > kDecayAbove) g_persistent.working_level -= kDecay;
  g_level.beat_level = g_persistent.working_level;
}

// Sum of the steps between waveform bytes 1 to 15 (from 0): no decay, and
// the published beat level is left as it was.
static void WaveformMode(const VisModule* module) {
  int sum = 0;
  int previous = 0;
  for (int i = kWaveformFirst; i <= kWaveformLast; ++i) {
    const int byte = module->waveform_data[0][i];
    sum += std::abs(previous - byte);
    previous = byte;
  }
  // A flat waveform of 100 still counts its first step from 0: 100 / 16 = 6, a level of about
  // 0.047.
  int v = sum / 16;
  if (v > kWaveformMax) v = kWaveformMax;
  g_persistent.working_level = static_cast<float>(v) * kWaveformScale;
}

static void ThinkList(EdictList& list, VisModule* module) {
  for (int i = 0; i < list.count; ++i) {
    Edict* e = &list.slots[i];
    if (e->inuse && e->on_frame) e->on_frame(e, module);
  }
}

float UpdateBeatAndThink(VisModule* module, int mode) {
  if (mode == kSpectrumMode) {
    SpectrumMode(module);
  } else if (mode == kWaveformMode) {
    WaveformMode(module);
  } else {
    g_persistent.working_level = 0.0f;
  }
  ThinkList(g_edicts, module);
  ThinkList(g_effects, module);
  return g_persistent.working_level;
}
