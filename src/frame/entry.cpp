// The library's one export. The frame defines it, because its first work is
// to hand the shell the functions of the layers above it: every host (the
// media player through the DLL, the player, the tests) calls it before any
// entry of the module, and nothing is installed by the loading of a unit.
#include "entities/motion.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "shell/hooks.h"
#include "shell/plugin.h"

#ifdef _WIN32
#define GLIMMERAX_EXPORT __declspec(dllexport)
#else
#define GLIMMERAX_EXPORT __attribute__((visibility("default")))
#endif

extern "C" GLIMMERAX_EXPORT VisHeader* winampVisGetHeader() {
  InstallPluginHooks({
      .setup_world = SetupWorld,
      .timer_pass = TimerPass,
      .motion_pass = MotionPass,
      .compose_frame = ComposeFrame,
      .key_down = HandleKeyDown,
      .release_world = ReleaseWorld,
  });
  return PluginHeader();
}
