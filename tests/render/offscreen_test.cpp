// The offscreen backend under the real shell: a run through the published
// records, its window and context bookkeeping, the settings file, keys from
// the host, frames handed over by the swap, the fatal path and a second run.
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/posix.h"
#include "saved_globals.h"
#include "scene.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/settings.h"

namespace render {
namespace {

namespace off = plat::offscreen;

std::string SettingsFile() { return plat::posix::SettingsFolder() + "/plugin.ini"; }

int SavedValue(const char* key) {
  return plat::posix::ProfileInt("Glimmerax", key, -1000, SettingsFile().c_str());
}

// Pure green pixels in the bottom rows, where the waveform line runs.
int WaveformPixels(const Frame& frame) {
  int n = 0;
  for (int y = kHeight - 16; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = PixelAt(frame, x, y);
      n += (c.g == 255 && c.r == 0 && c.b == 0);
    }
  return n;
}

class OffscreenRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::remove(SettingsFile().c_str());
    g_persistent.report_guard = 0;
  }
  void TearDown() override { Stop(); }
  support::SavedGlobals saved_;
};

TEST_F(OffscreenRunTest, InitOpensAShownWindowAtTheOriginWithACurrentContext) {
  ASSERT_EQ(Start(), 0);
  EXPECT_TRUE(off::ClassRegistered());
  EXPECT_TRUE(off::WindowExists());
  EXPECT_TRUE(off::WindowShown());
  EXPECT_TRUE(off::DisplayModeChanged());
  EXPECT_FALSE(off::CursorShown());
  EXPECT_TRUE(off::ContextCurrent());
  EXPECT_EQ(off::ContextsCreated(), 1);
  EXPECT_TRUE(off::Boxes().empty());
  EXPECT_FALSE(off::QuitRequested());
  int left = -1, top = -1;
  ASSERT_TRUE(plat::Platform().window_position(g_window, &left, &top));
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
  // WM_MOVE when shown stored the window's edges as the saved position.
  EXPECT_EQ(g_persistent.saved_x, 0);
  EXPECT_EQ(g_persistent.saved_y, 0);
  EXPECT_EQ(off::FrameCount(), 0u);
}

TEST_F(OffscreenRunTest, EachRenderHandsOverOneTopDownFrameOnTheVirtualClock) {
  HostOptions options;
  options.start_clock = 5000;
  options.frame_ms = 20;
  ASSERT_EQ(Start(options), 0);
  int seen = 0;
  std::uint64_t last_number = 0;
  off::SetFrameSink([&](const Frame& f) {
    ++seen;
    last_number = f.number;
  });
  ResetEdictLists();
  g_persistent.fade_value = 0.0f;
  g_level.display_flags = kClearColour | kShowSoundOverlay;
  g_level.overlay_flags = kShowWaveform;
  SetWaveform(0);
  for (int n = 1; n <= 3; ++n) {
    const Frame& frame = RenderFrame();
    EXPECT_EQ(frame.number, static_cast<std::uint64_t>(n));
    EXPECT_EQ(off::Clock(), 5000u + 20u * n);
  }
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(last_number, 3u);
  const Frame& frame = off::LastFrame();
  ASSERT_EQ(frame.width, kWidth);
  ASSERT_EQ(frame.height, kHeight);
  ASSERT_EQ(frame.rgba.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
  // Rows are top-down: the waveform is near the last rows, not the first.
  EXPECT_GT(WaveformPixels(frame), 100);
  int top_green = 0;
  for (int x = 0; x < kWidth; ++x) top_green += PixelAt(frame, x, 7).g == 255;
  EXPECT_EQ(top_green, 0);
  for (std::size_t i = 3; i < frame.rgba.size(); i += 4) ASSERT_EQ(frame.rgba[i], 255);
}

TEST_F(OffscreenRunTest, ReadFrameBgrGivesTheSwappedPictureTopDownIntoWiderRows) {
  ASSERT_EQ(Start(), 0);
  ResetEdictLists();
  g_persistent.fade_value = 0.0f;
  g_level.display_flags = kClearColour | kShowSoundOverlay;
  g_level.overlay_flags = kShowWaveform | kShowSpectrumBars;
  SetWaveform(0);
  SetSpectrum(200);
  const Frame frame = RenderFrame();
  ASSERT_EQ(off::PictureWidth(), kWidth);
  ASSERT_EQ(off::PictureHeight(), kHeight);
  constexpr std::size_t kPad = 6;  // two pixels after each row that are not the picture's
  const std::size_t row = kWidth * 3 + kPad;
  constexpr std::uint8_t kUntouched = 0x5A;
  std::vector<std::uint8_t> bgr(row * kHeight, kUntouched);
  ASSERT_TRUE(off::ReadFrameBgr(bgr.data(), row));
  int coloured = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = &bgr[y * row + x * 3];
      const Rgb c = PixelAt(frame, x, y);
      ASSERT_EQ((std::array<int, 3>{p[2], p[1], p[0]}), (std::array<int, 3>{c.r, c.g, c.b})) << x << "," << y;
      coloured += c.r != c.b;
    }
    for (std::size_t i = kWidth * 3; i < row; ++i) ASSERT_EQ(bgr[y * row + i], kUntouched) << y;
  }
  EXPECT_GT(coloured, 1000);  // the bars: red and blue apart, so an exchange would show
  Stop();
  EXPECT_FALSE(off::ReadFrameBgr(bgr.data(), row));  // no context
}

TEST_F(OffscreenRunTest, QuitClosesEverythingAndLeavesTheSettingsAsPlayPutThem) {
  std::filesystem::create_directories(plat::posix::SettingsFolder());
  {
    std::ofstream ini(SettingsFile(), std::ios::binary);
    ini << "[Glimmerax]\r\nScreen_x=300\r\nScreen_y=200\r\n";
  }
  ASSERT_EQ(Start(), 0);
  int left = -1, top = -1;
  ASSERT_TRUE(plat::Platform().window_position(g_window, &left, &top));
  EXPECT_EQ(left, 0);  // whatever the file says
  EXPECT_EQ(top, 0);
  RenderFrame();
  Stop();
  EXPECT_FALSE(off::WindowExists());
  EXPECT_FALSE(off::ClassRegistered());
  EXPECT_FALSE(off::DisplayModeChanged());
  EXPECT_TRUE(off::CursorShown());
  EXPECT_FALSE(off::ContextCurrent());
  EXPECT_EQ(off::ContextsDeleted(), off::ContextsCreated());
  EXPECT_EQ(off::QuitCount(), 1);  // WM_DESTROY posts the quit message
  // A headless run writes no settings: the window position play saved stays.
  EXPECT_EQ(SavedValue("Screen_x"), 300);
  EXPECT_EQ(SavedValue("Screen_y"), 200);
}

TEST_F(OffscreenRunTest, KeysFromTheHostReachTheKeyTable) {
  EXPECT_FALSE(off::InjectKey(plat::kVkF3));  // no window yet
  ASSERT_EQ(Start(), 0);
  ResetEdictLists();
  g_persistent.fade_value = 0.0f;
  g_level.display_flags = kClearColour | kShowSoundOverlay;
  g_level.overlay_flags = kShowSpectrumBars;
  EXPECT_EQ(WaveformPixels(RenderFrame()), 0);
  EXPECT_TRUE(off::InjectKey(plat::kVkF3));
  EXPECT_GT(WaveformPixels(RenderFrame()), 100);
  EXPECT_TRUE(off::InjectKey(plat::kVkF6));
  EXPECT_EQ(WaveformPixels(RenderFrame()), 0);
  EXPECT_FALSE(off::QuitRequested());
  EXPECT_TRUE(off::InjectKey(plat::kVkEscape));
  EXPECT_TRUE(off::QuitRequested());
}

TEST_F(OffscreenRunTest, RefusedDisplayModeShowsOneBoxPostsQuitAndInitStillSucceeds) {
  HostOptions options;
  options.refuse_display_mode = true;
  options.echo_boxes = false;
  ASSERT_EQ(Start(options), 0);
  ASSERT_EQ(off::Boxes().size(), 1u);
  EXPECT_EQ(off::Boxes()[0].caption, "Plug-In: ERROR");
  EXPECT_EQ(off::Boxes()[0].text, "SYS: Unable to allocate fullscreen device context. Quitting...\n");
  EXPECT_EQ(off::Boxes()[0].owner, nullptr);  // before the window exists
  EXPECT_TRUE(off::QuitRequested());
  EXPECT_FALSE(off::DisplayModeChanged());
  EXPECT_TRUE(off::WindowExists());  // the run goes on until the host quits
  Stop();
  EXPECT_FALSE(off::WindowExists());
  EXPECT_EQ(off::Boxes().size(), 1u);
}

TEST_F(OffscreenRunTest, AfterAFatalReportDuringARunNothingMoreIsDrawn) {
  HostOptions options;
  options.echo_boxes = false;
  ASSERT_EQ(Start(options), 0);
  RenderFrame();
  ASSERT_EQ(off::FrameCount(), 1u);
  ReportFatalError("Test: %s could not be loaded.\n", "c:/Glimmerax/gfx/none.tga");
  EXPECT_FALSE(off::ContextCurrent());
  EXPECT_TRUE(off::CursorShown());
  ASSERT_EQ(off::Boxes().size(), 1u);
  EXPECT_EQ(off::Boxes()[0].owner, g_window);
  EXPECT_EQ(off::Boxes()[0].text, "Test: c:/Glimmerax/gfx/none.tga could not be loaded.\n");
  RenderFrame();
  RenderFrame();
  EXPECT_EQ(off::FrameCount(), 1u);  // swaps without a context hand over nothing
  Stop();
  EXPECT_EQ(off::ContextsDeleted(), off::ContextsCreated());
  EXPECT_FALSE(off::WindowExists());
}

// Renders a few frames of a fixed scene with the synthetic sound and returns the last.
Frame FixedRun(bool again) {
  HostOptions options;
  options.start_clock = 777;
  EXPECT_EQ(again ? StartAgain() : Start(options), 0);
  ResetEdictLists();
  g_level.kept = KeptEdicts{};
  g_persistent.fade_value = 0.0f;
  g_level.display_flags = kClearColour | kShowSoundOverlay;
  g_level.overlay_flags = kShowSpectrumBars | kShowWaveform;
  g_level.view_origin[0] = 3.0f;
  g_level.view_origin[1] = 22.0f;
  g_level.view_origin[2] = -115.0f;
  for (int n = 1; n <= 5; ++n) {
    FillSyntheticSound(Module(), static_cast<std::uint32_t>(n * FrameMs()));
    RenderFrame();
  }
  Frame last = off::LastFrame();
  Stop();
  return last;
}

TEST_F(OffscreenRunTest, ASecondRunInTheSameProcessDrawsTheSameFrames) {
  const Frame first = FixedRun(false);
  EXPECT_EQ(off::QuitCount(), 1);  // from WM_DESTROY; the host drains it
  off::ClearQuit();
  const Frame second = FixedRun(true);
  ASSERT_EQ(first.number, 5u);
  EXPECT_EQ(second.number, 10u);
  EXPECT_EQ(off::ContextsCreated(), 2);  // a fresh context for the second run
  EXPECT_EQ(off::ContextsDeleted(), 2);
  EXPECT_FALSE(off::ClassRegistered());
  EXPECT_TRUE(first.rgba == second.rgba);
  EXPECT_GT(WaveformPixels(second), 50);
}

}  // namespace
}  // namespace render
