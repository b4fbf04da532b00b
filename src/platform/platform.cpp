// The installed backend of the seam.
#include "platform/platform.h"

namespace plat {

static const PlatformServices* g_services = nullptr;

void SetPlatform(const PlatformServices* services) { g_services = services; }

const PlatformServices& Platform() { return *g_services; }

}  // namespace plat
