// Golden images of fixed scenes, compared with a tolerance for small
// differences between Mesa versions. To regenerate them after an intended
// change of the picture, run the render tests with GLIMMERAX_UPDATE_GOLDEN=1
// and review the new PNG files under tests/render/golden/ before committing.
// On a mismatch the frame and a difference image are written to
// build/<preset>/tests/render/output/.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "golden.h"
#include "platform/gl.h"
#include "scene.h"
#include "shell/level.h"

namespace render {
namespace {

// A texture name far above the plug-in's own counter.
constexpr GLuint kCheckerTexture = 4000;

// A chrome texture of the test's own: a checker of single texels with a
// gradient, repeating, so the glass shows which part of it the camera sees.
void MakeCheckerChrome() {
  constexpr int kSize = 64;
  std::vector<std::uint8_t> pixels(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      std::uint8_t* p = &pixels[(y * kSize + x) * 4];
      const bool light = (x + y) % 2 == 0;
      p[0] = static_cast<std::uint8_t>(light ? 200 : 40 + x);
      p[1] = static_cast<std::uint8_t>(light ? 180 : 40);
      p[2] = static_cast<std::uint8_t>(light ? 255 : 60 + 2 * y);
      p[3] = 255;
    }
  glBindTexture(GL_TEXTURE_2D, kCheckerTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  g_level.chrome_texture = static_cast<int>(kCheckerTexture);
}

class GoldenTest : public SceneTest {};

TEST_F(GoldenTest, SoundOverlayWithRampSineAndCheckerGlass) {
  MakeCheckerChrome();
  g_level.overlay_flags = kShowSpectrumBars | kShowWaveform;
  g_level.view_origin[0] = 21.5f;  // the glass shows the checker moved by 0.05
  g_level.view_origin[1] = 24.0f;
  g_level.view_origin[2] = -105.0f;
  g_level.view_angles[0] = -4.0f;  // looking down a little and to the left
  g_level.view_angles[1] = 10.0f;
  FillSyntheticSound(Module(), 250);
  for (int i = 0; i < 10; ++i) Module()->spectrum_data[0][i] = static_cast<unsigned char>(25 * i + 10);
  const Frame& frame = RenderFrame();
  ExpectMatchesGolden(frame, "sound_overlay.png");
}

// The update mode keeps an image that still matches byte for byte, and
// rewrites one that is missing or no longer matches.
TEST(GoldenUpdateTest, RewritesOnlyTheImagesWhoseComparisonFails) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "glimmerax-golden-update";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "scene.png").string();
  std::filesystem::remove(path);
  auto bytes = [&path] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  Frame frame;
  frame.width = 8;
  frame.height = 8;
  frame.rgba.assign(8 * 8 * 4, 100);
  std::string error;

  EXPECT_EQ(UpdateImage(frame, path, &error), GoldenUpdate::kWritten) << "no image yet";
  const std::string written = bytes();
  ASSERT_FALSE(written.empty());

  Frame close = frame;  // within the tolerance everywhere
  for (std::size_t i = 0; i < close.rgba.size(); i += 4) close.rgba[i] += kChannelTolerance;
  EXPECT_EQ(UpdateImage(close, path, &error), GoldenUpdate::kKept);
  EXPECT_EQ(bytes(), written);

  Frame changed = frame;  // one pixel beyond it
  changed.rgba[4 * 9 + 1] = 100 + kChannelTolerance + 1;
  EXPECT_EQ(UpdateImage(changed, path, &error), GoldenUpdate::kWritten);
  EXPECT_NE(bytes(), written);
  EXPECT_TRUE(CompareWithImage(changed, path).Matches());
  EXPECT_EQ(CompareWithImage(frame, path).bad, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace render
