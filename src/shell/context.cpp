// The run's handles and the release of its GL context.
#include "shell/context.h"

plat::Handle g_window = nullptr;
plat::Handle g_device_context = nullptr;
plat::Handle g_gl_context = nullptr;

void ReleaseGLContext(plat::Handle window, plat::Handle device_context, plat::Handle gl_context) {
  const auto& p = plat::Platform();
  p.make_current(nullptr, nullptr);
  p.delete_gl_context(gl_context);
  p.release_dc(window, device_context);
}
