// Settings file beside the library.
#include "shell/settings.h"

#include <cstdio>

#include "platform/platform.h"
#include "shell/persistent.h"
#include "shell/records.h"


// Keeps the saved window position as decimal text under the section named by the module's
// description. Reading and writing both derive the path from the library's own location, so they
// meet in one file.
static constexpr unsigned kModuleNameSize = 260;

std::string SettingsPath(VisModule* module) {
  char name[kModuleNameSize] = {};
  unsigned length = plat::Platform().module_file_name(module->library_instance, name, kModuleNameSize);
  // A result that fills the buffer is cut to 259, leaving out the last byte.
  if (length >= kModuleNameSize) length = kModuleNameSize - 1;
  std::string path(name, length);
  std::string::size_type slash = path.rfind('\\');
  // The backslash stays: "C:\a\b.dll" gives "C:\a\". Without one, the bare file name remains.
  path = (slash == std::string::npos) ? std::string() : path.substr(0, slash + 1);
  return path + kSettingsFileName;
}

void ReadSettings(VisModule* module) {
  const std::string path = SettingsPath(module);
  const auto& p = plat::Platform();
  // The current value is the default, so a missing key changes nothing.
  g_persistent.saved_x = p.profile_int(module->description, "Screen_x", g_persistent.saved_x, path.c_str());
  g_persistent.saved_y = p.profile_int(module->description, "Screen_y", g_persistent.saved_y, path.c_str());
}

void WriteSettings(VisModule* module) {
  const std::string path = SettingsPath(module);
  const auto& p = plat::Platform();
  char text[16];
  std::snprintf(text, sizeof text, "%d", g_persistent.saved_x);
  p.profile_write_string(module->description, "Screen_x", text, path.c_str());
  std::snprintf(text, sizeof text, "%d", g_persistent.saved_y);
  p.profile_write_string(module->description, "Screen_y", text, path.c_str());
}
