// Settings file beside the library, and the fatal error report.
#include "shell/settings.h"

#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"
#include "shell/display.h"
#include "shell/records.h"

int g_saved_x = 50;
int g_saved_y = 50;
char g_report_text[kReportTextSize];
unsigned char g_report_guard = 0;

static constexpr unsigned kModuleNameSize = 260;

std::string SettingsPath(VisModule* module) {
  char name[kModuleNameSize] = {};
  unsigned length = plat::Platform().module_file_name(module->library_instance, name, kModuleNameSize);
  if (length >= kModuleNameSize) length = kModuleNameSize - 1;
  std::string path(name, length);
  std::string::size_type slash = path.rfind('\\');
  path = (slash == std::string::npos) ? std::string() : path.substr(0, slash + 1);
  return path + kSettingsFileName;
}

void ReadSettings(VisModule* module) {
  const std::string path = SettingsPath(module);
  const auto& p = plat::Platform();
  g_saved_x = p.profile_int(module->description, "Screen_x", g_saved_x, path.c_str());
  g_saved_y = p.profile_int(module->description, "Screen_y", g_saved_y, path.c_str());
}

void WriteSettings(VisModule* module) {
  const std::string path = SettingsPath(module);
  const auto& p = plat::Platform();
  char text[16];
  std::snprintf(text, sizeof text, "%d", g_saved_x);
  p.profile_write_string(module->description, "Screen_x", text, path.c_str());
  std::snprintf(text, sizeof text, "%d", g_saved_y);
  p.profile_write_string(module->description, "Screen_y", text, path.c_str());
}

void ReportFatalError(const char* format, ...) {
  if (g_report_guard) return;

  va_list args;
  va_start(args, format);
  std::vsnprintf(g_report_text, sizeof g_report_text, format, args);
  va_end(args);

  const auto& p = plat::Platform();
  ReleaseGLContext(g_window, g_device_context, g_gl_context);
  // Released once: Quit must not delete the context or release the DC again.
  g_gl_context = nullptr;
  g_device_context = nullptr;
  p.restore_display_mode();
  p.show_cursor(true);
  p.message_box(g_window, g_report_text, kErrorCaption);
  g_report_guard = 1;
  // The host pumps the window's thread: a report raised by a Render on
  // another thread posts the quit message there.
  if (g_window && !p.on_window_thread(g_window))
    p.post_message(g_window, plat::kWmPostQuit);
  else
    p.post_quit();
}
