// A texture read and uploaded into its record; a kind's texture: kept by the
// cache, shared by the skin library, else made anew with the kind's alpha,
// wrap, message and what it uploads first.
#include "assets/kind_texture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "asset_files.h"
#include "assets/md2.h"
#include "fake_platform.h"
#include "glrec.h"
#include "shell/fatal.h"
#include "shell/level.h"
#include "shell/persistent.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Runs TextureForKind on a small grey Targa file in a temporary root and reads the outcome from
// everything the call touches: the returned name, the cache, the skin slot, the skin library, the
// recorded GL calls and the message boxes. The library, the name counter and the report guard are
// globals, so the fixture resets them around each test. The expected names 0 and 1 hold only
// because the counter starts again from 0.
std::vector<std::uint8_t> SolidTGA(int side, std::uint8_t grey) {
  assetfiles::Image image;
  image.width = side;
  image.height = side;
  for (int i = 0; i < side * side; ++i) image.rgba.insert(image.rgba.end(), {grey, grey, grey, 200});
  return assetfiles::EncodeTGA(image, 32, false);
}

int first_upload_seen = -1;  // the texture name counter when the kind's hook ran
void UploadFirst() {
  first_upload_seen = g_level.texture_name_counter;
  Skin other{};
  Texture_Upload(&other, 0, GL_CLAMP);
  delete[] other.upload;
}

class KindTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &fake::Install();
    glrec::Reset();
    g_persistent.report_guard = 0;
    ResetSkinLibrary();
    ResetTextureNameCounter();
    first_upload_seen = -1;
    path_ = root_.Write("piece.tga", SolidTGA(4, 50));
  }
  void TearDown() override {
    ResetSkinLibrary();
    ResetTextureNameCounter();
    g_persistent.report_guard = 0;
  }
  KindTexture Kind(int alpha_mode, GLint wrap, void (*before_new)() = nullptr) const {
    return {path_.c_str(), alpha_mode, wrap, "Piece '%s' is missing.\n", before_new};
  }

  assetfiles::TempRoot root_;
  std::string path_;
  fake::State* fake_ = nullptr;
};

// A record of the room or the speakers is read again at every world setup:
// what the earlier read left goes first, so a missing image leaves no size.
TEST_F(KindTextureTest, ALoadEmptiesTheRecordReadsReportsAndUploads) {
  const std::string bigger = root_.Write("bigger.tga", SolidTGA(8, 90));
  struct Case {
    std::string path;
    int side;           // as read; 0 when missing
    std::uint8_t grey;  // of the uploaded pixels, when read
    bool reported;
  };
  const Case cases[] = {{path_, 4, 50, false}, {bigger, 8, 90, false}, {"c:/Glimmerax/gfx/none.tga", 0, 0, true}};
  Skin record{};
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.path);
    g_persistent.report_guard = 0;
    fake_->boxes.clear();
    EXPECT_EQ(Texture_Load(record, c.path.c_str(), "Piece '%s' is missing.\n", 0, GL_REPEAT), i);
    EXPECT_EQ(record.gl_name, i);
    EXPECT_EQ(record.width, c.side);
    EXPECT_EQ(record.height, c.side);
    EXPECT_EQ(record.pixels, nullptr);
    const glrec::Texture* image = glrec::TextureImage(i);
    ASSERT_NE(image, nullptr);
    if (c.side > 0) {
      EXPECT_EQ(image->pixels[0], c.grey);
    }
    ASSERT_EQ(fake_->boxes.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(std::string(g_persistent.report_text), "Piece '" + c.path + "' is missing.\n");
    }
  }
  delete[] record.upload;
}

TEST_F(KindTextureTest, ANewTextureTakesTheKindsAlphaAndWrapAndIsKeptAndShared) {
  struct Case {
    int alpha_mode;
    GLint wrap;
    std::uint8_t alpha;  // of the uploaded pixels
  };
  // The file stores alpha 200: mode 255 brings it to 199, mode 0 keeps it, and kAlphaCutBlack
  // gives 255 because grey 50 is not black.
  for (const Case c : {Case{255, GL_CLAMP, 199}, Case{0, GL_REPEAT, 200}, Case{kAlphaCutBlack, GL_CLAMP, 255}}) {
    SCOPED_TRACE(testing::Message() << "alpha mode " << c.alpha_mode);
    ResetSkinLibrary();
    ResetTextureNameCounter();
    glrec::Reset();
    TextureCache cache;
    // A start value that differs from the expected 0, so the check below proves that the slot was
    // written.
    std::int32_t skin = 77;
    const std::uint32_t name = TextureForKind(Kind(c.alpha_mode, c.wrap), cache, skin);
    EXPECT_EQ(name, 0u);
    EXPECT_EQ(skin, 0);
    EXPECT_EQ(CachedTexture(cache), 0);
    EXPECT_EQ(FindSkin(path_.c_str()), 0);
    const glrec::Texture* image = glrec::TextureImage(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[3], c.alpha);
    int wraps = 0;
    for (const auto& [parameter, value] : image->parameters)
      if (parameter == GL_TEXTURE_WRAP_S || parameter == GL_TEXTURE_WRAP_T) {
        EXPECT_EQ(value, c.wrap);
        ++wraps;
      }
    // Without this count the loop would pass even if neither wrap parameter had been set.
    EXPECT_EQ(wraps, 2);
    EXPECT_TRUE(fake_->boxes.empty());
  }
}

TEST_F(KindTextureTest, TheCacheAndThenTheLibraryAnswerWithoutAnUpload) {
  TextureCache cache;
  std::int32_t skin = -1;
  ASSERT_EQ(TextureForKind(Kind(255, GL_CLAMP), cache, skin), 0u);
  const int uploads = glrec::Count("glTexImage2D");

  // The cache of this generation: the name, and the slot left as it was.
  std::int32_t untouched = 5;
  EXPECT_EQ(TextureForKind(Kind(255, GL_CLAMP), cache, untouched), 0u);
  EXPECT_EQ(untouched, 5);

  // Another kind's empty cache finds the library's record of the same path.
  TextureCache other;
  std::int32_t found = -1;
  EXPECT_EQ(TextureForKind(Kind(0, GL_REPEAT), other, found), 0u);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(glrec::Count("glTexImage2D"), uploads);
  // A library hit does not fill the asking kind's cache. Its alpha mode and wrap have no effect
  // either, as nothing is uploaded.
  EXPECT_EQ(CachedTexture(other), kNoTexture);
}

TEST_F(KindTextureTest, WhatTheKindUploadsFirstComesBeforeItsOwnRecord) {
  TextureCache cache;
  std::int32_t skin = -1;
  const std::uint32_t name = TextureForKind(Kind(255, GL_CLAMP, UploadFirst), cache, skin);
  // The hook saw the counter at 0 and took that name, which leaves 1 for the kind.
  EXPECT_EQ(first_upload_seen, 0);
  EXPECT_EQ(name, 1u);
  EXPECT_EQ(CachedTexture(cache), 1);

  // Found again, the hook does not run.
  first_upload_seen = -1;
  TextureCache other;
  EXPECT_EQ(TextureForKind(Kind(255, GL_CLAMP, UploadFirst), other, skin), 1u);
  EXPECT_EQ(first_upload_seen, -1);
}

TEST_F(KindTextureTest, ANewRecordFitsTheModelsTextureCoordinates) {
  CMD2 model;
  model.triangles.push_back({{0, 1, 2}, {0, 0, 4, 0, 0, 2}});
  TextureCache cache;
  std::int32_t skin = -1;
  TextureForKind(Kind(255, GL_CLAMP), cache, skin, &model);
  // The largest coordinate, 4, equals the side of the image, so 4 becomes 4/4 = 1 and 2 becomes
  // 2/4 = 0.5.
  const float expected[6] = {0, 0, 1, 0, 0, 0.5f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(model.triangles[0].st[i], expected[i]) << i;
}

TEST_F(KindTextureTest, AMissingImageIsReportedInTheKindsWordsAndStillNamed) {
  const std::string missing = "c:/Glimmerax/gfx/none.tga";
  KindTexture kind = Kind(255, GL_CLAMP);
  kind.path = missing.c_str();
  TextureCache cache;
  std::int32_t skin = -1;
  EXPECT_EQ(TextureForKind(kind, cache, skin), 0u);
  EXPECT_EQ(std::string(g_persistent.report_text), "Piece 'c:/Glimmerax/gfx/none.tga' is missing.\n");
  EXPECT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(CachedTexture(cache), 0);
}

TEST_F(KindTextureTest, AFullLibraryLeavesTheSlotEmptyButTheTextureMade) {
  for (int i = 0; i < kMaxSkins; ++i) SpawnSkin(("c:/other" + std::to_string(i)).c_str(), new Skin{});
  g_persistent.report_guard = 1;  // the full library's report is its own test
  TextureCache cache;
  std::int32_t skin = 3;
  const std::uint32_t name = TextureForKind(Kind(255, GL_CLAMP), cache, skin);
  EXPECT_EQ(skin, -1);
  EXPECT_EQ(CachedTexture(cache), static_cast<int>(name));
  EXPECT_NE(glrec::TextureImage(static_cast<int>(name)), nullptr);
#if defined(__SANITIZE_ADDRESS__)
  // The record the library did not take is freed, not kept.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
