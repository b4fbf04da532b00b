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

// How a frame compares with the image at a path.
struct GoldenComparison {
  bool read = false;  // the image exists and is a PNG of the frame's size
  std::string error;  // why it was not read
  int bad = 0;        // pixels with a channel off by more than the tolerance
  int worst = 0;      // largest channel difference
  int allowed = 0;    // bad pixels the comparison allows
  Frame diff;         // grey: within tolerance, red: beyond

  bool Matches() const { return read && bad <= allowed; }
};

inline GoldenComparison CompareWithImage(const Frame& frame, const std::string& golden_path) {
  GoldenComparison result;
  Frame golden;
  if (!ReadPng(golden_path, &golden, &result.error)) return result;
  if (golden.width != frame.width || golden.height != frame.height) {
    result.error = "the image is " + std::to_string(golden.width) + " x " + std::to_string(golden.height) +
                   ", the frame " + std::to_string(frame.width) + " x " + std::to_string(frame.height);
    return result;
  }
  result.read = true;
  result.diff = frame;
  for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(frame.rgba[i + k]) - int(golden.rgba[i + k])));
    result.worst = std::max(result.worst, d);
    result.bad += d > kChannelTolerance;
    const std::uint8_t shade = static_cast<std::uint8_t>(std::min(255, d * 4));
    result.diff.rgba[i] = shade;
    result.diff.rgba[i + 1] = d > kChannelTolerance ? 0 : shade;
    result.diff.rgba[i + 2] = d > kChannelTolerance ? 0 : shade;
  }
  result.allowed = static_cast<int>(kBadPixelsAllowed * frame.width * frame.height);
  return result;
}

// What updating did with one image.
enum class GoldenUpdate { kKept, kWritten, kWriteFailed };

// The update mode: the image is rewritten only when the frame does not match
// it (or there is none), so that an unchanged scene keeps its file as it was.
inline GoldenUpdate UpdateImage(const Frame& frame, const std::string& golden_path, std::string* error) {
  if (CompareWithImage(frame, golden_path).Matches()) return GoldenUpdate::kKept;
  return WritePng(golden_path, frame, error) ? GoldenUpdate::kWritten : GoldenUpdate::kWriteFailed;
}

// Compares a frame with its golden image; on a mismatch writes the frame and
// the difference image to the output folder. Never writes the golden image.
inline void ExpectSameAsGolden(const Frame& frame, const std::string& name) {
  const GoldenComparison c = CompareWithImage(frame, GoldenPath(name));
  ASSERT_TRUE(c.read) << name << ": " << c.error << "\n(make it with GLIMMERAX_UPDATE_GOLDEN=1 and review it)";
  std::string error;
  if (!c.Matches()) {
    WritePng(OutputPath("actual_" + name), frame, &error);
    WritePng(OutputPath("diff_" + name), c.diff, &error);
  }
  EXPECT_LE(c.bad, c.allowed) << name << ": " << c.bad << " pixels differ by more than " << kChannelTolerance
                              << " (worst " << c.worst << "); see " << GLIMMERAX_RENDER_OUTPUT_DIR;
}

// Compares a frame with its golden image, or, when updating, rewrites the
// image if the frame no longer matches it.
inline void ExpectMatchesGolden(const Frame& frame, const std::string& name) {
  if (Updating()) {
    std::string error;
    const GoldenUpdate done = UpdateImage(frame, GoldenPath(name), &error);
    ASSERT_NE(done, GoldenUpdate::kWriteFailed) << error;
    if (done == GoldenUpdate::kWritten) std::printf("updated %s\n", GoldenPath(name).c_str());
    return;
  }
  ExpectSameAsGolden(frame, name);
}

}  // namespace render
