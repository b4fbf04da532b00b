// Headless output: PNG folders written under a temporary name and renamed
// when complete, the checks of the output name, and the missing ffmpeg.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "progress.h"
#include "video_out.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 8, kH = 4;

class VideoOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("glimmerax-video-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Names in the test folder, sorted.
  std::vector<std::string> Entries(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// RGBA rows, bottom row first as GL reads them: row r all of grey value 10 * r + frame.
std::vector<std::uint8_t> Frame(int frame) {
  std::vector<std::uint8_t> rgba(kW * kH * 4);
  for (int r = 0; r < kH; ++r)
    for (int x = 0; x < kW; ++x) {
      std::uint8_t* p = &rgba[(r * kW + x) * 4];
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(10 * r + frame);
      p[3] = 0;  // GL's alpha may be anything; the files have none
    }
  return rgba;
}

// The first pixel of each row of a PNG, top first, and its colour type.
std::vector<int> ReadRows(const std::string& path, int* color_type) {
  std::vector<int> rows;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return rows;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  *color_type = png_get_color_type(png, info);
  const int w = static_cast<int>(png_get_image_width(png, info)), h = static_cast<int>(png_get_image_height(png, info));
  std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    rows.push_back(row[0]);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return rows;
}

TEST_F(VideoOutTest, PngFolderAppearsOnlyWhenComplete) {
  const std::string out = (dir_ / "frames").string();
  VideoOutput v;
  std::string error;
  ASSERT_TRUE(OpenVideoOutput(&v, out, kW, kH, 60, nullptr, 0, &error)) << error;
  EXPECT_FALSE(v.mp4);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(WriteVideoFrame(&v, Frame(i).data(), true, &error)) << error;
  EXPECT_FALSE(fs::exists(out));  // nothing under the name yet
  ASSERT_EQ(Entries(dir_).size(), 1u);
  ASSERT_TRUE(FinishVideoOutput(&v, &error)) << error;
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"frames"});
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"000000.png", "000001.png", "000002.png"}));
  int type = -1;
  EXPECT_EQ(ReadRows(out + "/000002.png", &type), (std::vector<int>{32, 22, 12, 2}));  // flipped: top row first
  EXPECT_EQ(type, PNG_COLOR_TYPE_RGB);
}

TEST_F(VideoOutTest, RerenderReplacesAnEarlierRenderOnly) {
  const std::string out = (dir_ / "frames").string();
  std::string error;
  for (int run = 0; run < 2; ++run) {
    VideoOutput v;
    ASSERT_TRUE(OpenVideoOutput(&v, out + "/", kW, kH, 30, nullptr, 0, &error)) << error;
    const int frames = run == 0 ? 5 : 2;
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(WriteVideoFrame(&v, Frame(i).data(), false, &error));
    ASSERT_TRUE(FinishVideoOutput(&v, &error)) << error;
  }
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"000000.png", "000001.png"}));
  int type = -1;
  EXPECT_EQ(ReadRows(out + "/000001.png", &type), (std::vector<int>{1, 11, 21, 31}));  // top-down: kept as given

  std::ofstream(out + "/notes.txt") << "mine";
  VideoOutput v;
  EXPECT_FALSE(OpenVideoOutput(&v, out, kW, kH, 30, nullptr, 0, &error));
  EXPECT_NE(error.find("other files"), std::string::npos) << error;
  EXPECT_EQ(Entries(out).size(), 3u);
}

TEST_F(VideoOutTest, AbandonLeavesNothing) {
  VideoOutput v;
  std::string error;
  ASSERT_TRUE(OpenVideoOutput(&v, (dir_ / "frames").string(), kW, kH, 60, nullptr, 0, &error)) << error;
  ASSERT_TRUE(WriteVideoFrame(&v, Frame(0).data(), true, &error));
  AbandonVideoOutput(&v);
  EXPECT_TRUE(Entries(dir_).empty());
}

TEST_F(VideoOutTest, OutputsThatCannotBeWritten) {
  std::ofstream((dir_ / "file").string()) << "x";
  fs::create_directories(dir_ / "folder.mp4");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {(dir_ / "no/such/frames").string(), "does not exist"},
      {(dir_ / "no/such/show.mp4").string(), "does not exist"},
      {(dir_ / "file").string(), "not a folder"},
      {(dir_ / "folder.mp4").string(), "is a folder"},
  };
  for (const auto& c : cases) {
    VideoOutput v;
    std::string error;
    EXPECT_FALSE(OpenVideoOutput(&v, c.path, kW, kH, 60, nullptr, 0, &error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
  if (::geteuid() != 0) {  // root writes anywhere
    fs::create_directories(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    VideoOutput v;
    std::string error;
    EXPECT_FALSE(OpenVideoOutput(&v, (dir_ / "locked/frames").string(), kW, kH, 60, nullptr, 0, &error));
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
  }
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"file", "folder.mp4"}));
}

TEST_F(VideoOutTest, Mp4WithoutFfmpegSaysSo) {
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  ::setenv("PATH", dir_.c_str(), 1);
  VideoOutput v;
  std::string error;
  const bool opened = OpenVideoOutput(&v, (dir_ / "show.mp4").string(), kW, kH, 60, nullptr, 0, &error);
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(opened);
  EXPECT_NE(error.find("ffmpeg not found"), std::string::npos) << error;
  EXPECT_TRUE(Entries(dir_).empty());
}

TEST(ProgressTest, LineShowsPercentRateAndTimeLeft) {
  EXPECT_EQ(FormatProgressLine(50, 100, 250.0, 72.4), "[###############---------------]  50%   250 fps  1:12 left");
  EXPECT_EQ(FormatProgressLine(0, 120, 0.0, 0.0), "[------------------------------]   0%     0 fps  0:00 left");
  EXPECT_EQ(FormatProgressLine(130, 120, 61.2, -3.0), "[##############################] 100%    61 fps  0:00 left");
}

}  // namespace
