// The demo track's synthesiser: kick, bass line, hats and chords, mixed in
// floating point, driven into a soft clip to the loudness of dance music
// (about -9 dB RMS, peaks below full scale) and written as 16 bits, a
// window at a time. Every value
// comes from the arrangement and a fixed noise seed, so each run gives the
// same samples, whatever the windows.
#include "demo_track.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

static constexpr double kTwoPi = 2.0 * std::numbers::pi;
static constexpr double kOutputScale = 32000.0;  // what the soft clip tends to: peaks stay below full scale
static constexpr double kMasterDrive = 5.0;      // the mix's gain into the soft clip

unsigned DemoPartsOfBar(int bar) {
  for (const DemoSection& s : kDemoSections)
    if (bar >= s.first_bar && bar < s.first_bar + s.bars) return s.parts;
  return 0;
}

double DemoBeatSeconds(int beat) { return beat * 60.0 / kDemoBpm; }

// Am, F, C, G, one chord a bar: three notes each, and the bass root.
struct Chord {
  double notes[3];
  double root;
};
static constexpr Chord kProgression[4] = {
    {{220.00, 261.63, 329.63}, 55.00},
    {{174.61, 220.00, 261.63}, 43.65},
    {{261.63, 329.63, 392.00}, 65.41},
    {{196.00, 246.94, 293.66}, 49.00},
};
// The bass note of each off-beat, as a multiple of the root, and the line
// two octaves above the roots (175 to 523 Hz): the plug-in's beat is the
// sound's lowest band, which only the kick may fill, else the dancers would
// take every bass note for a beat.
static constexpr double kBassSteps[kDemoBeatsPerBar] = {1.0, 1.0, 2.0, 1.5};
static constexpr double kBassOctaves = 4.0;

// The frames [begin, end) of the track being mixed. Each instrument runs from
// its own start, so that a frame comes out the same whatever window it is
// mixed in; before the window it only advances its state.
struct Mix {
  std::int64_t begin = 0, end = 0;
  std::vector<float> left, right;
  bool Covers(std::int64_t frame) const { return frame >= begin && frame < end; }
};

static std::int64_t FrameOf(double seconds) { return std::llround(seconds * kDemoRate); }

// Frames of an instrument starting at `start` and `length` frames long that the window needs run.
static std::int64_t FramesToRun(const Mix& mix, std::int64_t start, std::int64_t length) {
  if (start >= mix.end || start + length <= mix.begin) return 0;
  return std::min(length, mix.end - start);
}

static void Add(Mix* mix, std::int64_t frame, double value, double pan) {
  const std::size_t i = static_cast<std::size_t>(frame - mix->begin);
  mix->left[i] += static_cast<float>(value * (1.0 - pan));
  mix->right[i] += static_cast<float>(value * pan);
}

// One period of a waveform, read with linear interpolation at a phase in [0, 1).
struct WaveTable {
  static constexpr int kSize = 4096;
  float values[kSize + 1];

  // Harmonics 1..count, each of amplitude 1 / h^power.
  WaveTable(int count, int power) {
    for (int i = 0; i <= kSize; ++i) {
      double v = 0.0;
      for (int h = 1; h <= count; ++h) v += std::sin(kTwoPi * h * i / kSize) / std::pow(h, power);
      values[i] = static_cast<float>(v);
    }
  }
  double At(double phase) const {
    const double x = phase * kSize;
    const int i = static_cast<int>(x);
    return values[i] + (values[i + 1] - values[i]) * (x - i);
  }
};

static const WaveTable kSine(1, 1);
static const WaveTable kSaw(6, 1);    // the bass: six harmonics falling as 1/h
static const WaveTable kSoft(4, 2);   // the chords: four harmonics falling as 1/h^2

static void Advance(double* phase, double freq) {
  *phase += freq / kDemoRate;  // below the sample rate: one wrap at most
  if (*phase >= 1.0) *phase -= 1.0;
}

// A sine falling from 155 Hz to 45 Hz with a short click on top. Its body
// dies away quickly, so that the beat it makes has fallen again well before
// the next kick.
static void Kick(Mix* mix, double at) {
  constexpr double kLength = 0.40, kAmplitude = 0.9;
  const std::int64_t start = FrameOf(at);
  const double sweep_step = std::exp(-1.0 / (0.025 * kDemoRate));
  const double body_step = std::exp(-1.0 / (0.05 * kDemoRate));
  const double click_step = std::exp(-1.0 / (0.004 * kDemoRate));
  double phase = 0.0, click_phase = 0.0, sweep = 1.0, body = 1.0, click = 0.25;
  const std::int64_t run = FramesToRun(*mix, start, FrameOf(kLength));
  for (std::int64_t i = 0; i < run; ++i) {
    const double t = static_cast<double>(i) / kDemoRate;
    Advance(&phase, 45.0 + 110.0 * sweep);
    Advance(&click_phase, 1800.0);
    const double attack = t < 0.001 ? t / 0.001 : 1.0;
    if (mix->Covers(start + i))
      Add(mix, start + i, kAmplitude * attack * (kSine.At(phase) * body + kSine.At(click_phase) * click), 0.5);
    sweep *= sweep_step;
    body *= body_step;
    click *= click_step;
  }
}

// A plucked saw.
static void Bass(Mix* mix, double at, double freq) {
  constexpr double kLength = 0.22, kAmplitude = 0.35;
  const std::int64_t start = FrameOf(at);
  const double decay_step = std::exp(-1.0 / (0.12 * kDemoRate));
  double phase = 0.0, decay = 1.0;
  const std::int64_t run = FramesToRun(*mix, start, FrameOf(kLength));
  for (std::int64_t i = 0; i < run; ++i) {
    const double t = static_cast<double>(i) / kDemoRate;
    const double attack = t < 0.003 ? t / 0.003 : 1.0;
    const double release = t > kLength - 0.02 ? (kLength - t) / 0.02 : 1.0;
    if (mix->Covers(start + i)) Add(mix, start + i, kAmplitude * attack * release * decay * kSaw.At(phase), 0.5);
    Advance(&phase, freq);
    decay *= decay_step;
  }
}

// White noise from a fixed linear congruential generator.
struct Noise {
  std::uint32_t state = 0x1234567u;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
  }
};

// The hats of a beat: when, how long they ring, how loud, where.
struct HatHit {
  double offset;  // in beats
  double decay, amplitude, pan;
};
static constexpr HatHit kHats[] = {{0.25, 0.012, 0.25, 0.35}, {0.50, 0.060, 0.55, 0.50}, {0.75, 0.012, 0.20, 0.65}};

static std::int64_t HatLength(double decay) { return FrameOf(decay * 5.0); }

// High-passed noise: the second difference of white noise. Each hat draws one
// noise value a frame from `noise`, the generator as the hat before left it.
static void Hat(Mix* mix, Noise noise, double at, double decay, double amplitude, double pan) {
  const std::int64_t start = FrameOf(at);
  const double step = std::exp(-1.0 / (decay * kDemoRate));
  double prev = 0.0, prev2 = 0.0, env = amplitude;
  const std::int64_t run = FramesToRun(*mix, start, HatLength(decay));
  for (std::int64_t i = 0; i < run; ++i) {
    const double n = noise.Next();
    const double hp = (n - 2.0 * prev + prev2) * 0.25;
    prev2 = prev;
    prev = n;
    if (mix->Covers(start + i)) Add(mix, start + i, env * hp, pan);
    env *= step;
  }
}

// One bar of a chord: each note two slightly detuned voices, swelling in
// and out, spread across the stereo field.
static void Chords(Mix* mix, double at, double length, const Chord& chord, double amplitude) {
  constexpr double kAttack = 0.25, kRelease = 0.30;
  constexpr double kDetune[2] = {0.997, 1.003};
  const std::int64_t start = FrameOf(at);
  double phase[3][2] = {};
  const std::int64_t run = FramesToRun(*mix, start, FrameOf(length));
  for (std::int64_t i = 0; i < run; ++i) {
    if (!mix->Covers(start + i)) {
      for (int v = 0; v < 3; ++v)
        for (int d = 0; d < 2; ++d) Advance(&phase[v][d], chord.notes[v] * kDetune[d]);
      continue;
    }
    const double t = static_cast<double>(i) / kDemoRate;
    const double env = std::fmin(1.0, t / kAttack) * std::fmin(1.0, (length - t) / kRelease);
    for (int v = 0; v < 3; ++v) {
      double voice = 0.0;
      for (int d = 0; d < 2; ++d) {
        voice += kSoft.At(phase[v][d]);
        Advance(&phase[v][d], chord.notes[v] * kDetune[d]);
      }
      Add(mix, start + i, amplitude * env * voice * 0.5, 0.2 + 0.3 * v);
    }
  }
}

static double BeatLength() { return DemoBeatSeconds(1); }
static double BarLength() { return BeatLength() * kDemoBeatsPerBar; }
static double MusicEnd() { return BarLength() * kDemoBars; }

std::int64_t DemoTrackFrames() { return FrameOf(MusicEnd()); }

struct DemoSynth {
  std::vector<Noise> hat_noise;  // the generator at each hat, in the order they are played
};

// Every hat draws from one generator in the order of the arrangement; to mix
// any window, the generator's state at each hat is noted once.
static std::vector<Noise> NoiseAtEachHat() {
  std::vector<Noise> states;
  Noise noise;
  for (int b = 0; b < kDemoBars; ++b) {
    if (!(DemoPartsOfBar(b) & kDemoHats)) continue;
    for (int q = 0; q < kDemoBeatsPerBar; ++q)
      for (const HatHit& hat : kHats) {
        states.push_back(noise);
        for (std::int64_t i = 0; i < HatLength(hat.decay); ++i) noise.Next();
      }
  }
  return states;
}

void OpenDemoTrack(SoundReader* reader) {
  *reader = SoundReader{};
  reader->rate = kDemoRate;
  reader->channels = reader->source_channels = 2;
  reader->frames = DemoTrackFrames();
  auto synth = std::make_shared<DemoSynth>();
  synth->hat_noise = NoiseAtEachHat();
  reader->demo = std::move(synth);
}

std::size_t ReadDemoTrack(const DemoSynth& synth, std::int64_t first, std::size_t count, std::int16_t* out) {
  const std::int64_t total = DemoTrackFrames();
  if (first < 0 || first >= total) return 0;
  count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), total - first));
  const double beat = BeatLength(), bar = BarLength();

  Mix mix;
  mix.begin = first;
  mix.end = first + static_cast<std::int64_t>(count);
  mix.left.assign(count, 0.0f);
  mix.right.assign(count, 0.0f);
  std::size_t hat = 0;
  for (int b = 0; b < kDemoBars; ++b) {
    const unsigned parts = DemoPartsOfBar(b);
    const Chord& chord = kProgression[b % 4];
    const double bar_at = b * bar;
    if (parts & kDemoChords) Chords(&mix, bar_at, bar, chord, 0.12);
    if (parts & kDemoPad) Chords(&mix, bar_at, bar, chord, 0.14);
    for (int q = 0; q < kDemoBeatsPerBar; ++q) {
      const double at = DemoBeatSeconds(b * kDemoBeatsPerBar + q);
      if (parts & kDemoKick) Kick(&mix, at);
      if (parts & kDemoBass) Bass(&mix, at + beat * 0.5, chord.root * kBassOctaves * kBassSteps[q]);
      if (parts & kDemoHats)
        for (const HatHit& h : kHats) Hat(&mix, synth.hat_noise[hat++], at + beat * h.offset, h.decay, h.amplitude, h.pan);
    }
  }

  for (std::size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 2; ++c) {
      const double x = (c == 0 ? mix.left[i] : mix.right[i]) * kMasterDrive;
      out[2 * i + c] = static_cast<std::int16_t>(std::lrint(std::tanh(x) * kOutputScale));
    }
  }
  return count;
}
