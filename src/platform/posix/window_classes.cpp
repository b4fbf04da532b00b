// The window-class registry of the sdl and offscreen backends.
#include "platform/posix/window_classes.h"

#include <map>
#include <string>

namespace plat::posix {

// Keeps one process-wide map from class name to window procedure, filled at registration and
// searched when a window is created.
static std::map<std::string, WindowProc> g_classes;

bool RegisterWindowClass(const char* class_name, WindowProc proc) {
  if (!class_name || !proc) return false;
  // emplace leaves an existing entry alone and reports false, so a second registration cannot
  // replace the first procedure.
  return g_classes.emplace(class_name, proc).second;
}

void UnregisterWindowClass(const char* class_name) {
  if (class_name) g_classes.erase(class_name);
}

WindowProc WindowClassProc(const char* class_name) {
  if (!class_name) return nullptr;
  const auto it = g_classes.find(class_name);
  return it == g_classes.end() ? nullptr : it->second;
}

bool AnyWindowClassRegistered() { return !g_classes.empty(); }

void ClearWindowClasses() { g_classes.clear(); }

}  // namespace plat::posix
