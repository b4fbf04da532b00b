// Headless output: PNG folders written under a temporary name and renamed
// when complete, the checks of the output name, and the missing ffmpeg.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "progress.h"
#include "video_out.h"

namespace {

namespace fs = std::filesystem;

// Runs the video output from opening through frames to finishing or abandoning, and compares the
// folder on disk before, during and after. PutFrame paints grey values that carry the row and the
// frame number, and ReadRows takes them back out of a PNG, so swapped rows, channels or frames
// show up as wrong numbers. The fixture's tests work in one scratch folder, emptied before each
// test, and several list it whole so that temporary leftovers are caught. The last two suites need
// no folder: they compare ffmpeg argument lists and the progress line as text.
constexpr int kW = 8, kH = 4;

// The process id in the folder's name keeps test processes that run at the same time apart. Tests
// within one process reuse the same path one after another.
class VideoOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("glimmerax-video-" + std::to_string(::getpid()));
    // An aborted run with the same process id may have left files here, and the exact listings
    // below would then fail. Removing a path that does not exist is no error.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Names in the test folder, sorted.
  std::vector<std::string> Entries(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order. The expected lists put kFramesMarker
    // first, so its name has to sort before the digits of the frame names. Names with a leading
    // dot are listed too, so a hidden temporary folder counts.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// One frame: a picture of `picture_width` in the middle, row r of grey value
// 10 * r + frame, its blue byte one more; the bars are left as the output
// gives them.
bool PutFrame(VideoOutput* v, int frame, int picture_width, std::string* error) {
  VideoFrameSlot slot;
  // The slot lends a buffer that is filled in place, and EndVideoFrame hands it back. When no slot
  // is given, the frame is not ended, and the reason is left in `error`.
  if (!BeginVideoFrame(v, &slot, error)) return false;
  for (int r = 0; r < kH; ++r)
    for (int x = 0; x < picture_width; ++x) {
      // Rows are stepped by the slot's own row length, not by picture_width * 3. With a picture 4
      // wide in a frame 8 wide, 12 bytes are written per row, and the bars beside them stay
      // untouched.
      std::uint8_t* p = slot.picture + static_cast<std::size_t>(r) * slot.row_bytes + static_cast<std::size_t>(x) * 3;
      // Bytes lie in the order blue, green, red. Row 3 of frame 2 gets green and red 32 and blue
      // 33; the difference of one is what makes a swap of red and blue visible. The largest value
      // used here is 42, so the cast loses nothing.
      p[1] = p[2] = static_cast<std::uint8_t>(10 * r + frame);
      p[0] = static_cast<std::uint8_t>(10 * r + frame + 1);
    }
  // Nothing is read back from this call, so a true result of PutFrame means that the frame was
  // handed over, not that it is on disk. The tests look for finished files after
  // FinishVideoOutput.
  EndVideoFrame(v);
  return true;
}
// A picture as wide as the output leaves no room for bars.
bool PutFrame(VideoOutput* v, int frame, std::string* error) { return PutFrame(v, frame, kW, error); }

// The red byte of pixel `column` of each row of a PNG, top first, and its
// colour type; the blue byte of the last one read in `*blue`.
std::vector<int> ReadRows(const std::string& path, int* color_type, int column = 0, int* blue = nullptr) {
  std::vector<int> rows;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty list and leaves *color_type alone. Callers start
  // it at -1 and expect four rows, so a missing frame fails the comparison.
  if (!f) return rows;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  *color_type = png_get_color_type(png, info);
  const int w = static_cast<int>(png_get_image_width(png, info)), h = static_cast<int>(png_get_image_height(png, info));
  // Three bytes a pixel fit eight-bit RGB without alpha, which is what this reader expects of the
  // file. `column` must be below the image width.
  std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    // Each call moves on by one row, so the rows have to be read in order from the top, even for a
    // caller interested in a single one.
    png_read_row(png, row.data(), nullptr);
    rows.push_back(row[static_cast<std::size_t>(column) * 3]);
    if (blue) *blue = row[static_cast<std::size_t>(column) * 3 + 2];
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return rows;
}

TEST_F(VideoOutTest, PngFolderAppearsOnlyWhenComplete) {
  const std::string out = (dir_ / "frames").string();
  VideoOutput v;
  std::string error;
  // The third size is the width of the picture inside the frame; here it equals the frame's width,
  // so there are no bars.
  ASSERT_TRUE(OpenVideoOutput(&v, out, kW, kH, kW, 60, nullptr, 0, &error)) << error;
  EXPECT_TRUE(v.format->folder);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PutFrame(&v, i, &error)) << error;
  EXPECT_FALSE(fs::exists(out));  // nothing under the name yet
  // The single entry is not the output's name, as the check above shows: the unfinished render
  // lies beside its target, in the same parent folder.
  ASSERT_EQ(Entries(dir_).size(), 1u);
  ASSERT_TRUE(FinishVideoOutput(&v, &error)) << error;
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"frames"});
  EXPECT_EQ(Entries(out), (std::vector<std::string>{kFramesMarker, "000000.png", "000001.png", "000002.png"}));
  int type = -1, blue = -1;
  // Row r of frame 2 holds 10 * r + 2. `blue` keeps the value of the last row read, 10 * 3 + 2 + 1
  // = 33.
  EXPECT_EQ(ReadRows(out + "/000002.png", &type, 0, &blue), (std::vector<int>{2, 12, 22, 32}));  // top row first
  EXPECT_EQ(blue, 33);  // the host's blue, green, red become the file's red, green, blue
  EXPECT_EQ(type, PNG_COLOR_TYPE_RGB);
}

TEST_F(VideoOutTest, RerenderReplacesAnEarlierRenderOnly) {
  const std::string out = (dir_ / "frames").string();
  std::string error;
  for (int run = 0; run < 2; ++run) {
    VideoOutput v;
    // The trailing slash has to mean the same folder as the name without it, since the listing
    // below reads `out`.
    ASSERT_TRUE(OpenVideoOutput(&v, out + "/", kW, kH, kW, 30, nullptr, 0, &error)) << error;
    // The second render is shorter on purpose: had the first one's frames been kept, 000002.png to
    // 000004.png would still be in the listing. The pixels cannot tell the runs apart, as both
    // paint frame 1 alike.
    const int frames = run == 0 ? 5 : 2;
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(PutFrame(&v, i, &error));
    ASSERT_TRUE(FinishVideoOutput(&v, &error)) << error;
  }
  EXPECT_EQ(Entries(out), (std::vector<std::string>{kFramesMarker, "000000.png", "000001.png"}));
  int type = -1;
  EXPECT_EQ(ReadRows(out + "/000001.png", &type), (std::vector<int>{1, 11, 21, 31}));

  // The unnamed stream closes at the end of this statement, so the file is complete on disk before
  // the folder is opened again.
  std::ofstream(out + "/notes.txt") << "mine";
  VideoOutput v;
  EXPECT_FALSE(OpenVideoOutput(&v, out, kW, kH, kW, 30, nullptr, 0, &error));
  EXPECT_NE(error.find("other files"), std::string::npos) << error;
  // The marker, the two frames and notes.txt: the refused open neither removed nor added a name.
  EXPECT_EQ(Entries(out).size(), 4u);
}

// A folder that is there is written into, never replaced: it keeps its
// inode, mode and group, and shows no frame until the render is complete.
TEST_F(VideoOutTest, AnExistingFolderIsWrittenIntoAndKept) {
  const fs::path out = dir_ / "mine";
  fs::create_directories(out);
  // The leading 2 is the set-group-ID bit, by which new entries in a folder take the folder's
  // group on Linux. It is part of st_mode, so the comparison below also notices its loss.
  ASSERT_EQ(::chmod(out.c_str(), 02770), 0);
  const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();  // root may give it a group not its own
  ASSERT_EQ(::chown(out.c_str(), static_cast<uid_t>(-1), group), 0);
  struct stat before {};
  // Taken after the mode and the group are set, so it records the folder just as the render will
  // find it.
  ASSERT_EQ(::stat(out.c_str(), &before), 0);
  // The first pass finds the folder empty; the second, with a trailing slash, finds the marker and
  // three frames of the first pass. Both ways of being usable are covered.
  for (const std::string& name : {out.string(), out.string() + "/"}) {
    const std::vector<std::string> held = Entries(out);
    VideoOutput v;
    std::string error;
    ASSERT_TRUE(OpenVideoOutput(&v, name, kW, kH, kW, 60, nullptr, 0, &error)) << name << ": " << error;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(PutFrame(&v, i, &error)) << error;
    std::vector<std::string> meanwhile = Entries(out);  // what it held, and the temporary folder
    // rfind with position 0 matches at the start of the name only, so this drops the temporary
    // folder and keeps whatever else has appeared.
    std::erase_if(meanwhile, [](const std::string& e) { return e.rfind(".glimmerax-tmp-", 0) == 0; });
    EXPECT_EQ(meanwhile, held) << name;
    ASSERT_TRUE(FinishVideoOutput(&v, &error)) << error;
    struct stat after {};
    ASSERT_EQ(::stat(out.c_str(), &after), 0);
    // A folder renamed into place would carry another inode number, even with the same name, mode
    // and group.
    EXPECT_EQ(after.st_ino, before.st_ino) << name;
    EXPECT_EQ(after.st_mode, before.st_mode) << name;
    EXPECT_EQ(after.st_gid, group) << name;
    EXPECT_EQ(Entries(out), (std::vector<std::string>{kFramesMarker, "000000.png", "000001.png", "000002.png"}));
    struct stat frame {};
    ASSERT_EQ(::stat((out / "000001.png").c_str(), &frame), 0);
    EXPECT_EQ(frame.st_gid, group) << "a frame takes the folder's group";
  }
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"mine"});
}

// Only an empty folder, or one holding a render's marker and the frames it
// names, is written into; everything else is refused before any frame and
// left as it was.
TEST_F(VideoOutTest, OnlyAnEarlierRendersFramesAreReplaced) {
  // The marker vouches for frames 000000 and 000001 only, which is why 000099.png in a case below
  // counts as the user's own.
  const std::string marker2 = "glimmerax frames: 2, 000000.png to 000001.png, 8 x 4 pixels\n";
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, contents ("/" a folder)
    bool usable;
  } cases[] = {
      {"empty", {}, true},
      {"an earlier render", {{kFramesMarker, marker2}, {"000000.png", "a"}, {"000001.png", "b"}}, true},
      {"a user's frame-named file", {{"000000.png", "mine"}}, false},
      {"a frame beyond the marker's count", {{kFramesMarker, marker2}, {"000000.png", "a"}, {"000099.png", "mine"}},
       false},
      {"a marker not ours", {{kFramesMarker, "hello\n"}, {"000000.png", "a"}}, false},
      {"a folder of a frame's name", {{kFramesMarker, marker2}, {"000000.png", "/"}}, false},
      {"another file beside a render", {{kFramesMarker, marker2}, {"000000.png", "a"}, {"notes.txt", "mine"}}, false},
  };
  for (const auto& c : cases) {
    const fs::path out = dir_ / "case";
    fs::remove_all(out);
    fs::create_directories(out);
    for (const auto& [name, text] : c.files) {
      // The text "/" asks for a folder of that name. Other text is written as the file's contents,
      // and the usable case with "a" and "b" shows that frames need not be real PNGs to count as
      // replaceable.
      if (text == "/") fs::create_directories(out / name);
      else std::ofstream((out / name).string()) << text;
    }
    const std::vector<std::string> held = Entries(out);
    VideoOutput v;
    std::string error;
    const bool opened = OpenVideoOutput(&v, out.string(), kW, kH, kW, 60, nullptr, 0, &error);
    EXPECT_EQ(opened, c.usable) << c.name << ": " << error;
    if (!opened) {
      EXPECT_NE(error.find("holds other files than frames of an earlier render"), std::string::npos) << c.name;
      EXPECT_EQ(Entries(out), held) << c.name;
      continue;
    }
    // The file's number comes from the order of frames, not from the value painted: the first
    // frame put becomes 000000.png, and its 7 sets it apart from the "a" that stood there.
    ASSERT_TRUE(PutFrame(&v, 7, &error)) << error;
    ASSERT_TRUE(FinishVideoOutput(&v, &error)) << c.name << ": " << error;
    EXPECT_EQ(Entries(out), (std::vector<std::string>{kFramesMarker, "000000.png"})) << c.name;
    int type = -1;
    EXPECT_EQ(ReadRows((out / "000000.png").string(), &type), (std::vector<int>{7, 17, 27, 37})) << c.name;
  }
}

// A render into a folder that is abandoned leaves the earlier render whole.
TEST_F(VideoOutTest, AnAbandonedRenderKeepsTheEarlierFrames) {
  const std::string out = (dir_ / "frames").string();
  std::string error;
  VideoOutput first;
  ASSERT_TRUE(OpenVideoOutput(&first, out, kW, kH, kW, 60, nullptr, 0, &error)) << error;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(PutFrame(&first, i, &error));
  ASSERT_TRUE(FinishVideoOutput(&first, &error)) << error;
  VideoOutput second;
  ASSERT_TRUE(OpenVideoOutput(&second, out, kW, kH, kW, 60, nullptr, 0, &error)) << error;
  // A frame is put before abandoning so that there is unfinished work to discard. Had it reached
  // the folder, it would have been as 000000.png with 5 in its top row.
  ASSERT_TRUE(PutFrame(&second, 5, &error));
  AbandonVideoOutput(&second);
  EXPECT_EQ(Entries(out), (std::vector<std::string>{kFramesMarker, "000000.png", "000001.png"}));
  int type = -1;
  EXPECT_EQ(ReadRows(out + "/000001.png", &type), (std::vector<int>{1, 11, 21, 31}));
}

TEST_F(VideoOutTest, ANarrowerPictureSitsInTheMiddleBetweenBlackBarsThroughReusedFrames) {
  const std::string out = (dir_ / "frames").string();
  VideoOutput v;
  std::string error;
  constexpr int kPicture = 4;  // two black columns either side
  ASSERT_TRUE(OpenVideoOutput(&v, out, kW, kH, kPicture, 60, nullptr, 0, &error)) << error;
  constexpr int kFrames = 12;  // more than the output keeps buffers for: buffers come back
  // PutFrame never writes the bars, so they stay black only if the output keeps them so in each
  // buffer it hands out again. The last frame is the one checked, after buffers have come round.
  for (int i = 0; i < kFrames; ++i) ASSERT_TRUE(PutFrame(&v, i, kPicture, &error)) << error;
  ASSERT_TRUE(FinishVideoOutput(&v, &error)) << error;
  const std::string last = out + "/" + PngFrameName(kFrames - 1);
  int type = -1;
  // Columns 0, 1, 6 and 7 are the bars; the expected list is four zeros, one for each row.
  for (int column : {0, 1, kW - 2, kW - 1}) EXPECT_EQ(ReadRows(last, &type, column), (std::vector<int>(kH, 0))) << column;
  // Columns 2 and 5 are the picture's outer edges. Frame 11 gives 10 * r + 11 there, so a picture
  // shifted by one column would show a zero at one of them.
  EXPECT_EQ(ReadRows(last, &type, 2), (std::vector<int>{11, 21, 31, 41}));
  EXPECT_EQ(ReadRows(last, &type, kW - 3), (std::vector<int>{11, 21, 31, 41}));
}

TEST_F(VideoOutTest, AbandonLeavesNothing) {
  VideoOutput v;
  std::string error;
  ASSERT_TRUE(OpenVideoOutput(&v, (dir_ / "frames").string(), kW, kH, kW, 60, nullptr, 0, &error)) << error;
  ASSERT_TRUE(PutFrame(&v, 0, &error));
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
  // The ending of the name decides what is wanted: "file" has none and is meant as a folder of
  // frames, while an .mp4 name is meant as a file. Each is therefore blocked by an entry of the
  // opposite kind.
  for (const auto& c : cases) {
    VideoOutput v;
    std::string error;
    EXPECT_FALSE(OpenVideoOutput(&v, c.path, kW, kH, kW, 60, nullptr, 0, &error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
  if (::geteuid() != 0) {  // root writes anywhere
    fs::create_directories(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    VideoOutput v;
    std::string error;
    EXPECT_FALSE(OpenVideoOutput(&v, (dir_ / "locked/frames").string(), kW, kH, kW, 60, nullptr, 0, &error));
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
  }
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"file", "folder.mp4"}));
}

TEST_F(VideoOutTest, Mp4WithoutFfmpegSaysSo) {
  const char* old = std::getenv("PATH");
  // Copied at once, because the pointer from getenv may no longer hold once setenv changes the
  // variable.
  const std::string saved = old ? old : "";
  ::setenv("PATH", dir_.c_str(), 1);
  VideoOutput v;
  std::string error;
  // The result is kept and PATH put back before anything is checked, since the variable belongs to
  // the whole process. During the call PATH names only the empty test folder, so no ffmpeg can be
  // found.
  const bool opened = OpenVideoOutput(&v, (dir_ / "show.mp4").string(), kW, kH, kW, 60, nullptr, 0, &error);
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(opened);
  EXPECT_NE(error.find("ffmpeg not found"), std::string::npos) << error;
  EXPECT_TRUE(Entries(dir_).empty());
}

// ffmpeg's command lines from the table's row: the picture alone, made
// ready to play from its start only where no music joins it; the music of
// its own; the join, which copies both; each with a "file:" URL last.
TEST(FfmpegArgumentsTest, FollowTheOutputKind) {
  // No sound is opened: the rate and the channel count are filled in by hand.
  SoundReader music;
  music.rate = 48000;
  music.channels = 2;
  FfmpegJob job;
  job.format = OutputFormatOf("show.mp4");
  ASSERT_NE(job.format, nullptr);
  // A hard name for ffmpeg: the leading dash could be taken for an option and the colon for a
  // protocol. The "file:" prefix expected below rules out both readings.
  job.file = "-x:1.mp4.tmp";
  job.width = 640;
  job.height = 480;
  job.fps = 30;
  auto text = [](const std::vector<std::string>& args) {
    // A space follows every argument, the last one too. Search texts that end in a space therefore
    // match to the end of an argument, and "-ac 2 " cannot match "-ac 20".
    std::string t;
    for (const std::string& a : args) t += a + " ";
    return t;
  };
  // Built before job.music is set, because its presence decides whether this command writes the
  // final file or only a part for the join.
  const std::string silent = text(PictureArguments(job, job.file));
  job.music = &music;
  const std::string picture = text(PictureArguments(job, "parts/picture"));
  for (const std::string* t : {&silent, &picture}) {
    EXPECT_NE(t->find("-video_size 640x480 -framerate 30 -i pipe:0 "), std::string::npos) << *t;
    EXPECT_NE(t->find("-c:v libx264 "), std::string::npos) << *t;
    EXPECT_EQ(t->find("-c:a"), std::string::npos) << *t;
    EXPECT_EQ(t->find("-shortest"), std::string::npos) << *t;
  }
  EXPECT_TRUE(silent.ends_with("-movflags +faststart -f mp4 file:-x:1.mp4.tmp ")) << silent;
  EXPECT_TRUE(picture.ends_with(" -f mp4 file:parts/picture ")) << picture;
  EXPECT_EQ(picture.find("faststart"), std::string::npos) << picture;

  const std::string sound = text(MusicArguments(*job.format, 48000, 2, "parts/music"));
  // Raw samples carry no header, so their format, rate and channel count have to stand before the
  // input they describe.
  EXPECT_NE(sound.find("-f s16le -ar 48000 -ac 2 -i pipe:0 -c:a aac "), std::string::npos) << sound;
  EXPECT_EQ(sound.find("-c:v"), std::string::npos) << sound;
  EXPECT_TRUE(sound.ends_with(" -f mp4 file:parts/music ")) << sound;

  // The maps take the first video stream of input 0 and the first audio stream of input 1, so the
  // order of the two inputs matters.
  const std::string join = text(JoinArguments(*job.format, {"-i", "file:parts/picture"}, "parts/music", job.file));
  EXPECT_NE(join.find(" -nostdin -i file:parts/picture -i file:parts/music -map 0:v:0 -map 1:a:0 -c copy "),
            std::string::npos)
      << join;
  EXPECT_TRUE(join.ends_with("-movflags +faststart -f mp4 file:-x:1.mp4.tmp ")) << join;
  // An empty music name leaves a single input, and no stream has to be picked.
  const std::string alone = text(JoinArguments(*job.format, {"-i", "file:parts/picture"}, "", job.file));
  EXPECT_EQ(alone.find("-map"), std::string::npos) << alone;
}

TEST(ProgressTest, LineShowsPercentRateAndTimeLeft) {
  // The bar has 30 cells, and 50 of 100 fills 15 of them. 72.4 seconds are shown as 1:12.
  EXPECT_EQ(FormatProgressLine(50, 100, 250.0, 72.4), "[###############---------------]  50%   250 fps  1:12 left");
  EXPECT_EQ(FormatProgressLine(0, 120, 0.0, 0.0), "[------------------------------]   0%     0 fps  0:00 left");
  // Values out of range are held at the ends: 130 of 120 stays at 100% with a full bar, and a
  // negative time left reads 0:00. The padding keeps the columns in place from line to line.
  EXPECT_EQ(FormatProgressLine(130, 120, 61.2, -3.0), "[##############################] 100%    61 fps  0:00 left");
}

}  // namespace
