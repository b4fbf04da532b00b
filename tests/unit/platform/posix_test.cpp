// The Linux side of the seam: fixed paths under a root with Windows' case
// rules, and private-profile files with Windows semantics.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/posix.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder holding two small files. Their names mix upper and lower
// case, so lookups that ignore case can be told from exact ones.
class PosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/glimmerax-posix-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ + "/gfx/Snork");
    Touch(root_ + "/gfx/Snork/Disco.tga", "disco");
    Touch(root_ + "/gfx/wall.tga", "wall");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The temporary stream is closed at the end of the statement, so the text is in the file when
  // the call returns. A file that already exists is replaced.
  static void Touch(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string Slurp(const std::string& path) {
    // Binary mode, because the profile tests compare line endings byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string root_;
};

// An existing name comes back in the spelling it has on disk. A missing file still maps, so a
// mapped path is no proof that the file exists. Another drive, a path outside the folder, the bare
// folder and any "." or ".." part are refused, even where "." would have stayed under the root.
TEST_F(PosixTest, FixedPathsMapUnderTheRootIgnoringCase) {
  struct Case {
    const char* path;
    const char* mapped;  // relative to the root; nullptr: refused
  };
  const Case cases[] = {
      {"c:/Glimmerax/gfx/wall.tga", "/gfx/wall.tga"},
      {"C:/GLIMMERAX/GFX/WALL.TGA", "/gfx/wall.tga"},
      {"c:/Glimmerax/gfx/snork/disco.TGA", "/gfx/Snork/Disco.tga"},
      {"c:\\Glimmerax\\gfx\\Snork\\Disco.tga", "/gfx/Snork/Disco.tga"},
      {"c:/Glimmerax/gfx/missing.tga", "/gfx/missing.tga"},
      {"c:/Glimmerax/gfx/../../etc/passwd", nullptr},
      {"c:/Glimmerax/./gfx/wall.tga", nullptr},
      {"d:/Glimmerax/gfx/wall.tga", nullptr},
      {"/etc/passwd", nullptr},
      {"c:/Glimmerax/", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    // A refusal is an empty string, which a successful mapping can't be, as that starts with the
    // root.
    const std::string mapped = plat::posix::MapFixedPath(c.path, root_);
    if (c.mapped)
      EXPECT_EQ(mapped, root_ + c.mapped) << c.path;
    else
      EXPECT_EQ(mapped, "") << c.path;
  }
}

TEST_F(PosixTest, OpenReadsExistingFilesOnly) {
  // OpenFixedPath takes no root argument, so the root has to be set before the first open.
  plat::posix::SetRoot(root_);
  std::FILE* f = plat::posix::OpenFixedPath("c:/glimmerax/GFX/snork/DISCO.tga");
  ASSERT_NE(f, nullptr);
  // Zeroed and longer than the five bytes read, so the text is terminated for the string
  // comparison.
  char buffer[8] = {};
  EXPECT_EQ(std::fread(buffer, 1, 5, f), 5u);
  EXPECT_STREQ(buffer, "disco");
  std::fclose(f);
  EXPECT_EQ(plat::posix::OpenFixedPath("c:/Glimmerax/gfx/missing.tga"), nullptr);
  EXPECT_EQ(plat::posix::OpenFixedPath("c:/Glimmerax/gfx/Snork"), nullptr);  // a folder
  EXPECT_EQ(plat::posix::OpenFixedPath(nullptr), nullptr);
}

// The default of 50 is returned when the key, the section or the file is missing. A key that is
// there but has no leading number gives 0 instead, and "7px" gives the digits before the text.
TEST_F(PosixTest, ProfileReadsIntegersLikeWindows) {
  const std::string ini = root_ + "/plugin.ini";
  // [Other] comes first with the same key, so a search that ignored sections would return 99. The
  // section's lower case and the spaces around "screen_x = -12" must not matter.
  Touch(ini, "; comment\r\n[Other]\r\nScreen_x=99\r\n[glimmerax]\r\n screen_x = -12\r\nScreen_y=7px\r\nBad=abc\r\n");
  EXPECT_EQ(plat::posix::ProfileInt("Glimmerax", "Screen_x", 50, ini.c_str()), -12);
  EXPECT_EQ(plat::posix::ProfileInt("Glimmerax", "Screen_y", 50, ini.c_str()), 7);
  EXPECT_EQ(plat::posix::ProfileInt("Glimmerax", "Bad", 50, ini.c_str()), 0);
  EXPECT_EQ(plat::posix::ProfileInt("Glimmerax", "Missing", 50, ini.c_str()), 50);
  EXPECT_EQ(plat::posix::ProfileInt("Nowhere", "Screen_x", 50, ini.c_str()), 50);
  EXPECT_EQ(plat::posix::ProfileInt("Glimmerax", "Screen_x", 50, (root_ + "/none.ini").c_str()), 50);
}

// The first write replaces a value in place. The second adds a key after the section's last entry
// and before the blank line, so the next section keeps its distance.
TEST_F(PosixTest, ProfileWriteKeepsTheRestOfTheFile) {
  const std::string ini = root_ + "/plugin.ini";
  Touch(ini, "[Other]\r\nkeep=1\r\n[Glimmerax]\r\nScreen_x=5\r\n\r\n[Last]\r\nz=2\r\n");
  ASSERT_TRUE(plat::posix::ProfileWriteString("Glimmerax", "Screen_x", "0", ini.c_str()));
  ASSERT_TRUE(plat::posix::ProfileWriteString("Glimmerax", "Screen_y", "-3", ini.c_str()));
  // The whole file is compared, so a lost line, a changed order or a different line ending would
  // fail.
  EXPECT_EQ(Slurp(ini), "[Other]\r\nkeep=1\r\n[Glimmerax]\r\nScreen_x=0\r\nScreen_y=-3\r\n\r\n[Last]\r\nz=2\r\n");
  EXPECT_EQ(plat::posix::ProfileInt("Glimmerax", "Screen_y", 50, ini.c_str()), -3);
  EXPECT_EQ(plat::posix::ProfileInt("Last", "z", 50, ini.c_str()), 2);
}

TEST_F(PosixTest, ProfileWriteMakesTheFileAndItsFolder) {
  // Backslashes count as separators here, and neither of the two folders exists yet; the write has
  // to create both.
  const std::string ini = root_ + "\\deep\\er\\plugin.ini";
  ASSERT_TRUE(plat::posix::ProfileWriteString("Glimmerax", "Screen_x", "0", ini.c_str()));
  EXPECT_EQ(Slurp(root_ + "/deep/er/plugin.ini"), "[Glimmerax]\r\nScreen_x=0\r\n");
}

TEST_F(PosixTest, SettingsFolderFollowsXdgConfigHome) {
  ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  EXPECT_EQ(plat::posix::SettingsFolder(), root_ + "/glimmerax");
  char name[260];
  // The returned length leaves out the terminator, so the string below is built from exactly that
  // many characters.
  const unsigned length = plat::posix::ModuleFileName(name, sizeof name);
  // The last separator is a backslash, as in a Windows path, although the folder before it uses
  // slashes.
  EXPECT_EQ(std::string(name, length), root_ + "/glimmerax\\Glimmerax");
  char small[8];
  // When the name doesn't fit, the result is the buffer size less one: 7 for 8 bytes.
  EXPECT_EQ(plat::posix::ModuleFileName(small, sizeof small), 7u);
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
