// The display window, the projection, the default GL state and the window procedure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "glrec.h"
#include "saved_globals.h"
#include "shell/display.h"
#include "shell/persistent.h"
#include "shell/plugin.h"
#include "shell/settings.h"
#include "world_art.h"

namespace {

// Runs the display code against a fake platform and a recording GL, so that requests to the window
// system and to GL can be compared as plain data. Each test starts from world_art::FreshPlugin and
// takes module 0. Most then call Init, read what fake::State or glrec has recorded, and end with
// Quit; the test of the default state calls ApplyDefaultGLState directly. What the fake should
// refuse or report has to be set before Init, as Init makes the requests.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    module_ = GetModule(0);
  }
  support::SavedGlobals saved_;
  fake::State* fake_ = nullptr;
  VisModule* module_ = nullptr;
};

TEST_F(DisplayTest, ProjectionIsTheRunsFrustum) {
  ASSERT_EQ(Init(module_), 0);
  const auto frustum = glrec::CallsNamed("glFrustum");
  ASSERT_EQ(frustum.size(), 1u);
  const std::vector<double>& a = frustum[0].args;
  // The sides fall just short of 5.2 and 4, and the near plane lies at 4. A quad of 5.2 by 4 drawn
  // at z = -4 therefore reaches slightly past the window's edges, which the next test relies on.
  EXPECT_NEAR(a[0], -5.199995697348002, 1e-12);
  EXPECT_NEAR(a[1], 5.199995697348002, 1e-12);
  EXPECT_NEAR(a[2], -3.9999968369867034, 1e-12);
  EXPECT_NEAR(a[3], 3.9999968369867034, 1e-12);
  EXPECT_EQ(a[4], 4.0);
  EXPECT_EQ(a[5], 4096.0);
  Quit(module_);
}

TEST_F(DisplayTest, ScreenQuadCornersLandOnTheWindowEdges) {
  ASSERT_EQ(Init(module_), 0);
  // Corners of the darkening quad at z = -4, through the projection.
  const double corners[][2] = {{-5.2, -4}, {5.2, -4}, {-5.2, 4}, {5.2, 4}};
  for (const auto& c : corners) {
    // Dividing by the fourth component gives window coordinates in which 1 is the edge. For x this
    // is 5.2 / 5.1999957, about 1.0000008: within the tolerance and still not below 1.
    const auto clip = glrec::Transform(glrec::Projection(), c[0], c[1], -4.0);
    EXPECT_NEAR(std::fabs(clip[0] / clip[3]), 1.0, 1e-5);
    EXPECT_NEAR(std::fabs(clip[1] / clip[3]), 1.0, 1e-5);
    EXPECT_GE(std::fabs(clip[0] / clip[3]), 1.0);  // covers the window, never short of it
    EXPECT_GE(std::fabs(clip[1] / clip[3]), 1.0);
  }
  Quit(module_);
}

TEST_F(DisplayTest, InitAsksForTheScreenTheWindowAndThePixelFormat) {
  // A kept position does not place the window.
  const std::string settings = SettingsPath(module_);
  // Both values differ from the 0, 0 expected of the window further down, so using them by mistake
  // would show.
  fake_->profile[settings]["Glimmerax/Screen_x"] = "200";
  fake_->profile[settings]["Glimmerax/Screen_y"] = "300";
  int instance = 0;
  // The address of a local serves as a handle that nothing else can equal, which proves that the
  // window got the module's own instance.
  module_->library_instance = &instance;
  ASSERT_EQ(Init(module_), 0);

  EXPECT_EQ(fake_->display_modes, (std::vector<fake::DisplayMode>{{640, 480, 16}}));

  ASSERT_EQ(fake_->windows_created.size(), 1u);
  const fake::WindowRequest& w = fake_->windows_created[0];
  EXPECT_EQ(w.class_name, "RiroruZiv");
  EXPECT_EQ(w.title, "Quorvane - Glimmerax");
  EXPECT_EQ(w.x, 0);
  EXPECT_EQ(w.y, 0);
  EXPECT_EQ(w.width, 640);
  EXPECT_EQ(w.height, 480);
  EXPECT_EQ(w.instance, &instance);

  ASSERT_EQ(fake_->pixel_formats.size(), 1u);
  const plat::PixelFormatRequest& pf = fake_->pixel_formats[0];
  EXPECT_EQ(pf.color_bits, 16);
  EXPECT_EQ(pf.red_bits, 8);
  EXPECT_EQ(pf.green_bits, 8);
  EXPECT_EQ(pf.blue_bits, 8);
  EXPECT_EQ(pf.depth_bits, 16);
  EXPECT_TRUE(pf.double_buffer);
  Quit(module_);
  // `instance` ends with this test, so the module must not go on pointing at it.
  module_->library_instance = nullptr;
}

// Where 640 x 480 x 16 is refused, 32 bits and then the desktop's own depth
// are asked for, each depth once; the pixel format matches the mode set. The
// report comes only when no depth is accepted, and then the format asked for
// is the classic 16 bits.
struct ModeCase {
  const char* name;
  std::vector<int> refused_bits;
  // 0 stands for a depth the platform cannot tell; no third request is then expected.
  int desktop_bits;
  // In the order of asking, ending with the first depth accepted. With 16 refused and 32 accepted,
  // a desktop at 24 is never asked for.
  std::vector<int> asked_bits;
  int set_bits;  // 0: none set, reported
};

TEST_F(DisplayTest, RefusedDepthsFallBackToTrueColourThenTheDesktopsDepth) {
  const ModeCase cases[] = {
      {"16 accepted", {}, 32, {16}, 16},
      {"16 refused, 32 accepted", {16}, 24, {16, 32}, 32},
      {"16 and 32 refused, desktop at 24", {16, 32}, 24, {16, 32, 24}, 24},
      {"desktop at 32 is not asked twice", {16, 32}, 32, {16, 32}, 0},
      {"desktop at 16 is not asked twice", {16, 32}, 16, {16, 32}, 0},
      {"desktop depth unknown", {16, 32}, 0, {16, 32}, 0},
      {"every depth refused", {16, 32, 24}, 24, {16, 32, 24}, 0},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs its own fresh state: requests, boxes and refusals left from the case before
    // would spoil the exact counts below.
    fake_ = &world_art::FreshPlugin();
    for (int bits : c.refused_bits) fake_->refused_modes.push_back({640, 480, bits});
    fake_->desktop_bits = c.desktop_bits;
    // Init returns 0 even where no mode could be set; that failure is seen in the box and the
    // missing fullscreen, not in the result.
    ASSERT_EQ(Init(module_), 0);

    std::vector<fake::DisplayMode> asked;
    for (int bits : c.asked_bits) asked.push_back({640, 480, bits});
    // The whole list is compared, so a depth asked twice or in another order fails as well.
    EXPECT_EQ(fake_->display_modes, asked);
    EXPECT_EQ(fake_->fullscreen, c.set_bits != 0);
    ASSERT_EQ(fake_->pixel_formats.size(), 1u);
    const plat::PixelFormatRequest& pf = fake_->pixel_formats[0];
    EXPECT_EQ(pf.color_bits, c.set_bits ? c.set_bits : 16);
    EXPECT_EQ(pf.red_bits, 8);
    EXPECT_EQ(pf.green_bits, 8);
    EXPECT_EQ(pf.blue_bits, 8);
    EXPECT_EQ(pf.depth_bits, 16);
    if (c.set_bits) {
      EXPECT_TRUE(fake_->boxes.empty());
      EXPECT_EQ(fake_->quits, 0);
    } else {
      ASSERT_EQ(fake_->boxes.size(), 1u);
      EXPECT_EQ(fake_->boxes[0].text, "SYS: Unable to allocate fullscreen device context. Quitting...\n");
      EXPECT_EQ(fake_->boxes[0].caption, "Plug-In: ERROR");
    }
    Quit(module_);
    EXPECT_FALSE(fake_->fullscreen) << "Quit restores the mode";
  }
}

TEST_F(DisplayTest, DefaultStateInOrder) {
  ApplyDefaultGLState();
  const std::vector<glrec::Call> expected = {
      {"glFlush", {}},
      {"glMatrixMode", {GL_MODELVIEW}},
      {"glLoadIdentity", {}},
      {"glClearColor", {0, 0, 0, 0}},
      {"glEnable", {GL_DEPTH_TEST}},
      {"glCullFace", {GL_BACK}},
      {"glEnable", {GL_CULL_FACE}},
      {"glEnable", {GL_TEXTURE_2D}},
      {"glTexEnvf", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE}},
      {"glPolygonMode", {GL_FRONT, GL_FILL}},
      {"glShadeModel", {GL_SMOOTH}},
      {"glEnable", {GL_POLYGON_SMOOTH}},
      {"glEnable", {GL_BLEND}},
      {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
      {"glDisable", {GL_ALPHA_TEST}},
      {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}}};
  const std::vector<glrec::Call>& calls = glrec::Calls();
  // Stops the test on a different number of calls, so the loop below cannot index past the end of
  // either list.
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(calls[i].name, expected[i].name) << "call " << i;
    EXPECT_EQ(calls[i].args, expected[i].args) << "call " << i << " " << expected[i].name;
  }
  // The log above shows what was called; these lines check the state that the recorder holds after
  // the whole sequence.
  EXPECT_TRUE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glrec::Enabled(GL_CULL_FACE));
  EXPECT_TRUE(glrec::Enabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glrec::Enabled(GL_POLYGON_SMOOTH));
  EXPECT_TRUE(glrec::Enabled(GL_BLEND));
  EXPECT_FALSE(glrec::Enabled(GL_ALPHA_TEST));
  EXPECT_EQ(glrec::BlendFunc(), std::make_pair(GLenum(GL_SRC_ALPHA), GLenum(GL_ONE_MINUS_SRC_ALPHA)));
  EXPECT_EQ(glrec::MatrixModeNow(), GLenum(GL_MODELVIEW));
}

TEST_F(DisplayTest, WindowProcedureByMessage) {
  ASSERT_EQ(Init(module_), 0);
  // Init's ShowWindow moved the window to (0, 0): that is the saved position.
  EXPECT_EQ(g_persistent.saved_x, 0);
  EXPECT_EQ(g_persistent.saved_y, 0);
  // Only the fake's window position is changed, and the message is sent without coordinates, so
  // the handler has to ask the platform where the window is.
  fake_->window_left = 12;
  fake_->window_top = 34;
  EXPECT_TRUE(fake::SendMessage(plat::kWmMove));
  EXPECT_EQ(g_persistent.saved_x, 12);
  EXPECT_EQ(g_persistent.saved_y, 34);
  EXPECT_TRUE(fake::SendMessage(plat::kWmCreate));
  EXPECT_TRUE(fake::SendMessage(plat::kWmEraseBkgnd));
  EXPECT_FALSE(fake::SendMessage(0x000F));  // WM_PAINT: the system's default
  // Compared as a difference, so quits counted earlier in the test do not matter: one destroy
  // message adds exactly one.
  const int quits = fake_->quits;
  EXPECT_TRUE(fake::SendMessage(plat::kWmDestroy));
  EXPECT_EQ(fake_->quits, quits + 1);
  Quit(module_);
}

}  // namespace
