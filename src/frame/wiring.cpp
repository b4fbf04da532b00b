// Hands the shell the work of the layers above it. Installed when the
// library loads, so that every host (the media player through the DLL, the
// player, the tests) finds the hooks in place before its first Init.
#include "entities/motion.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "shell/hooks.h"

[[maybe_unused]] static const bool g_wired = (InstallPluginHooks({
                                                  .setup_world = SetupWorld,
                                                  .timer_pass = TimerPass,
                                                  .motion_pass = MotionPass,
                                                  .compose_frame = ComposeFrame,
                                                  .key_down = HandleKeyDown,
                                              }),
                                              true);
