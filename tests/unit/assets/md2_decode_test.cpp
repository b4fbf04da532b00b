// The MD2 vertex decodes: every vector version gives the scalar version's
// floats bit for bit, on every vertex count (the vector bodies and their
// tails) and on scales and offsets of every kind of float.
#include "assets/md2_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct FrameCase {
  const char* name;
  float scale[3];
  float translate[3];
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

const FrameCase kFrames[] = {
    {"plain", {0.5f, 0.25f, 2.0f}, {1.0f, 2.0f, 3.0f}},
    {"negative and odd", {-0.3719f, 1.1e-3f, -7.77f}, {-12.5f, 0.1f, 1234.567f}},
    {"zeros of both signs", {0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}},
    {"denormals", {kTiny, -kTiny, 3 * kTiny}, {kTiny, 0.0f, -kTiny}},
    {"huge, overflowing", {3e38f, -3e38f, 1e38f}, {3e38f, 1.0f, -3e38f}},
    {"infinities", {kInf, -kInf, 1.0f}, {1.0f, kInf, -kInf}},
    {"not a number", {std::nanf(""), 1.0f, 1.0f}, {1.0f, std::nanf(""), 2.0f}},
};

// Same bits, or both not a number (whose payload the processor picks).
bool Same(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

TEST(MD2Decode, EveryVersionGivesTheScalarFloats) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<int> counts;
  for (int n = 0; n <= 40; ++n) counts.push_back(n);
  counts.push_back(2070);
  for (const MD2Decoder& decoder : MD2Decoders()) {
    for (const FrameCase& frame : kFrames) {
      for (int count : counts) {
        SCOPED_TRACE(std::string(decoder.name) + ", " + frame.name + ", " + std::to_string(count) + " vertices");
        // Exactly the frame's bytes and floats: a read or write past them is
        // an error under the address sanitizer.
        std::vector<std::uint8_t> stored(4 * static_cast<std::size_t>(count));
        for (auto& b : stored) b = static_cast<std::uint8_t>(byte(random));
        if (count > 0) stored[0] = 255, stored[1] = 0;  // the extremes
        std::vector<float> want(3 * static_cast<std::size_t>(count));
        std::vector<float> got(want.size(), -1.0f);
        DecodeMD2VerticesScalar(stored.data(), count, frame.scale, frame.translate, want.data());
        decoder.decode(stored.data(), count, frame.scale, frame.translate, got.data());
        int wrong = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
          if (!Same(got[i], want[i]) && ++wrong <= 3) ADD_FAILURE() << "float " << i << ": " << got[i] << " not " << want[i];
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

TEST(MD2Decode, ScalarFollowsTheAxisMapping) {
  // (10, 20, 30) with scale (0.5, 0.25, 2) and translate (1, 2, 3) is (7, 63, -6).
  const std::uint8_t stored[] = {10, 20, 30, 99};
  const float scale[3] = {0.5f, 0.25f, 2.0f};
  const float translate[3] = {1.0f, 2.0f, 3.0f};
  float out[3];
  for (const MD2Decoder& decoder : MD2Decoders()) {
    decoder.decode(stored, 1, scale, translate, out);
    EXPECT_EQ(out[0], 7.0f) << decoder.name;
    EXPECT_EQ(out[1], 63.0f) << decoder.name;
    EXPECT_EQ(out[2], -6.0f) << decoder.name;
  }
}

TEST(MD2Decode, TheProcessorsBestVersionIsOffered) {
  std::vector<std::string> names;
  for (const MD2Decoder& decoder : MD2Decoders()) names.push_back(decoder.name);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "scalar");
#if defined(__SSE2__)
  EXPECT_NE(std::find(names.begin(), names.end(), "sse2"), names.end());
#endif
#if defined(__x86_64__) && defined(__linux__)
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_EQ(names.back(), "avx2");
  }
#endif
}

}  // namespace
