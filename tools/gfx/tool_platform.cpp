// The seam for the generator's checks.
#include "tool_platform.h"

#include <cstdio>

#include "platform/platform.h"
#include "shell/fatal.h"
#include "shell/persistent.h"

namespace gfx {

namespace {

std::string g_last_report;

plat::PlatformServices MakeServices() {
  plat::PlatformServices s{};
  s.name = "glimmerax-gfx";
  s.register_window_class = [](plat::Handle, const char*, plat::WindowProc) { return false; };
  s.unregister_window_class = [](const char*, plat::Handle) {};
  s.enter_display_mode = [](int, int, int) { return false; };
  s.restore_display_mode = [] {};
  s.create_window = [](const char*, const char*, int, int, int, int, plat::Handle) -> plat::Handle { return nullptr; };
  s.show_window = [](plat::Handle) {};
  s.hide_window_async = [](plat::Handle) {};
  s.set_foreground_window = [](plat::Handle) {};
  s.set_focus = [](plat::Handle) {};
  s.destroy_window = [](plat::Handle) {};
  s.window_position = [](plat::Handle, int*, int*) { return false; };
  s.get_dc = [](plat::Handle) -> plat::Handle { return nullptr; };
  s.release_dc = [](plat::Handle, plat::Handle) {};
  s.set_pixel_format = [](plat::Handle, const plat::PixelFormatRequest&) { return false; };
  s.create_gl_context = [](plat::Handle) -> plat::Handle { return nullptr; };
  s.make_current = [](plat::Handle, plat::Handle) {};
  s.delete_gl_context = [](plat::Handle) {};
  s.swap_buffers = [](plat::Handle) {};
  s.make_current_here = [](plat::Handle, plat::Handle) { return false; };
  s.on_window_thread = [](plat::Handle) { return true; };
  s.leave_current = [] {};
  s.post_message = [](plat::Handle, unsigned) {};
  s.show_cursor = [](bool) {};
  // A null text is stored as "", since assigning a null char pointer to a std::string is
  // undefined. The caption is dropped.
  s.message_box = [](plat::Handle, const char* text, const char*) { g_last_report = text ? text : ""; };
  s.post_quit = [] {};
  // Reports a length of 0 and writes the terminator only when the buffer has room for it, so a
  // size of 0 leaves the buffer untouched.
  s.module_file_name = [](plat::Handle, char* buffer, unsigned size) -> unsigned {
    if (size) buffer[0] = 0;
    return 0;
  };
  // Hands back the caller's own default, so no stored setting can change the result.
  s.profile_int = [](const char*, const char*, int def, const char*) { return def; };
  s.profile_write_string = [](const char*, const char*, const char*, const char*) { return false; };
  // The clock stands still: the difference between any two readings is 0.
  s.millis = []() -> std::uint32_t { return 0; };
  s.open_fixed_path = [](const char* path) { return std::fopen(path, "rb"); };
  return s;
}

}  // namespace

void InstallToolPlatform() {
  // Static because SetPlatform receives its address. The table is built on the first call; later
  // calls install the same one again and still clear the reports.
  static const plat::PlatformServices services = MakeServices();
  plat::SetPlatform(&services);
  ResetReports();
}

// The reference is to the live string, so a later message or reset changes what the caller sees;
// copy it to keep it.
const std::string& LastReport() { return g_last_report; }

void ResetReports() {
  g_last_report.clear();
  g_persistent.report_guard = 0;
}

}  // namespace gfx
