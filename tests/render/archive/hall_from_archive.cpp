// The plug-in linked from a STATIC archive of its code, as a host may link
// it: the linker then takes only the units something calls, so the frame's
// work must reach the shell through what the host calls (the export), not
// through a unit that is merely linked in. It draws the hall of world setup
// from the free camera, as the render layer's golden image shows it.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/compose.h"
#include "golden.h"
#include "host.h"
#include "platform/offscreen/offscreen.h"
#include "shell/level.h"
#include "shell/persistent.h"

namespace render {
namespace {

TEST(StaticArchiveTest, TheHallIsDrawnFromTheFreeCamera) {
  ASSERT_EQ(Start(), 0);
  if (!std::filesystem::exists(RootFolder() + "/gfx/floor7.tga")) {
    Stop();
    GTEST_SKIP() << "no gfx pack under " << RootFolder();
  }
  ASSERT_TRUE(plat::offscreen::Boxes().empty()) << plat::offscreen::Boxes()[0].text;
  g_level.next_stanza_time = 0;  // the director stopped, as in the hall's scenes
  g_level.camera_edict = nullptr;
  g_persistent.fade_value = 0.0f;
  while (FramesRendered() < 20) {
    FillSyntheticSound(Module(), static_cast<std::uint32_t>((FramesRendered() + 1) * FrameMs()));
    RenderFrame();
  }
  ExpectSameAsGolden(plat::offscreen::LastFrame(), "hall_free_camera.png");  // never rewritten from here
  Stop();
}

}  // namespace
}  // namespace render
