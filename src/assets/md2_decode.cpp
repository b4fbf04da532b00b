// The MD2 reader's vertex decode, scalar and vectorised.
//
// Every version computes each output float as one product and one sum,
// stored * factor + offset, with the factors (scale[1], scale[2], -scale[0])
// and the offsets (translate[1], translate[2], -translate[0]) in output
// order: the same floats as (-x) * scale[0] - translate[0] for z, and the
// same operations in every version, so the results agree bit for bit.
#include "assets/md2_decode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__linux__)
#include <immintrin.h>
#define GLIMMERAX_MD2_AVX2 1
#endif

namespace {

constexpr int kStoredBytes = 4;  // x, y, z, normal index

// Per output component (x, y, z): the stored byte it comes from, its factor
// and its offset.
struct Mapping {
  float factor[3];
  float offset[3];
};

Mapping MappingOf(const float scale[3], const float translate[3]) {
  return {{scale[1], scale[2], -scale[0]}, {translate[1], translate[2], -translate[0]}};
}

void DecodeScalarFrom(const std::uint8_t* stored, int from, int count, const Mapping& m, float* out) {
  for (int i = from; i < count; ++i) {
    const std::uint8_t* v = stored + kStoredBytes * i;
    float* o = out + 3 * i;
    o[0] = static_cast<float>(v[1]) * m.factor[0] + m.offset[0];
    o[1] = static_cast<float>(v[2]) * m.factor[1] + m.offset[1];
    o[2] = static_cast<float>(v[0]) * m.factor[2] + m.offset[2];
  }
}

#if defined(__SSE2__)
// Four vertices (16 bytes) into twelve floats: the bytes widened to four
// (x, y, z, n) vectors, converted, then shuffled into output order.
void DecodeSse2(const std::uint8_t* stored, int count, const float scale[3], const float translate[3], float* out) {
  const Mapping m = MappingOf(scale, translate);
  // Output floats 4j .. 4j + 3 take components (4j + lane) mod 3.
  const __m128 factor0 = _mm_setr_ps(m.factor[0], m.factor[1], m.factor[2], m.factor[0]);
  const __m128 factor1 = _mm_setr_ps(m.factor[1], m.factor[2], m.factor[0], m.factor[1]);
  const __m128 factor2 = _mm_setr_ps(m.factor[2], m.factor[0], m.factor[1], m.factor[2]);
  const __m128 offset0 = _mm_setr_ps(m.offset[0], m.offset[1], m.offset[2], m.offset[0]);
  const __m128 offset1 = _mm_setr_ps(m.offset[1], m.offset[2], m.offset[0], m.offset[1]);
  const __m128 offset2 = _mm_setr_ps(m.offset[2], m.offset[0], m.offset[1], m.offset[2]);
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + kStoredBytes * i));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    const __m128 v0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero));  // x0 y0 z0 n0
    const __m128 v1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero));
    const __m128 v2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero));
    const __m128 v3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero));
    const __m128 x0x0y1y1 = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128 x2x2y3y3 = _mm_shuffle_ps(v2, v3, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128 a = _mm_shuffle_ps(v0, x0x0y1y1, _MM_SHUFFLE(2, 0, 2, 1));  // y0 z0 x0 y1
    const __m128 b = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(2, 1, 0, 2));        // z1 x1 y2 z2
    const __m128 c = _mm_shuffle_ps(x2x2y3y3, v3, _MM_SHUFFLE(0, 2, 2, 0));  // x2 y3 z3 x3
    float* o = out + 3 * i;
    _mm_storeu_ps(o, _mm_add_ps(_mm_mul_ps(a, factor0), offset0));
    _mm_storeu_ps(o + 4, _mm_add_ps(_mm_mul_ps(b, factor1), offset1));
    _mm_storeu_ps(o + 8, _mm_add_ps(_mm_mul_ps(c, factor2), offset2));
  }
  DecodeScalarFrom(stored, i, count, m, out);
}
#endif

#if GLIMMERAX_MD2_AVX2
// Eight vertices (32 bytes) into 24 floats, as three vectors of eight. Each
// vector's bytes lie within 16 stored bytes, loaded into both halves; one
// byte shuffle per vector puts each output's byte, widened, in its lane.
__attribute__((target("avx2"))) void DecodeAvx2(const std::uint8_t* stored, int count, const float scale[3],
                                                const float translate[3], float* out) {
  const Mapping m = MappingOf(scale, translate);
  constexpr char z = -128;  // shuffle index that yields a zero byte
  // Output floats 8j .. 8j + 7 come from bytes 8j + (1, 2, 0, 5, 6, 4, 9, 10
  // for j = 0), counted from the 16-byte load at 8j.
  const __m256i pick0 = _mm256_setr_epi8(1, z, z, z, 2, z, z, z, 0, z, z, z, 5, z, z, z,  //
                                         6, z, z, z, 4, z, z, z, 9, z, z, z, 10, z, z, z);
  const __m256i pick1 = _mm256_setr_epi8(0, z, z, z, 5, z, z, z, 6, z, z, z, 4, z, z, z,  //
                                         9, z, z, z, 10, z, z, z, 8, z, z, z, 13, z, z, z);
  const __m256i pick2 = _mm256_setr_epi8(6, z, z, z, 4, z, z, z, 9, z, z, z, 10, z, z, z,  //
                                         8, z, z, z, 13, z, z, z, 14, z, z, z, 12, z, z, z);
  const float* f = m.factor;
  const float* d = m.offset;
  const __m256 factor0 = _mm256_setr_ps(f[0], f[1], f[2], f[0], f[1], f[2], f[0], f[1]);
  const __m256 factor1 = _mm256_setr_ps(f[2], f[0], f[1], f[2], f[0], f[1], f[2], f[0]);
  const __m256 factor2 = _mm256_setr_ps(f[1], f[2], f[0], f[1], f[2], f[0], f[1], f[2]);
  const __m256 offset0 = _mm256_setr_ps(d[0], d[1], d[2], d[0], d[1], d[2], d[0], d[1]);
  const __m256 offset1 = _mm256_setr_ps(d[2], d[0], d[1], d[2], d[0], d[1], d[2], d[0]);
  const __m256 offset2 = _mm256_setr_ps(d[1], d[2], d[0], d[1], d[2], d[0], d[1], d[2]);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const std::uint8_t* in = stored + kStoredBytes * i;
    const __m256i bytes0 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    const __m256i bytes1 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8)));
    const __m256i bytes2 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)));
    const __m256 a = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes0, pick0));
    const __m256 b = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes1, pick1));
    const __m256 c = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes2, pick2));
    float* o = out + 3 * i;
    _mm256_storeu_ps(o, _mm256_add_ps(_mm256_mul_ps(a, factor0), offset0));
    _mm256_storeu_ps(o + 8, _mm256_add_ps(_mm256_mul_ps(b, factor1), offset1));
    _mm256_storeu_ps(o + 16, _mm256_add_ps(_mm256_mul_ps(c, factor2), offset2));
  }
  // Clean upper halves, or every SSE instruction after this one (the tail
  // below, and all the process runs later) pays for the dirty state.
  _mm256_zeroupper();
  DecodeScalarFrom(stored, i, count, m, out);
}
#endif

struct DecoderList {
  MD2Decoder items[3];
  int count = 0;
};

DecoderList FindDecoders() {
  DecoderList list;
  list.items[list.count++] = {"scalar", DecodeMD2VerticesScalar};
#if defined(__SSE2__)
  list.items[list.count++] = {"sse2", DecodeSse2};
#endif
#if GLIMMERAX_MD2_AVX2
  if (__builtin_cpu_supports("avx2")) list.items[list.count++] = {"avx2", DecodeAvx2};
#endif
  return list;
}

}  // namespace

void DecodeMD2VerticesScalar(const std::uint8_t* stored, int count, const float scale[3], const float translate[3],
                             float* out) {
  DecodeScalarFrom(stored, 0, count, MappingOf(scale, translate), out);
}

std::span<const MD2Decoder> MD2Decoders() {
  static const DecoderList list = FindDecoders();
  return {list.items, static_cast<std::size_t>(list.count)};
}

void DecodeMD2Vertices(const std::uint8_t* stored, int count, const float scale[3], const float translate[3],
                       float* out) {
  static const MD2DecodeFunction best = MD2Decoders().back().decode;
  best(stored, count, scale, translate, out);
}
