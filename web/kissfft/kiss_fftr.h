// kissfft's real-FFT interface (float), for the web build: Debian ships kissfft
// only as a native shared library, so the page links this forward transform of
// the same definition, X[k] = sum x[n] e^(-2 pi i k n / N), unnormalised.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef float kiss_fft_scalar;
typedef struct {
  kiss_fft_scalar r;
  kiss_fft_scalar i;
} kiss_fft_cpx;
typedef struct kiss_fftr_state* kiss_fftr_cfg;

// A plan for `nfft` real inputs (a power of two); inverse transforms and
// caller-supplied memory are not offered. Null for another size.
kiss_fftr_cfg kiss_fftr_alloc(int nfft, int inverse_fft, void* mem, unsigned long* lenmem);
// nfft / 2 + 1 bins of the real input `timedata`.
void kiss_fftr(kiss_fftr_cfg cfg, const kiss_fft_scalar* timedata, kiss_fft_cpx* freqdata);
void kiss_fftr_free(void* cfg);

#ifdef __cplusplus
}
#endif
