// The installed backend of the seam.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

// Keeps an unowned pointer to the installed backend: SetPlatform stores the address without
// copying, so the record must outlive every later Platform() call.
static const PlatformServices* g_services = nullptr;

void SetPlatform(const PlatformServices* services) { g_services = services; }

const PlatformServices& Platform() {
  if (!g_services) {
    std::fputs("Glimmerax: Platform() called before a host installed a backend with SetPlatform\n", stderr);
    std::abort();
  }
  return *g_services;
}

}  // namespace plat
