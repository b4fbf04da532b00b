// Other tools read the pack: ImageMagick's identify every Targa, assimp every MD2.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gfx_test_util.h"

namespace {

bool Have(const char* tool) {
  const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a command; its output and exit status.
int RunCommand(const std::string& cmd, std::string& out) {
  out.clear();
  std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  return pclose(p);
}

class OtherTools : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = gfxtest::TempDir("tools").string();
    gfxtest::WritePack(dir_);
  }
  static std::string dir_;
};
std::string OtherTools::dir_;

TEST_F(OtherTools, IdentifyReadsEveryTarga) {
  if (!Have("identify")) GTEST_SKIP() << "ImageMagick's identify is not installed";
  for (const gfx::PackFile& f : gfxtest::ThePack().files) {
    if (!f.path.ends_with(".tga")) continue;
    std::string out;
    ASSERT_EQ(RunCommand("identify '" + dir_ + "/gfx/" + f.path + "'", out), 0) << f.path << ": " << out;
    EXPECT_NE(out.find(" TGA "), std::string::npos) << out;
  }
}

TEST_F(OtherTools, AssimpReadsEveryMd2) {
  if (!Have("assimp")) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
  for (const gfx::Figure& fig : gfxtest::ThePack().figures) {
    std::string out;
    ASSERT_EQ(RunCommand("assimp info '" + dir_ + "/gfx/" + fig.model_path + "'", out), 0) << fig.model_path << ": " << out;
    const std::string faces = "Faces:              " + std::to_string(fig.model.tris.size()) + "\n";
    EXPECT_NE(out.find(faces), std::string::npos) << fig.model_path << ": every triangle is read\n" << out;
    EXPECT_NE(out.find("Primitive Types:    triangles\n"), std::string::npos) << fig.model_path << ": no degenerate triangles";
  }
}

}  // namespace
