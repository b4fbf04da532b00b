// The automatic level of the spectrum bytes a host feeds: one gain on every
// byte, set so that the bass sum of channel 0 (bytes 0 and 1, which the
// plug-in's beat rule reads against 192) crosses 192 at the kicks and stays
// under it between them, whatever the master's loudness or the bass's weight.
//
// Like a compressor's side chain: the last few seconds of the bass sum (at
// gain 1) give a peak (the 90th percentile, the kicks) and a floor (the
// median, between them). The gain puts the peak where the level it makes
// stays above 0.5 for about a third of the time between two peaks (3 to 8
// frames: a sum of 217 to 344), unless that lifts the floor above 128, two
// thirds of the threshold, where a steady bass would cross it. It is
// approached with a fast attack (the music gets louder) and a slow release
// (it gets quieter), within -24 to +24 dB: where there is no bass, hiss
// stays far below the threshold.
#pragma once

enum class BeatScale {
  kFixed,  // the classic player's scale: gain 1
  kAuto,
};

constexpr int kAutoLevelMaxHistory = 512;       // frames of bass sums kept
constexpr double kAutoLevelWindowSeconds = 3.0;  // of which this much is used
constexpr float kAutoLevelAboveShare = 0.33f;    // of the time between peaks, the level above 0.5
constexpr float kAutoLevelMinAbove = 3.0f;       // frames
constexpr float kAutoLevelMaxAbove = 8.0f;
constexpr float kAutoLevelFloorCeiling = 128.0f;  // the floor at most this
constexpr float kAutoLevelPeakShare = 0.9f;       // the peak's percentile
constexpr float kAutoLevelFloorShare = 0.5f;      // the floor's percentile
constexpr float kAutoLevelMaxGainDb = 24.0f;     // both ways
constexpr double kAutoLevelAttackSeconds = 0.1;
constexpr double kAutoLevelReleaseSeconds = 1.0;
constexpr int kAutoLevelMinHistory = 30;         // frames before the gain moves

struct AutoLevel {
  BeatScale scale = BeatScale::kFixed;
  double frame_seconds = 1.0 / 60;  // between two frames
  int window = 240;                 // frames of history used
  float history[kAutoLevelMaxHistory] = {};
  int head = 0;                     // next write
  int count = 0;
  float gain_db = 0.0f;
};

// `frames_per_second`: how often the host computes the sound data.
void InitAutoLevel(AutoLevel* level, BeatScale scale, double frames_per_second);

// Forgets the music heard (a new source); the scale and rate stay.
void ResetAutoLevel(AutoLevel* level);

// Takes the bass sum at gain 1 of this frame and returns the gain for its
// bytes: 1 on the fixed scale.
float NextAutoGain(AutoLevel* level, float bass_sum);
