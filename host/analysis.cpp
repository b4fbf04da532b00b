// Spectrum and waveform bytes from 16-bit sound, the classic player's way.
#include "analysis.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>

// The two real FFTs with their windows and scratch buffers. Both channels go through the same
// buffers in turn, so results must be read out before the next transform, and two threads can't
// compute with one analyser at once. A real FFT of N samples yields N / 2 + 1 bins, hence the
// output sizes.
struct FftPlan {
  kiss_fftr_cfg cfg = nullptr;
  float window[kFftSize];
  kiss_fft_scalar input[kFftSize];
  kiss_fft_cpx output[kFftSize / 2 + 1];
  kiss_fftr_cfg bass_cfg = nullptr;
  float bass_window[kBassFftSize];
  kiss_fft_scalar bass_input[kBassFftSize];
  kiss_fft_cpx bass_output[kBassFftSize / 2 + 1];
};

// The deleter that the analyser's unique_ptr carries as a function pointer, so code seeing only
// the forward declaration of FftPlan can still destroy a SoundAnalyser.
static void FreePlan(FftPlan* plan) {
  if (!plan) return;
  kiss_fftr_free(plan->cfg);
  kiss_fftr_free(plan->bass_cfg);
  delete plan;
}

float HannWindow(int n) {
  return 0.5f * (1.0f - std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(n) / kFftSize));
}

void BinsFromMagnitudes(const float magnitudes[kSpectrumBins], std::uint8_t bins[kSpectrumBins]) {
  for (int k = 0; k < kSpectrumBins; ++k) {
    const float scaled = magnitudes[k] / kMagnitudeDivisor;
    // Clamped before the cast, because converting an out-of-range float to a byte is undefined. A
    // magnitude of 1000 gives 62.5 and is stored as 62; 4080 and up give 255.
    bins[k] = scaled >= kMaxEntry ? kMaxEntry : static_cast<std::uint8_t>(scaled > 0.0f ? scaled : 0.0f);
  }
}

void SpectrumFromBins(const std::uint8_t bins[kSpectrumBins], std::uint8_t spectrum[kSoundBytes]) {
  spectrum[0] = bins[0];
  spectrum[1] = bins[0];
  for (int k = 1; k < kSpectrumBins; ++k) {
    // With bins 200 and 101 at k = 1, entry 2 is 301 / 2 = 150 and entry 3 is 101.
    spectrum[2 * k] = static_cast<std::uint8_t>((bins[k - 1] + bins[k]) / 2);
    spectrum[2 * k + 1] = bins[k];
  }
  // Continues from entry 511, the last bin: even 255 has halved to 0 by entry 519.
  for (int i = 2 * kSpectrumBins; i < kSoundBytes; ++i) spectrum[i] = static_cast<std::uint8_t>(spectrum[i - 1] / 2);
}

void InitAnalyser(SoundAnalyser* analyser) {
  analyser->channel[0] = ChannelHistory{};
  analyser->channel[1] = ChannelHistory{};
  analyser->frames_fed = 0;
  ResetAutoLevel(&analyser->level);
  analyser->gain = 1.0f;
  // The plan depends only on constants, so a later reset keeps it.
  if (!analyser->plan) {
    FftPlan* plan = new FftPlan;
    plan->cfg = kiss_fftr_alloc(kFftSize, 0, nullptr, nullptr);
    for (int n = 0; n < kFftSize; ++n) plan->window[n] = HannWindow(n);
    plan->bass_cfg = kiss_fftr_alloc(kBassFftSize, 0, nullptr, nullptr);
    for (int n = 0; n < kBassFftSize; ++n)
      plan->bass_window[n] = 0.5f * (1.0f - std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(n) / kBassFftSize));
    analyser->plan = std::unique_ptr<FftPlan, void (*)(FftPlan*)>(plan, FreePlan);
  }
}

// Restarts the level's history and gain but leaves the sound already fed in place.
void SetBeatScale(SoundAnalyser* analyser, BeatScale scale, double frames_per_second) {
  InitAutoLevel(&analyser->level, scale, frames_per_second);
  analyser->gain = 1.0f;
}

static void FeedChannel(ChannelHistory* h, std::int16_t sample) {
  const int msb = MostSignificantByte(sample);
  h->raw[h->raw_head] = static_cast<std::int8_t>(msb);
  // The two rings differ in length, so each head wraps on its own. After the step it points at the
  // oldest entry, which the readers rely on.
  h->raw_head = (h->raw_head + 1) % kSoundBytes;
  h->filtered[h->filtered_head] = DcBlock(static_cast<float>(msb), &h->x1, &h->y1);
  h->filtered_head = (h->filtered_head + 1) % kBassFftSize;
}

void FeedAnalyser(SoundAnalyser* analyser, const std::int16_t* samples, std::size_t frames, int channels) {
  if (!samples || channels < 1) return;
  for (std::size_t f = 0; f < frames; ++f) {
    const std::int16_t* frame = samples + f * static_cast<std::size_t>(channels);
    FeedChannel(&analyser->channel[0], frame[0]);
    // Channels past the second are skipped.
    FeedChannel(&analyser->channel[1], channels > 1 ? frame[1] : frame[0]);
  }
  analyser->frames_fed += frames;
}

static void ChannelMagnitudes(FftPlan* plan, const ChannelHistory& h, float magnitudes[kSpectrumBins]) {
  // The ring's head is its oldest sample; the classic window takes the latest kFftSize.
  for (int n = 0; n < kFftSize; ++n)
    plan->input[n] = h.filtered[(h.filtered_head + kBassFftSize - kFftSize + n) % kBassFftSize] * plan->window[n];
  kiss_fftr(plan->cfg, plan->input, plan->output);
  for (int k = 0; k < kSpectrumBins; ++k)
    magnitudes[k] = std::sqrt(plan->output[k].r * plan->output[k].r + plan->output[k].i * plan->output[k].i);
}

// The bass of `h` on the scale of the classic bin 0: the root of the energy
// of the longer window's lowest bins, for its length.
static float BassMagnitude(FftPlan* plan, const ChannelHistory& h) {
  for (int n = 0; n < kBassFftSize; ++n)
    plan->bass_input[n] = h.filtered[(h.filtered_head + n) % kBassFftSize] * plan->bass_window[n];
  kiss_fftr(plan->bass_cfg, plan->bass_input, plan->bass_output);
  float energy = 0.0f;
  for (int k = 0; k < kBassBins; ++k) {
    const kiss_fft_cpx& x = plan->bass_output[k];
    energy += (k == 0 ? 1.0f : 2.0f) * (x.r * x.r + x.i * x.i);  // the bins above 0 stand for their mirror too
  }
  // Magnitudes grow with the window's length, so 512 / 1024 halves the result to match the shorter
  // FFT.
  return std::sqrt(energy) * static_cast<float>(kFftSize) / static_cast<float>(kBassFftSize);
}

// Call once per frame, at the rate given to SetBeatScale: each call on the automatic scale adds an
// entry to the level's history.
void ComputeSoundData(SoundAnalyser* analyser, unsigned char spectrum[2][kSoundBytes],
                      unsigned char waveform[2][kSoundBytes]) {
  // This fallback also clears the channel histories, so initialise before feeding.
  if (!analyser->plan) InitAnalyser(analyser);
  float magnitudes[2][kSpectrumBins];
  for (int c = 0; c < 2; ++c) ChannelMagnitudes(analyser->plan.get(), analyser->channel[c], magnitudes[c]);
  // Replaced before the gain is taken, since the level is measured from channel 0's bin 0.
  if (analyser->level.scale == BeatScale::kAuto)
    for (int c = 0; c < 2; ++c) magnitudes[c][0] = BassMagnitude(analyser->plan.get(), analyser->channel[c]);
  // Bytes 0 and 1 of channel 0 are both bin 0: the bass sum at gain 1.
  analyser->gain = NextAutoGain(&analyser->level, 2.0f * magnitudes[0][0] / kMagnitudeDivisor);
  for (int c = 0; c < 2; ++c) {
    const ChannelHistory& h = analyser->channel[c];
    // Channel 0's gain scales both channels, keeping their balance, and applies before the clamp
    // to bytes.
    if (analyser->gain != 1.0f)
      for (float& m : magnitudes[c]) m *= analyser->gain;
    std::uint8_t bins[kSpectrumBins];
    BinsFromMagnitudes(magnitudes[c], bins);
    SpectrumFromBins(bins, spectrum[c]);
    // Oldest sample first and untouched by the gain; the cast keeps the bits, so -1 becomes 255.
    for (int n = 0; n < kSoundBytes; ++n)
      waveform[c][n] = static_cast<unsigned char>(h.raw[(h.raw_head + n) % kSoundBytes]);
  }
}
