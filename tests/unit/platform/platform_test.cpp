// The seam without a backend: a call fails loudly instead of reading through
// a null record.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace {

TEST(PlatformDeathTest, NoBackendInstalledAbortsWithItsReason) {
  fake::Install();
  const plat::PlatformServices* installed = &plat::Platform();
  EXPECT_DEATH(
      {
        plat::SetPlatform(nullptr);
        plat::Platform();
      },
      "before a host installed a backend");
  EXPECT_EQ(&plat::Platform(), installed);
}

}  // namespace
