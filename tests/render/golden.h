// The golden images of the render layer: a frame compared with its PNG
// under tests/render/golden/ within a small tolerance, or written there when
// GLIMMERAX_UPDATE_GOLDEN is set (see golden/README.md).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host.h"

namespace render {

inline constexpr int kChannelTolerance = 12;       // per colour channel
inline constexpr double kBadPixelsAllowed = 0.002;  // share of pixels beyond it

inline bool Updating() {
  const char* v = std::getenv("GLIMMERAX_UPDATE_GOLDEN");
  return v && *v && std::string(v) != "0";
}

inline std::string GoldenPath(const std::string& name) { return std::string(GLIMMERAX_RENDER_GOLDEN_DIR) + "/" + name; }

inline std::string OutputPath(const std::string& name) {
  ::mkdir(GLIMMERAX_RENDER_OUTPUT_DIR, 0755);
  return std::string(GLIMMERAX_RENDER_OUTPUT_DIR) + "/" + name;
}

// Compares a frame with its golden image, or writes the golden image when updating.
inline void ExpectMatchesGolden(const Frame& frame, const std::string& name) {
  const std::string golden_path = GoldenPath(name);
  std::string error;
  if (Updating()) {
    ASSERT_TRUE(WritePng(golden_path, frame, &error)) << error;
    std::printf("updated %s\n", golden_path.c_str());
    return;
  }
  Frame golden;
  ASSERT_TRUE(ReadPng(golden_path, &golden, &error))
      << error << "\n(make it with GLIMMERAX_UPDATE_GOLDEN=1 and review it)";
  ASSERT_EQ(golden.width, frame.width);
  ASSERT_EQ(golden.height, frame.height);

  Frame diff = frame;
  int bad = 0, worst = 0;
  for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(frame.rgba[i + k]) - int(golden.rgba[i + k])));
    worst = std::max(worst, d);
    bad += d > kChannelTolerance;
    const std::uint8_t shade = static_cast<std::uint8_t>(std::min(255, d * 4));
    diff.rgba[i] = shade;
    diff.rgba[i + 1] = d > kChannelTolerance ? 0 : shade;
    diff.rgba[i + 2] = d > kChannelTolerance ? 0 : shade;
  }
  const int allowed = static_cast<int>(kBadPixelsAllowed * frame.width * frame.height);
  if (bad > allowed) {
    WritePng(OutputPath("actual_" + name), frame, &error);
    WritePng(OutputPath("diff_" + name), diff, &error);
  }
  EXPECT_LE(bad, allowed) << name << ": " << bad << " pixels differ by more than " << kChannelTolerance
                          << " (worst " << worst << "); see " << GLIMMERAX_RENDER_OUTPUT_DIR;
}

}  // namespace render
