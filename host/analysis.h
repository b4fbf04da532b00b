// The sound data of the module record, computed as the classic player computes
// it for its visualization plug-ins: per channel the high byte of each 16-bit
// sample, a DC-blocking filter, a Hann-windowed 512-point FFT of the latest
// samples folded into 576 spectrum bytes, and the latest 576 high bytes as the
// waveform. On the automatic level, bin 0 is the bass band from a longer window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "auto_level.h"
#include "shell/plugin.h"  // kSoundBytes: bytes per channel, spectrum and waveform alike

constexpr int kFftSize = 512;             // samples under the window
constexpr int kSpectrumBins = kFftSize / 2;  // magnitudes used: bins 0..255
constexpr float kDcBlockPole = 0.99f;     // y = x - x1 + 0.99 y1
constexpr float kMagnitudeDivisor = 16.0f;
constexpr int kMaxEntry = 255;
// The automatic level's bin 0: the energy of the bins of a 1024-point window
// under the classic bin 0's main lobe. The window spans a period of a 55 Hz
// kick at 44.1 kHz, so the bytes hold steady within one kick.
constexpr int kBassFftSize = 1024;
constexpr int kBassBins = 3;

// The high byte of a sample as a signed value, -128..127.
inline int MostSignificantByte(std::int16_t sample) { return static_cast<std::int8_t>(static_cast<std::uint16_t>(sample) >> 8); }

// One step of the DC-blocking filter; `x1` and `y1` carry the last input and output.
inline float DcBlock(float x, float* x1, float* y1) {
  const float y = x - *x1 + kDcBlockPole * *y1;
  *x1 = x;
  *y1 = y;
  return y;
}

// The periodic Hann window of the FFT: 0 at n = 0, 1 at n = 256.
float HannWindow(int n);

// Magnitude of each of the 256 bins divided by 16 and clamped to 0..255.
void BinsFromMagnitudes(const float magnitudes[kSpectrumBins], std::uint8_t bins[kSpectrumBins]);

// The 576 spectrum entries from the 256 bins: entry 2k the average of bins
// k - 1 and k (entry 0 bin 0 alone), entry 2k + 1 bin k, entries 512..575 each
// half the one before.
void SpectrumFromBins(const std::uint8_t bins[kSpectrumBins], std::uint8_t spectrum[kSoundBytes]);

// The running state of both channels: filter memory and the latest samples.
struct ChannelHistory {
  float x1 = 0.0f, y1 = 0.0f;                 // DC-blocking filter memory
  std::int8_t raw[kSoundBytes] = {};        // ring of high bytes
  float filtered[kBassFftSize] = {};          // ring of filter outputs
  unsigned raw_head = 0;                      // next write index of `raw`
  unsigned filtered_head = 0;                 // next write index of `filtered`
};

struct FftPlan;  // the FFTs' configuration, owned by the analyser

struct SoundAnalyser {
  ChannelHistory channel[2];
  std::uint64_t frames_fed = 0;
  AutoLevel level;  // the scale of the spectrum bytes; fixed unless set
  float gain = 1.0f;  // the last one used
  std::unique_ptr<FftPlan, void (*)(FftPlan*)> plan{nullptr, nullptr};
};

// Forgets the sound fed so far and the level's history; the scale stays.
void InitAnalyser(SoundAnalyser* analyser);

// The scale of the spectrum bytes, for sound data computed
// `frames_per_second` times a second.
void SetBeatScale(SoundAnalyser* analyser, BeatScale scale, double frames_per_second);

// Feeds interleaved frames of one or two channels; a mono source feeds both.
void FeedAnalyser(SoundAnalyser* analyser, const std::int16_t* samples, std::size_t frames, int channels);

// Fills the record's arrays from the latest samples fed, the spectrum at
// the level's gain (and its bin 0 the longer window's bass on the automatic level). Before 576 frames have been fed the missing samples
// count as silence.
void ComputeSoundData(SoundAnalyser* analyser, unsigned char spectrum[2][kSoundBytes],
                      unsigned char waveform[2][kSoundBytes]);
