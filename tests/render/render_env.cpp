// Every render test process keeps the plug-in's settings in a folder of its
// own, so that runs neither read nor touch the user's plugin.ini.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class SettingsFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/glimmerax-render-XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    ASSERT_NE(folder, nullptr);
    folder_ = folder;
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SettingsFolderEnvironment);

}  // namespace
