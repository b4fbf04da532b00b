// Textures and the skin library: the alpha rules, the power-of-two ladder,
// the seven upload steps, the name counter and the library's lookups.
#include "assets/skin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "glrec.h"
#include "shell/fatal.h"
#include "shell/level.h"
#include "shell/persistent.h"

namespace {

// A record as LoadTGA leaves it.
Skin* MakeSkin(int width, int height, const std::vector<std::uint8_t>& rgba) {
  // The braces value-initialise the record, so the fields that this helper does not set are not
  // left indeterminate.
  Skin* skin = new Skin{};
  skin->width = width;
  skin->height = height;
  // The block is sized by the vector, not by the sides, so a caller must pass width * height * 4
  // bytes: 24 for a 3 x 2 image. It has to be a heap copy because the record gives up its pixels
  // during Texture_Resize.
  skin->pixels = new std::uint8_t[rgba.size()];
  std::memcpy(skin->pixels, rgba.data(), rgba.size());
  return skin;
}

// The library, the name counter, the GL recording and the report guard are globals that outlive a
// test. The fixture resets the library, counter and guard on both sides of each test, so slot
// numbers and texture names can be checked as exact values starting at 0.
class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &fake::Install();
    glrec::Reset();
    g_persistent.report_guard = 0;
    ResetSkinLibrary();
    ResetTextureNameCounter();
  }
  void TearDown() override {
    ResetSkinLibrary();
    ResetTextureNameCounter();
    g_persistent.report_guard = 0;
  }
  fake::State* fake_ = nullptr;
};

TEST_F(SkinTest, UploadSidesFollowTheLadder) {
  // Each pair is a side and the side expected for upload. A side goes up to the next power of two,
  // so 129 gives 256 while 128 stays. The result is held between 1 and 1024: 0 gives 1, and 1025
  // comes down to 1024.
  const int cases[][2] = {{0, 1},     {1, 1},     {2, 2},     {3, 4},     {5, 8},      {100, 128},
                          {128, 128}, {129, 256}, {256, 256}, {257, 512}, {1000, 1024}, {1024, 1024},
                          {1025, 1024}, {2048, 1024}, {65535, 1024}};
  for (const auto& c : cases) EXPECT_EQ(UploadSide(c[0]), c[1]) << c[0];
}

TEST_F(SkinTest, ResizeScalesEveryImageToItsLadderSides) {
  // Width and height climb the ladder separately, so 257 x 100 becomes 512 x 128 and the
  // proportions may change.
  const int cases[][4] = {{256, 256, 256, 256}, {257, 100, 512, 128}, {1000, 3, 1024, 4}, {2048, 2048, 1024, 1024},
                          {1, 1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c[0] << " x " << c[1]);
    glrec::Reset();
    // Every byte is 9, so scaling has only one value to blend and must give 9 whatever filter it
    // uses. Mode 0 leaves alpha alone as well.
    Skin* skin = MakeSkin(c[0], c[1], std::vector<std::uint8_t>(std::size_t(c[0]) * c[1] * 4, 9));
    int width = 0, height = 0;
    Texture_Resize(skin, 0, &width, &height);
    EXPECT_EQ(width, c[2]);
    EXPECT_EQ(height, c[3]);
    EXPECT_EQ(skin->pixels, nullptr);
    // This stops the test on a null image, because the checks below read through the pointer.
    ASSERT_NE(skin->upload, nullptr);
    EXPECT_EQ(skin->width, c[0]);   // the sides as read stay
    EXPECT_EQ(skin->height, c[1]);
    // The scaling runs even for power-of-two sides.
    const auto scale = glrec::CallsNamed("gluScaleImage");
    ASSERT_EQ(scale.size(), 1u);
    EXPECT_EQ(scale[0].args, (std::vector<double>{GL_RGBA, double(c[0]), double(c[1]), GL_UNSIGNED_BYTE,
                                                  double(c[2]), double(c[3]), GL_UNSIGNED_BYTE}));
    EXPECT_EQ(skin->upload[0], 9);
    // This is the red byte of the last scaled pixel, which shows that the image is filled to its
    // end. For 512 x 128 the index is (65536 - 1) * 4 = 262140.
    EXPECT_EQ(skin->upload[(std::size_t(c[2]) * c[3] - 1) * 4], 9);
    FreeSkin(skin);
  }
}

TEST_F(SkinTest, AlphaModes) {
  struct Case {
    int mode;
    std::uint8_t in[4];
    std::uint8_t alpha;
  };
  // Mode -1 makes alpha the mean of the three colours, rounded down: (30 + 60 + 91) / 3 gives 60.
  // Mode -2 gives 255 if any colour is nonzero and 0 for pure black. Both ignore the incoming
  // alpha. The other modes here are added to it modulo 256: 10 + 255 = 265 gives 9, and 255 + 1
  // gives 0.
  const Case cases[] = {
      {-1, {30, 60, 91, 7}, 60},  {-1, {255, 255, 255, 0}, 255}, {-1, {0, 0, 2, 200}, 0},
      {-2, {0, 0, 1, 0}, 255},    {-2, {0, 0, 0, 255}, 0},       {-2, {9, 0, 0, 0}, 255},
      {255, {1, 2, 3, 0}, 255},   {255, {1, 2, 3, 10}, 9},       {255, {1, 2, 3, 255}, 254},
      {0, {1, 2, 3, 77}, 77},     {1, {1, 2, 3, 255}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " alpha in " << int(c.in[3]));
    // A 1 x 1 image keeps its sides on the ladder, so a changed alpha can only come from the mode.
    Skin* skin = MakeSkin(1, 1, {c.in[0], c.in[1], c.in[2], c.in[3]});
    int width = 0, height = 0;
    Texture_Resize(skin, c.mode, &width, &height);
    EXPECT_EQ(skin->upload[0], c.in[0]);
    EXPECT_EQ(skin->upload[1], c.in[1]);
    EXPECT_EQ(skin->upload[2], c.in[2]);
    EXPECT_EQ(skin->upload[3], c.alpha);
    FreeSkin(skin);
  }
}

TEST_F(SkinTest, EmptyRecordUploadsOnePixelOfNothing) {
  // This record lives on the stack, so the test releases the upload image itself instead of
  // calling FreeSkin, which elsewhere receives heap records.
  Skin skin{};
  int width = 0, height = 0;
  Texture_Resize(&skin, -2, &width, &height);
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 1);
  ASSERT_NE(skin.upload, nullptr);
  // The one pixel is black, and mode -2 turns black into alpha 0, so all four bytes are zero.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(skin.upload[i], 0);
  delete[] skin.upload;
}

TEST_F(SkinTest, UploadTakesItsSevenStepsInOrder) {
  Skin* skin = MakeSkin(3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 50));
  glrec::Reset();
  EXPECT_EQ(Texture_Upload(skin, -1, GL_CLAMP), 0);
  EXPECT_EQ(skin->gl_name, 0);

  std::vector<std::string> names;
  // State queries are left out, so the order compared below covers only the calls that bind,
  // scale, set or upload.
  for (const auto& call : glrec::Calls())
    if (call.name != "glGetIntegerv") names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::string>{"glBindTexture", "gluScaleImage", "glTexParameteri", "glTexParameteri",
                                             "glTexImage2D", "glTexParameterf", "glTexParameterf", "glHint"}));
  // The at() call throws when a call was not recorded, so a missing step fails the test instead of
  // reading past the list.
  auto args = [&](const char* name, int nth) { return glrec::CallsNamed(name).at(nth).args; };
  EXPECT_EQ(args("glBindTexture", 0), (std::vector<double>{GL_TEXTURE_2D, 0}));
  EXPECT_EQ(args("glTexParameteri", 0), (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP}));
  EXPECT_EQ(args("glTexParameteri", 1), (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP}));
  // The 3 x 2 image arrives as 4 x 2. In the list, the first 4 is the internal format given as a
  // component count, and the next two numbers are the sides.
  EXPECT_EQ(args("glTexImage2D", 0),
            (std::vector<double>{GL_TEXTURE_2D, 0, 4, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE}));
  EXPECT_EQ(args("glTexParameterf", 0), (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}));
  EXPECT_EQ(args("glTexParameterf", 1), (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}));
  EXPECT_EQ(args("glHint", 0), (std::vector<double>{GL_PERSPECTIVE_CORRECTION_HINT, GL_DONT_CARE}));
  // Names come from the program's own counter, so GL is not asked for one.
  EXPECT_EQ(glrec::Count("glGenTextures"), 0);

  // What reached GL is the record's upload image, alpha made by the mode.
  const glrec::Texture* texture = glrec::TextureImage(0);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->pixels.size(), 4u * 2u * 4u);
  EXPECT_EQ(0, std::memcmp(texture->pixels.data(), skin->upload, texture->pixels.size()));
  EXPECT_EQ(texture->pixels[3], 50);
  FreeSkin(skin);
}

TEST_F(SkinTest, NamesCountFromZeroAndStartAgainAfterAReset) {
  std::vector<Skin*> skins;
  for (int i = 0; i < 3; ++i) skins.push_back(MakeSkin(1, 1, {1, 2, 3, 4}));
  EXPECT_EQ(Texture_Upload(skins[0], 0, GL_REPEAT), 0);
  EXPECT_EQ(Texture_Upload(skins[1], 0, GL_REPEAT), 1);
  // The counter holds the next name to give out, not the last one given.
  EXPECT_EQ(g_level.texture_name_counter, 2);
  // Each upload makes two glTexParameteri calls, so index 2 is the first wrap call of the second
  // upload.
  EXPECT_EQ(glrec::CallsNamed("glTexParameteri")[2].args[2], GL_REPEAT);
  ResetTextureNameCounter();
  // After the reset, name 0 is given out again although skins[0] still holds it.
  EXPECT_EQ(Texture_Upload(skins[2], 0, GL_REPEAT), 0);
  EXPECT_EQ(skins[2]->gl_name, 0);
  for (Skin* s : skins) FreeSkin(s);
}

TEST_F(SkinTest, LibraryFindsPathsIgnoringAsciiCaseOnly) {
  EXPECT_EQ(SpawnSkin("c:/Glimmerax/gfx/wood.tga", new Skin{}), 0);
  EXPECT_EQ(SpawnSkin("C:/Glimmerax/gfx/Speaker/box.tga", new Skin{}), 1);
  EXPECT_EQ(SpawnSkin("c:/Glimmerax/gfx/\xc3\xa9t\xc3\xa9.tga", new Skin{}), 2);
  EXPECT_EQ(g_skin_library.count, 3);
  EXPECT_EQ(FindSkin("c:/Glimmerax/gfx/wood.tga"), 0);
  EXPECT_EQ(FindSkin("C:/GLIMMERAX/GFX/WOOD.TGA"), 0);
  EXPECT_EQ(FindSkin("c:/glimmerax/gfx/speaker/BOX.tga"), 1);
  EXPECT_EQ(FindSkin("c:/Glimmerax/gfx/\xc3\x89t\xc3\x89.tga"), -1);  // not ASCII: no folding
  // The whole path must match: neither a shorter nor a longer one is accepted.
  EXPECT_EQ(FindSkin("c:/Glimmerax/gfx/wood.tg"), -1);
  EXPECT_EQ(FindSkin("c:/Glimmerax/gfx/wood.tgaa"), -1);
  EXPECT_EQ(FindSkin(nullptr), -1);
  // The name keeps the case it was given, since folding applies only to the comparison.
  EXPECT_EQ(g_skin_library[1].name, "C:/Glimmerax/gfx/Speaker/box.tga");
  // A duplicate path takes a slot of its own; the first one is found.
  EXPECT_EQ(SpawnSkin("C:/GLIMMERAX/GFX/WOOD.TGA", new Skin{}), 3);
  EXPECT_EQ(FindSkin("c:/Glimmerax/gfx/wood.tga"), 0);
  // Latin-1 capitals are not folded either.
  EXPECT_EQ(SpawnSkin("c:/Glimmerax/gfx/\xc9t\xc9.tga", new Skin{}), 4);
  EXPECT_EQ(FindSkin("c:/Glimmerax/gfx/\xe9t\xe9.tga"), -1);
  // The ASCII letters around the \xc9 bytes still fold, while those bytes match exactly.
  EXPECT_EQ(FindSkin("C:/GLIMMERAX/GFX/\xc9T\xc9.TGA"), 4);
}

TEST_F(SkinTest, LibraryOwnsACopyOfThePath) {
  std::string path = "c:/Glimmerax/gfx/smoke0.tga";
  Skin* skin = new Skin{};
  EXPECT_EQ(SpawnSkin(path.c_str(), skin), 0);
  // Changing the caller's string after the call would break the lookup below if the library had
  // kept only a pointer to its characters.
  path = "changed";
  EXPECT_EQ(FindSkin("c:/Glimmerax/gfx/smoke0.tga"), 0);
  EXPECT_EQ(g_skin_library[0].skin, skin);
}

TEST_F(SkinTest, FullLibraryReportsWith256) {
  for (int i = 0; i < kMaxSkins; ++i) ASSERT_EQ(SpawnSkin(("s" + std::to_string(i)).c_str(), new Skin{}), i);
  EXPECT_TRUE(fake_->boxes.empty());
  // A refused record is not stored, so it stays with the caller and may live on the stack.
  Skin extra{};
  EXPECT_EQ(SpawnSkin("one too many", &extra), -1);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "Maximum number of skins [256] reached. Engine resources are low. Shutting down.\n");
  // Under the fake platform SpawnSkin returns after its report, so the refusal must leave the
  // count and the lookups as they were.
  EXPECT_EQ(g_skin_library.count, kMaxSkins);
  EXPECT_EQ(FindSkin("one too many"), -1);
}

TEST_F(SkinTest, ResetEmptiesTheLibrary) {
  Skin* skin = MakeSkin(2, 2, std::vector<std::uint8_t>(16, 1));
  int width = 0, height = 0;
  // Resizing first gives the record an upload image, so the reset meets a record in its later
  // state and not just a bare one.
  Texture_Resize(skin, 0, &width, &height);
  SpawnSkin("c:/Glimmerax/gfx/wall.tga", skin);
  ResetSkinLibrary();
  EXPECT_EQ(g_skin_library.count, 0);
  EXPECT_EQ(FindSkin("c:/Glimmerax/gfx/wall.tga"), -1);
  EXPECT_EQ(SpawnSkin("c:/Glimmerax/gfx/floor7.tga", new Skin{}), 0);
}

}  // namespace
