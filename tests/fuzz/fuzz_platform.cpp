// The fuzz targets' platform.
#include "fuzz_platform.h"

#include <cstdio>

#include "fake_platform.h"
#include "shell/fatal.h"
#include "shell/persistent.h"

namespace fuzz {

// Serves the current fuzz input, borrowed and not copied, as the content of each fixed path
// opened.
static const std::uint8_t* g_data = nullptr;
static std::size_t g_size = 0;
static plat::PlatformServices g_services;

static std::FILE* OpenInput(const char*) {
  // fmemopen may refuse size zero, so empty input opens an empty file.
  if (g_size == 0) return std::fopen("/dev/null", "rb");
  return fmemopen(const_cast<std::uint8_t*>(g_data), g_size, "rb");
}

void Install(const std::uint8_t* data, std::size_t size) {
  g_data = data;
  g_size = size;
  fake::Install();
  // Filled on the first run only, after fake::Install, to keep the fake's other services.
  if (!g_services.open_fixed_path) {
    g_services = plat::Platform();
    g_services.open_fixed_path = OpenInput;
  }
  plat::SetPlatform(&g_services);
  g_persistent.report_guard = 0;
}

}  // namespace fuzz
