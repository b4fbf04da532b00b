// Textures and MD2 drawing on real Mesa: every Targa type and alpha mode as a
// textured quad, Texture_Resize through the real gluScaleImage, and an MD2
// figure blended between two key frames.
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "asset_files.h"
#include "assets/md2.h"
#include "entities/md2_draw.h"
#include "assets/skin.h"
#include "assets/tga.h"
#include "entities/edict.h"
#include "platform/gl.h"
#include "platform/offscreen/offscreen.h"
#include "shell/fatal.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"

namespace {

using assetfiles::Bytes;
using assetfiles::Image;

using Rgba = std::array<int, 4>;

// A small OSMesa context of the test's own, current while it lives.
class OwnContext {
 public:
  OwnContext(int width, int height) : width_(width), height_(height), buffer_(std::size_t(width) * height * 4) {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    ok_ = context_ && OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, width, height);
  }
  ~OwnContext() {
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    if (context_) OSMesaDestroyContext(context_);
  }
  OwnContext(const OwnContext&) = delete;
  OwnContext& operator=(const OwnContext&) = delete;

  bool ok() const { return ok_; }
  // x right, y down from the top-left.
  Rgba At(int x, int y) {
    glFinish();
    const std::uint8_t* p = &buffer_[(std::size_t(height_ - 1 - y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

 private:
  int width_, height_;
  std::vector<std::uint8_t> buffer_;
  OSMesaContext context_ = nullptr;
  bool ok_ = false;
};

void ExpectColour(const Rgba& got, const std::array<double, 3>& want, const std::string& what, int tolerance = 3) {
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i << " got " << got[0] << " " << got[1] << " "
                                            << got[2];
}

class AssetsRender : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::offscreen::Install({false, false});
    g_persistent.report_guard = 0;
    ResetSkinLibrary();
    ResetTextureNameCounter();
    ResetCMD2Library();
    g_level.animation_phase = 0.0f;
  }
  void TearDown() override {
    ResetSkinLibrary();
    ResetTextureNameCounter();
    ResetCMD2Library();
    g_level.animation_phase = 0.0f;
    g_persistent.report_guard = 0;
  }
  // Orthographic unit square, blending by source alpha, texture modulated by white.
  static void FlatScene(float grey) {
    glViewport(0, 0, kSide, kSide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(grey, grey, grey, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
  }
  // The whole viewport, the picture's top row (t = 0) at the top.
  static void TexturedQuad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(0, 0);
    glTexCoord2f(1, 1);
    glVertex2f(1, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glTexCoord2f(0, 0);
    glVertex2f(0, 1);
    glEnd();
  }

  static constexpr int kSide = 64;
  assetfiles::TempRoot root_;
};

// Quadrants: top left red, top right dark green at half alpha, bottom left
// blue at alpha 0, bottom right black. 40 x 24 is uploaded at 64 x 32.
Image Quadrants() {
  Image image;
  image.width = 40;
  image.height = 24;
  image.rgba.resize(40 * 24 * 4);
  const std::uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 60, 0, 128}, {0, 0, 255, 0}, {0, 0, 0, 255}};
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) std::memcpy(image.At(y, x), colours[(y >= 12) * 2 + (x >= 20)], 4);
  return image;
}

TEST_F(AssetsRender, EveryTargaTypeAndAlphaModeDrawsItsQuadrants) {
  const Image picture = Quadrants();
  const int rgb[4][3] = {{255, 0, 0}, {0, 60, 0}, {0, 0, 255}, {0, 0, 0}};
  const int stored_alpha[4] = {255, 128, 0, 255};
  const double grey = 128.0;
  for (int depth : {24, 32}) {
    for (bool rle : {false, true}) {
      const std::string name = std::string(rle ? "rle" : "raw") + std::to_string(depth) + ".tga";
      const std::string path = root_.Write(name, assetfiles::EncodeTGA(picture, depth, rle));
      for (int mode : {0, int(kAlphaFromBrightness), int(kAlphaCutBlack), 255}) {
        SCOPED_TRACE(testing::Message() << name << ", alpha mode " << mode);
        OwnContext gl(kSide, kSide);
        ASSERT_TRUE(gl.ok());
        Skin skin{};
        ASSERT_EQ(LoadTGA(path.c_str(), &skin.pixels, &skin.width, &skin.height), 1);
        const int texture = Texture_Upload(&skin, mode, GL_CLAMP);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, texture);
        FlatScene(static_cast<float>(grey / 255.0));
        TexturedQuad();
        for (int q = 0; q < 4; ++q) {
          const int read_alpha = depth == 32 ? stored_alpha[q] : 255;
          int alpha = 0;
          if (mode == kAlphaFromBrightness)
            alpha = (rgb[q][0] + rgb[q][1] + rgb[q][2]) / 3;
          else if (mode == kAlphaCutBlack)
            alpha = (rgb[q][0] || rgb[q][1] || rgb[q][2]) ? 255 : 0;
          else
            alpha = (read_alpha + mode) % 256;
          const double a = alpha / 255.0;
          std::array<double, 3> want;
          for (int i = 0; i < 3; ++i) want[i] = rgb[q][i] * a + grey * (1 - a);
          const int x = (q % 2) ? kSide * 3 / 4 : kSide / 4;
          const int y = (q / 2) ? kSide * 3 / 4 : kSide / 4;
          ExpectColour(gl.At(x, y), want, "quadrant " + std::to_string(q));
        }
        delete[] skin.upload;
      }
    }
  }
}

TEST_F(AssetsRender, ResizeScalesThroughTheRealGluScaleImage) {
  OwnContext gl(kSide, kSide);
  ASSERT_TRUE(gl.ok());
  // A uniform 3 x 3 stays uniform at 4 x 4.
  {
    Skin skin{};
    skin.width = skin.height = 3;
    skin.pixels = new std::uint8_t[3 * 3 * 4];
    for (int i = 0; i < 9; ++i) std::memcpy(skin.pixels + i * 4, "\x50\xa0\x20\xff", 4);
    int w = 0, h = 0;
    Texture_Resize(&skin, 0, &w, &h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 4);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(skin.upload[i * 4 + 0], 0x50) << i;
      EXPECT_EQ(skin.upload[i * 4 + 1], 0xa0) << i;
      EXPECT_EQ(skin.upload[i * 4 + 2], 0x20) << i;
      EXPECT_EQ(skin.upload[i * 4 + 3], 0xff) << i;
    }
    delete[] skin.upload;
  }
  // 2048 x 2048 comes down to 1024 x 1024 with its quadrants in place, and a
  // left-right split of 6 x 2 spreads to 8 x 2 with its edge blended.
  {
    Skin skin{};
    skin.width = skin.height = 2048;
    skin.pixels = new std::uint8_t[std::size_t(2048) * 2048 * 4];
    for (int y = 0; y < 2048; ++y)
      for (int x = 0; x < 2048; ++x) {
        std::uint8_t* p = skin.pixels + (std::size_t(y) * 2048 + x) * 4;
        p[0] = x < 1024 ? 200 : 10;
        p[1] = y < 1024 ? 30 : 220;
        p[2] = 7;
        p[3] = 255;
      }
    int w = 0, h = 0;
    Texture_Resize(&skin, 0, &w, &h);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 1024);
    auto at = [&](int x, int y) { return skin.upload + (std::size_t(y) * 1024 + x) * 4; };
    EXPECT_EQ(at(256, 256)[0], 200);
    EXPECT_EQ(at(256, 256)[1], 30);
    EXPECT_EQ(at(768, 768)[0], 10);
    EXPECT_EQ(at(768, 768)[1], 220);
    EXPECT_EQ(at(1023, 0)[2], 7);
    delete[] skin.upload;
  }
  {
    Skin skin{};
    skin.width = 6;
    skin.height = 2;
    skin.pixels = new std::uint8_t[6 * 2 * 4];
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) std::memcpy(skin.pixels + (y * 6 + x) * 4, x < 3 ? "\xff\0\0\xff" : "\0\0\xff\xff", 4);
    int w = 0, h = 0;
    Texture_Resize(&skin, 0, &w, &h);
    ASSERT_EQ(w, 8);
    auto red = [&](int x) { return int(skin.upload[x * 4 + 0]); };
    auto blue = [&](int x) { return int(skin.upload[x * 4 + 2]); };
    EXPECT_EQ(red(1), 255);
    EXPECT_EQ(blue(1), 0);
    EXPECT_EQ(red(6), 0);
    EXPECT_EQ(blue(6), 255);
    // The columns beside the split mix the two sides...
    EXPECT_GT(red(3), blue(3));
    EXPECT_GT(blue(3), 0);
    EXPECT_GT(blue(4), red(4));
    EXPECT_GT(red(4), 0);
    // ...and so do the outer columns: GLU's box filter wraps round the edges.
    EXPECT_GT(blue(0), 0);
    EXPECT_GT(red(7), 0);
    EXPECT_EQ(skin.upload[8 * 4 + 1 * 4], 255);  // the second row alike
    delete[] skin.upload;
  }
}

// After the fatal report has released the context, uploads still run: the
// scaling is left out instead of reading the pixel store of no context.
TEST_F(AssetsRender, ResizeWithoutAContextLeavesTheUploadEmpty) {
  OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  Skin skin{};
  skin.width = 5;
  skin.height = 3;
  skin.pixels = new std::uint8_t[5 * 3 * 4];
  std::memset(skin.pixels, 0x77, 5 * 3 * 4);
  EXPECT_EQ(Texture_Upload(&skin, 0, GL_REPEAT), 0);
  EXPECT_EQ(skin.pixels, nullptr);
  ASSERT_NE(skin.upload, nullptr);
  for (int i = 0; i < 8 * 4 * 4; ++i) ASSERT_EQ(skin.upload[i], 0) << i;
  delete[] skin.upload;
}

// A green square that sits at x = -6 in key frame 0 and at x = +6 in key
// frame 1, seen straight on.
TEST_F(AssetsRender, MD2BlendsBetweenTwoKeyFrames) {
  OwnContext gl(kSide, kSide);
  ASSERT_TRUE(gl.ok());
  assetfiles::MD2Data m;
  m.vertex_count = 4;
  m.texcoords = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  m.triangles = {{0, 1, 2, 0, 1, 2}, {0, 2, 3, 0, 2, 3}};
  for (int f = 0; f < 2; ++f) {
    assetfiles::MD2FrameData frame;
    frame.translate[1] = -128.0f;  // file y becomes x
    frame.translate[2] = -128.0f;  // file z becomes y
    const int centre = f == 0 ? 122 : 134;
    frame.verts = {{0, std::uint8_t(centre - 2), 126, 0},
                   {0, std::uint8_t(centre + 2), 126, 0},
                   {0, std::uint8_t(centre + 2), 130, 0},
                   {0, std::uint8_t(centre - 2), 130, 0}};
    m.frames.push_back(frame);
  }
  CMD2* model = new CMD2;
  ASSERT_EQ(SpawnCMD2("c:/Glimmerax/gfx/square.md2", model), 0);
  ASSERT_EQ(model->LoadMD2(root_.Write("square.md2", assetfiles::EncodeMD2(m)).c_str()), 1);

  Image green;
  green.width = green.height = 2;
  green.rgba = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  const std::string skin_path = root_.Write("green.tga", assetfiles::EncodeTGA(green, 24, false));
  Skin* skin = new Skin{};
  SpawnSkin(skin_path.c_str(), skin);
  ASSERT_EQ(LoadTGA(skin_path.c_str(), &skin->pixels, &skin->width, &skin->height), 1);
  Edict edict{};
  edict.texture = static_cast<std::uint32_t>(Texture_Upload(skin, 255, GL_CLAMP));
  AttachSkin(model, skin);
  edict.model = model;
  edict.frame = 0;
  edict.next_frame = 1;
  edict.end_frame = 1;
  edict.loop_frame = -1;

  auto draw = [&](float phase) {
    glViewport(0, 0, kSide, kSide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-16, 16, -16, 16, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, edict.texture);
    glColor4f(1, 1, 1, 1);
    g_level.animation_phase = phase;
    DrawCMD2(&edict);
  };
  // Screen x of model x: 2 pixels per unit, 0 at the middle.
  auto column = [](double x) { return static_cast<int>(kSide / 2 + x * 2); };
  const std::array<double, 3> square = {0, 255, 0};
  const std::array<double, 3> background = {0, 0, 128};

  draw(0.0f);
  ExpectColour(gl.At(column(-6), kSide / 2), square, "frame 0 at -6");
  ExpectColour(gl.At(column(0), kSide / 2), background, "frame 0 not at 0");

  draw(0.5f);
  ExpectColour(gl.At(column(0), kSide / 2), square, "halfway at 0");
  ExpectColour(gl.At(column(-6), kSide / 2), background, "halfway not at -6");
  ExpectColour(gl.At(column(6), kSide / 2), background, "halfway not at +6");
  ExpectColour(gl.At(column(0), kSide / 2 - 8), background, "halfway only 4 high");

  draw(1.0f);  // advances onto frame 1 and draws it
  EXPECT_EQ(edict.frame, 1);
  ExpectColour(gl.At(column(6), kSide / 2), square, "frame 1 at +6");
  ExpectColour(gl.At(column(0), kSide / 2), background, "frame 1 not at 0");
}

}  // namespace
