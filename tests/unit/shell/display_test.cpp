// The display window, the projection, the default GL state and the window procedure.
#include <gtest/gtest.h>

#include <cmath>

#include "fake_platform.h"
#include "glrec.h"
#include "shell/display.h"
#include "shell/plugin.h"
#include "shell/settings.h"
#include "world_art.h"

namespace {

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    module_ = GetModule(0);
  }
  fake::State* fake_ = nullptr;
  VisModule* module_ = nullptr;
};

TEST_F(DisplayTest, ProjectionIsTheRunsFrustum) {
  ASSERT_EQ(Init(module_), 0);
  const auto frustum = glrec::CallsNamed("glFrustum");
  ASSERT_EQ(frustum.size(), 1u);
  const std::vector<double>& a = frustum[0].args;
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
    const auto clip = glrec::Transform(glrec::Projection(), c[0], c[1], -4.0);
    EXPECT_NEAR(std::fabs(clip[0] / clip[3]), 1.0, 1e-5);
    EXPECT_NEAR(std::fabs(clip[1] / clip[3]), 1.0, 1e-5);
    EXPECT_GE(std::fabs(clip[0] / clip[3]), 1.0);  // covers the window, never short of it
    EXPECT_GE(std::fabs(clip[1] / clip[3]), 1.0);
  }
  Quit(module_);
}

TEST_F(DisplayTest, DefaultStateInOrder) {
  ApplyDefaultGLState();
  const std::vector<std::string> expected = {
      "glFlush",   "glMatrixMode", "glLoadIdentity", "glClearColor", "glEnable",     "glCullFace",
      "glEnable",  "glEnable",     "glTexEnvf",      "glPolygonMode", "glShadeModel", "glEnable",
      "glEnable",  "glBlendFunc",  "glDisable",      "glClear"};
  EXPECT_EQ(glrec::CallNames(), expected);
  EXPECT_TRUE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glrec::Enabled(GL_CULL_FACE));
  EXPECT_TRUE(glrec::Enabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glrec::Enabled(GL_POLYGON_SMOOTH));
  EXPECT_TRUE(glrec::Enabled(GL_BLEND));
  EXPECT_FALSE(glrec::Enabled(GL_ALPHA_TEST));
  EXPECT_EQ(glrec::BlendFunc(), std::make_pair(GLenum(GL_SRC_ALPHA), GLenum(GL_ONE_MINUS_SRC_ALPHA)));
  EXPECT_EQ(glrec::MatrixModeNow(), GLenum(GL_MODELVIEW));
  EXPECT_EQ(glrec::CallsNamed("glClear")[0].args[0], double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

TEST_F(DisplayTest, WindowProcedureByMessage) {
  ASSERT_EQ(Init(module_), 0);
  // Init's ShowWindow moved the window to (0, 0): that is the saved position.
  EXPECT_EQ(g_saved_x, 0);
  EXPECT_EQ(g_saved_y, 0);
  fake_->window_left = 12;
  fake_->window_top = 34;
  EXPECT_TRUE(fake::SendMessage(plat::kWmMove));
  EXPECT_EQ(g_saved_x, 12);
  EXPECT_EQ(g_saved_y, 34);
  EXPECT_TRUE(fake::SendMessage(plat::kWmCreate));
  EXPECT_TRUE(fake::SendMessage(plat::kWmEraseBkgnd));
  EXPECT_FALSE(fake::SendMessage(0x000F));  // WM_PAINT: the system's default
  const int quits = fake_->quits;
  EXPECT_TRUE(fake::SendMessage(plat::kWmDestroy));
  EXPECT_EQ(fake_->quits, quits + 1);
  Quit(module_);
}

}  // namespace
