// The fatal error report.
#include "shell/fatal.h"

#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"
#include "shell/context.h"
#include "shell/persistent.h"


void ReportFatalError(const char* format, ...) {
  if (g_persistent.report_guard) return;

  va_list args;
  va_start(args, format);
  std::vsnprintf(g_persistent.report_text, sizeof g_persistent.report_text, format, args);
  va_end(args);

  const auto& p = plat::Platform();
  ReleaseGLContext(g_window, g_device_context, g_gl_context);
  // Released once: Quit must not delete the context or release the DC again.
  g_gl_context = nullptr;
  g_device_context = nullptr;
  p.restore_display_mode();
  p.show_cursor(true);
  p.message_box(g_window, g_persistent.report_text, kErrorCaption);
  g_persistent.report_guard = 1;
  // The host pumps the window's thread: a report raised by a Render on
  // another thread posts the quit message there.
  if (g_window && !p.on_window_thread(g_window))
    p.post_message(g_window, plat::kWmPostQuit);
  else
    p.post_quit();
}
