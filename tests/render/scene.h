// Fixed scenes for the render tests: a running plug-in with only the parts a
// test looks at, a free camera placed by the test, and the run's projection
// worked out by hand to find where a world point lands on screen.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "entities/edict.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "hall/room.h"
#include "host.h"
#include "platform/gl.h"
#include "shell/display.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"

namespace render {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The frustum of the run at the near plane z = -4.
constexpr double kNear = 4.0;
constexpr double kTop = 3.9999968369867034;
constexpr double kRight = 5.199995697348002;

// Screen position (x right, y down, in pixels) of an eye-space point.
struct ScreenPoint {
  double x, y;
};
inline ScreenPoint ProjectEye(double x, double y, double z) {
  const double nx = (x * kNear / -z) / kRight;
  const double ny = (y * kNear / -z) / kTop;
  return {(nx + 1.0) * 0.5 * kWidth, (1.0 - ny) * 0.5 * kHeight};
}
// Same for a world point seen from a camera at `origin` with no turn.
inline ScreenPoint ProjectWorld(const float origin[3], double x, double y, double z) {
  return ProjectEye(x - origin[0], y - origin[1], z - origin[2]);
}

inline bool IsGreen(const Rgb& c) { return c.g > 200 && c.r < c.g - 100 && c.b < c.g - 100; }
inline bool IsRed(const Rgb& c) { return c.r > 200 && c.g < c.r - 100 && c.b < c.r - 100; }
inline bool IsBlack(const Rgb& c) { return c.r < 8 && c.g < 8 && c.b < 8; }

// Texture names far above the plug-in's own counter, for the tests' own pictures.
constexpr GLuint kPlainGlassTexture = 4001;

// A white texel as the glass's texture: the pane then shows its colour alone,
// whatever the gfx pack's wall image looks like.
inline void MakePlainGlass() {
  const unsigned char white[4] = {255, 255, 255, 255};
  glBindTexture(GL_TEXTURE_2D, kPlainGlassTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  g_level.chrome_texture = static_cast<int>(kPlainGlassTexture);
}

// A started plug-in drawing only what a test asks for: no room, the edict
// lists emptied, no fade, the colour buffer cleared every frame, the free
// camera where the test puts it and plain white glass.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostOptions options;
    options.echo_boxes = true;
    ASSERT_EQ(Start(options), 0);
    ASSERT_TRUE(plat::offscreen::ContextCurrent());
    ResetEdictLists();
    g_level.kept = KeptEdicts{};
    g_persistent.fade_value = 0.0f;
    MakePlainGlass();
    g_level.display_flags = kClearColour | kShowSoundOverlay;
    g_level.overlay_flags = 0;
    SetSpectrum(0);
    SetWaveform(0);
    PlaceCamera(0.0f, 40.0f, 0.0f);
  }
  void TearDown() override {
    Stop();
    g_persistent.fade_value = 0.0f;
    g_level.display_flags = kInitialDisplayFlags;
    g_level.overlay_flags = kInitialOverlayFlags;
  }

  static void PlaceCamera(float x, float y, float z) {
    g_level.view_origin[0] = x;
    g_level.view_origin[1] = y;
    g_level.view_origin[2] = z;
    g_level.view_angles[0] = g_level.view_angles[1] = g_level.view_angles[2] = 0.0f;
  }

  static Rgb At(const Frame& frame, double x, double y) {
    return PixelAt(frame, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
  }
};

}  // namespace render
