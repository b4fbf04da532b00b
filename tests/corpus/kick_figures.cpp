// Figures of how a run answered the kicks of its music.
//
//   kick_figures trace SOUND TRACE.tsv [--check]
//     kicks (onsets of the 30-120 Hz band of SOUND, a file or "demo"), the
//     share of them the beat rule answered with a fresh hit within 2 frames,
//     the share of frames with the level above 0.5 and the longest spell
//     above it. --check: status 1 unless >= 70 % hit, 15-50 % above, no
//     spell over 1 s.
//   kick_figures picture SOUND TRACK.gray SILENCE.gray [FROM]
//     the share of the pixels of the difference between the two renders (raw
//     160 x 120 grey frames at 60 a second, from FROM seconds of the show)
//     that change by more than 24 over 3 frames in the 4 frames after a
//     kick, and after random frames.
// With KICK_MISSES=1 the trace mode prints the frames around each kick it
// counts as missed (bass sum / level / hit), with KICK_OFFSETS=1 where the
// nearest fresh hit fell.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio_file.h"
#include "demo_track.h"

namespace {

constexpr int kFps = 60;
constexpr double kPi = 3.14159265358979323846;

// A biquad of the audio cookbook: low-pass or high-pass, Q 1/sqrt(2).
struct Biquad {
  double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1; x1 = x; y2 = y1; y1 = y;
    return y;
  }
};

Biquad MakeBiquad(bool high, double hz, int rate) {
  const double w = 2 * kPi * hz / rate, alpha = std::sin(w) / (2 * std::sqrt(0.5)), c = std::cos(w);
  const double a0 = 1 + alpha;
  Biquad q{};
  q.b0 = (high ? (1 + c) / 2 : (1 - c) / 2) / a0;
  q.b1 = (high ? -(1 + c) : (1 - c)) / a0;
  q.b2 = q.b0;
  q.a1 = -2 * c / a0;
  q.a2 = (1 - alpha) / a0;
  return q;
}

// The RMS of the 30-120 Hz band for each 1/60 s of the sound.
bool BandEnvelope(const std::string& source, std::vector<double>* env) {
  SoundReader reader;
  std::string error;
  if (source == "demo") {
    OpenDemoTrack(&reader);
  } else if (!OpenSoundFile(source, &reader, &error)) {
    std::fprintf(stderr, "kick_figures: %s: %s\n", source.c_str(), error.c_str());
    return false;
  }
  Biquad filters[4] = {MakeBiquad(true, 30, reader.rate), MakeBiquad(true, 30, reader.rate),
                       MakeBiquad(false, 120, reader.rate), MakeBiquad(false, 120, reader.rate)};
  std::vector<std::int16_t> buffer(4096 * 2);
  double sum = 0;
  std::int64_t frame = 0, next_end = reader.rate / kFps, in_hop = 0;
  for (;;) {
    const std::size_t got = ReadSound(&reader, buffer.data(), 4096);
    for (std::size_t i = 0; i < got; ++i) {
      double x = 0;
      for (int c = 0; c < reader.channels; ++c) x += buffer[i * reader.channels + c];
      x /= reader.channels * 32768.0;
      for (Biquad& f : filters) x = f.Step(x);
      sum += x * x;
      ++in_hop;
      if (++frame >= next_end) {
        env->push_back(std::sqrt(sum / static_cast<double>(in_hop)));
        sum = 0;
        in_hop = 0;
        next_end = (static_cast<std::int64_t>(env->size()) + 1) * reader.rate / kFps;
      }
    }
    if (got < 4096) break;
  }
  return true;
}

double PercentileOf(std::vector<double> v, double share) {
  if (v.empty()) return 0;
  const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(share * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

// Frames where the band's level starts a rise of at least 3 dB to a level
// of at least a third of the loud bass around it (the 90th percentile over
// 6 s); at least 100 ms apart.
std::vector<int> KickOnsets(const std::vector<double>& env) {
  std::vector<int> kicks;
  const int n = static_cast<int>(env.size());
  int last = -1000;
  for (int i = 4; i + 3 < n; ++i) {
    const double before = std::min({env[i - 1], env[i - 2], env[i - 3]});
    const double rise = env[i] - env[i - 1];
    if (rise <= 0 || rise < env[i + 1] - env[i]) continue;  // the steepest frame of the rise
    const double peak = std::max({env[i], env[i + 1], env[i + 2], env[i + 3]});
    if (peak < 1.41 * before || i - last < kFps / 10) continue;
    const int lo = std::max(0, i - 3 * kFps), hi = std::min(n, i + 3 * kFps);
    const double loud = PercentileOf(std::vector<double>(env.begin() + lo, env.begin() + hi), 0.9);
    if (peak < loud / 3 || loud < 1e-4) continue;
    int start = i;  // the rise's first frame
    while (start > i - 2 && env[start - 1] - env[start - 2] > 0.3 * rise) --start;
    kicks.push_back(start);
    last = i;
  }
  return kicks;
}

struct TraceRow {
  double level;
  int hit;
  int bass;
};

bool ReadTrace(const std::string& path, std::vector<TraceRow>* rows) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return false;  // the column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double time, level;
    int bass, hit, stanza;
    if (!(fields >> time >> bass >> level >> hit >> stanza)) return false;
    rows->push_back({level, hit, bass});
  }
  return !rows->empty();
}

int TraceFigures(const std::string& sound, const std::string& trace_path, bool check) {
  std::vector<double> env;
  std::vector<TraceRow> rows;
  if (!BandEnvelope(sound, &env)) return 2;
  if (!ReadTrace(trace_path, &rows)) {
    std::fprintf(stderr, "kick_figures: %s: no trace\n", trace_path.c_str());
    return 2;
  }
  const int n = static_cast<int>(std::min(env.size(), rows.size()));
  env.resize(static_cast<std::size_t>(n));
  const std::vector<int> kicks = KickOnsets(env);
  int answered = 0;
  if (std::getenv("KICK_OFFSETS")) {  // a histogram of the nearest fresh hit's offset from each kick
    int histogram[11] = {};
    for (int k : kicks)
      for (int d = 0; d <= 5; ++d) {
        const int fs[2] = {k + d, k - d};
        bool found = false;
        for (int f : fs)
          if (f > 0 && f < n && rows[f].hit && !rows[f - 1].hit) { ++histogram[f - k + 5]; found = true; break; }
        if (found) break;
      }
    for (int d = 0; d < 11; ++d) std::printf("%+d:%d ", d - 5, histogram[d]);
    std::printf("\n");
  }
  for (int k : kicks) {
    if (std::getenv("KICK_MISSES")) {
      bool got = false;
      for (int f = k; f <= k + 2 && f < n; ++f) got = got || (rows[f].hit && (f == 0 || !rows[f - 1].hit));
      if (!got) {
        std::printf("miss %d:", k);
        for (int f = std::max(0, k - 2); f <= k + 4 && f < n; ++f) std::printf(" %d/%.2f/%d", rows[f].bass, rows[f].level, rows[f].hit);
        std::printf("\n");
      }
    }
    for (int f = k; f <= k + 2 && f < n; ++f)
      if (rows[f].hit && (f == 0 || !rows[f - 1].hit)) {
        ++answered;
        break;
      }
  }
  int above = 0, spell = 0, longest = 0;
  for (int f = 0; f < n; ++f) {
    spell = rows[f].level > 0.5 ? spell + 1 : 0;
    above += rows[f].level > 0.5;
    longest = std::max(longest, spell);
  }
  const double hit_share = kicks.empty() ? 0 : 100.0 * answered / static_cast<double>(kicks.size());
  const double above_share = 100.0 * above / n;
  const double longest_s = static_cast<double>(longest) / kFps;
  std::printf("kicks %zu  hit %.0f %%  above 0.5 %.0f %%  longest %.2f s\n", kicks.size(), hit_share, above_share,
              longest_s);
  if (!check) return 0;
  const bool ok = !kicks.empty() && hit_share >= 70 && above_share >= 15 && above_share <= 50 && longest_s <= 1.0;
  if (!ok) std::printf("FAIL: aims are >= 70 %% hit, 15-50 %% above 0.5, no spell over 1 s\n");
  return ok ? 0 : 1;
}

constexpr int kPixels = 160 * 120;
constexpr int kChangeLevels = 24;

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The share of pixels whose difference changes by more than 24 over 3
// frames in any of the 4 frames after `frame`.
double ChangeAfter(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int frame) {
  int changed = 0;
  for (int p = 0; p < kPixels; ++p) {
    for (int f = frame + 1; f <= frame + 4; ++f) {
      const auto d = [&](int g) { return int(a[std::size_t(g) * kPixels + p]) - int(b[std::size_t(g) * kPixels + p]); };
      if (std::abs(d(f) - d(f - 3)) > kChangeLevels) {
        ++changed;
        break;
      }
    }
  }
  return 100.0 * changed / kPixels;
}

int PictureFigures(const std::string& sound, const std::string& track, const std::string& silence, double from) {
  std::vector<double> env;
  if (!BandEnvelope(sound, &env)) return 2;
  const std::vector<unsigned char> a = ReadAll(track), b = ReadAll(silence);
  const int frames = static_cast<int>(std::min(a.size(), b.size()) / kPixels);
  if (frames < 10) {
    std::fprintf(stderr, "kick_figures: too few frames\n");
    return 2;
  }
  std::vector<int> kicks;
  const int first = static_cast<int>(std::lround(from * kFps));
  for (int k : KickOnsets(env))
    if (k - first >= 3 && k - first + 4 < frames) kicks.push_back(k - first);
  double at_kicks = 0, at_random = 0;
  std::srand(1);
  for (int k : kicks) at_kicks += ChangeAfter(a, b, k);
  const int randoms = std::max<int>(1, static_cast<int>(kicks.size()));
  for (int i = 0; i < randoms; ++i) at_random += ChangeAfter(a, b, 3 + std::rand() % (frames - 8));
  at_kicks /= std::max<std::size_t>(1, kicks.size());
  at_random /= randoms;
  std::printf("kicks %zu  change at kicks %.1f %%  at random %.1f %%  ratio %.2f\n", kicks.size(), at_kicks,
              at_random, at_random > 0 ? at_kicks / at_random : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "trace" && (argc == 4 || argc == 5))
    return TraceFigures(argv[2], argv[3], argc == 5 && std::string(argv[4]) == "--check");
  if (mode == "picture" && (argc == 5 || argc == 6))
    return PictureFigures(argv[2], argv[3], argv[4], argc == 6 ? std::atof(argv[5]) : 0.0);
  std::fprintf(stderr, "usage: kick_figures trace SOUND TRACE.tsv [--check] | picture SOUND TRACK.gray SILENCE.gray [FROM]\n");
  return 2;
}
