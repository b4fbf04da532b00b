// Iterative radix-2 FFT behind kissfft's real-FFT interface, in double
// precision; the bins are rounded to float once at the end.
#include "kiss_fftr.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

// Computes a forward real FFT by running a full complex one and returning the lower half of its
// bins. kiss_fftr_alloc prepares the tables for one size, kiss_fftr runs any number of transforms
// with them, and kiss_fftr_free ends the plan. The transform overwrites work, so two threads must
// not share a plan at the same time.
struct kiss_fftr_state {
  int n = 0;
  std::vector<std::complex<double>> twiddle;  // e^(-2 pi i k / n), k < n / 2
  std::vector<int> reversed;                  // bit-reversed index of each input
  std::vector<std::complex<double>> work;
};

kiss_fftr_cfg kiss_fftr_alloc(int nfft, int inverse_fft, void* mem, unsigned long* lenmem) {
  // A power of two shares no bit with the number below it: 8 & 7 is 0, but 12 & 11 is 8 and is
  // refused.
  if (nfft < 2 || (nfft & (nfft - 1)) != 0 || inverse_fft || mem || lenmem) return nullptr;
  auto* s = new kiss_fftr_state;
  s->n = nfft;
  s->twiddle.resize(static_cast<std::size_t>(nfft / 2));
  for (int k = 0; k < nfft / 2; ++k)
    s->twiddle[static_cast<std::size_t>(k)] = std::polar(1.0, -2.0 * std::numbers::pi * k / nfft);
  int bits = 0;
  while ((1 << bits) < nfft) ++bits;
  s->reversed.resize(static_cast<std::size_t>(nfft));
  for (int i = 0; i < nfft; ++i) {
    // Mirrors the index's bits: for nfft 8, 3 (011) becomes 6 (110).
    int r = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (1 << b)) r |= 1 << (bits - 1 - b);
    s->reversed[static_cast<std::size_t>(i)] = r;
  }
  s->work.resize(static_cast<std::size_t>(nfft));
  return s;
}

void kiss_fftr(kiss_fftr_cfg s, const kiss_fft_scalar* timedata, kiss_fft_cpx* freqdata) {
  const int n = s->n;
  auto& a = s->work;
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(s->reversed[static_cast<std::size_t>(i)])] = timedata[i];
  for (int len = 2; len <= n; len *= 2) {
    // The table is made for n, so shorter stages step through it: with n 8 and len 4 the stride is
    // 2.
    const int half = len / 2, stride = n / len;
    for (int start = 0; start < n; start += len)
      for (int k = 0; k < half; ++k) {
        const std::complex<double> t = s->twiddle[static_cast<std::size_t>(k * stride)] * a[static_cast<std::size_t>(start + k + half)];
        const std::complex<double> u = a[static_cast<std::size_t>(start + k)];
        a[static_cast<std::size_t>(start + k)] = u + t;
        a[static_cast<std::size_t>(start + k + half)] = u - t;
      }
  }
  for (int k = 0; k <= n / 2; ++k) {
    freqdata[k].r = static_cast<float>(a[static_cast<std::size_t>(k)].real());
    freqdata[k].i = static_cast<float>(a[static_cast<std::size_t>(k)].imag());
  }
}

void kiss_fftr_free(void* cfg) { delete static_cast<kiss_fftr_state*>(cfg); }
