// The automatic level: percentiles of the recent bass, attack and release.
#include "auto_level.h"

#include <algorithm>
#include <cmath>

static const float kMaxGain = std::pow(10.0f, kAutoLevelMaxGainDb / 20.0f);

void InitAutoLevel(AutoLevel* level, BeatScale scale, double frames_per_second) {
  *level = AutoLevel{};
  level->scale = scale;
  if (frames_per_second > 0) level->frame_seconds = 1.0 / frames_per_second;
  const int window = static_cast<int>(std::lround(kAutoLevelWindowSeconds / level->frame_seconds));
  level->window = std::clamp(window, kAutoLevelMinHistory, kAutoLevelMaxHistory);
}

void ResetAutoLevel(AutoLevel* level) { InitAutoLevel(level, level->scale, 1.0 / level->frame_seconds); }

// The value below which `share` of the values lie.
static float Percentile(float* values, int count, float share) {
  const int k = std::clamp(static_cast<int>(share * static_cast<float>(count)), 0, count - 1);
  std::nth_element(values, values + k, values + count);
  return values[k];
}

// Where the peaks go: a level that stays above 0.5 for about a third of the
// time between two peaks, 3 to 8 frames. Peaks are counted as rises through
// the middle between floor and peak, re-armed below the lower quarter.
static float PeakMark(const AutoLevel& level, float floor, float peak) {
  const float up = floor + 0.5f * (peak - floor), down = floor + 0.25f * (peak - floor);
  int peaks = 0;
  bool armed = true;
  const int first = level.count < level.window ? 0 : level.head;
  for (int i = 0; i < level.count; ++i) {
    const float x = level.history[(first + i) % level.window];
    if (armed && x > up) {
      ++peaks;
      armed = false;
    } else if (x < down) {
      armed = true;
    }
  }
  const float between = static_cast<float>(level.count) / static_cast<float>(std::max(peaks, 1));
  const float frames_above = std::clamp(std::round(kAutoLevelAboveShare * between), kAutoLevelMinAbove, kAutoLevelMaxAbove);
  // A hit of a shows as a / 255 - 0.1 and falls by 0.1 a frame.
  return 255.0f * (0.55f + 0.1f * frames_above);
}

float NextAutoGain(AutoLevel* level, float bass_sum) {
  if (level->scale == BeatScale::kFixed) return 1.0f;
  level->history[level->head] = bass_sum;
  level->head = (level->head + 1) % level->window;
  level->count = std::min(level->count + 1, level->window);
  if (level->count >= kAutoLevelMinHistory) {
    float sorted[kAutoLevelMaxHistory];
    std::copy(level->history, level->history + level->count, sorted);
    const float peak = Percentile(sorted, level->count, kAutoLevelPeakShare);
    const float floor = Percentile(sorted, level->count, kAutoLevelFloorShare);
    // The peaks to their mark, unless that lifts the floor too near the threshold.
    const float mark = PeakMark(*level, floor, peak);
    const float gain = std::min(peak > 0.0f ? mark / peak : kMaxGain,
                                floor > 0.0f ? kAutoLevelFloorCeiling / floor : kMaxGain);
    const float target_db = std::clamp(20.0f * std::log10(gain), -kAutoLevelMaxGainDb, kAutoLevelMaxGainDb);
    const double time = target_db < level->gain_db ? kAutoLevelAttackSeconds : kAutoLevelReleaseSeconds;
    const float step = static_cast<float>(1.0 - std::exp(-level->frame_seconds / time));
    level->gain_db += (target_db - level->gain_db) * step;
  }
  return std::pow(10.0f, level->gain_db / 20.0f);
}
