// The host's records and the plug-in's entries: Init, Render, Quit, Config.
#include "shell/plugin.h"

#include <string>

#include "shell/display.h"
#include "shell/hooks.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/settings.h"
#include "shell/version.h"

// Gives the host one module record and runs its life: Init opens the display and sets the first
// tick, Render draws a frame, and Quit takes the display down and saves the settings. Init lets go
// of the GL context at its end, and Render takes it and hands it back within one call, so the two
// may run on different threads. The world and drawing work itself goes through g_plugin_hooks.
static constexpr const char* kPluginTitle = "Quorvane - Glimmerax";
static constexpr std::uint32_t kFirstTickDelay = 500;
static constexpr std::uint32_t kTickInterval = 50;

static VisModule g_module = {
    "Glimmerax",  // description
    nullptr,      // parent window
    nullptr,      // library instance
    0,            // sample rate
    0,            // channel count
    15,           // latency
    15,           // delay between frames
    2,            // spectrum channels
    2,            // waveform channels
    {},           // spectrum data
    {},           // waveform data
    Config,
    Init,
    Render,
    Quit,
    nullptr,
};

static VisHeader g_header = {kVisHeaderVersion, kPluginTitle, GetModule};

VisHeader* PluginHeader() { return &g_header; }

// Null for an index other than 0 tells a host that counts upwards that the list has ended.
VisModule* GetModule(int index) { return index == 0 ? &g_module : nullptr; }

// The about box: the plug-in's name and version, then the credits.
static constexpr const char* kAboutCredits =
    "\n"
    "A little dance hall that dances to your music.\n"
    "\n"
    "Code: the Glimmerax developers.\n"
    "Models, skins and pictures: generated from code by glimmerax-gfx.\n"
    "Built with GCC, libstdc++ and libgcc (on Windows with the MinGW-w64\n"
    "runtime, all linked in); drawn with the system's OpenGL 1.1 and GLU.\n"
    "\n"
    "Keys: Esc quits, F1 shows the help screen.";

void Config(VisModule* module) {
  const std::string text = std::string("Glimmerax ") + kPluginVersion + "\n" + kAboutCredits;
  plat::Platform().message_box(module->parent_window, text.c_str(), kPluginTitle);
}

int Init(VisModule* module) {
  const auto& p = plat::Platform();
  const HostGL host = SaveHostGL();
  ReadSettings(module);
  // A run still going (no Quit since its Init) keeps its window and class:
  // the second Init fails as the registration would, and the run goes on.
  if (g_window || !RegisterPluginWindowClass(module)) {
    p.message_box(module->parent_window, "Error registering window class", kPluginTitle);
    return 1;
  }
  EnterFullScreenMode();
  plat::Handle window = CreatePluginWindow(module);
  if (!window) {
    p.message_box(module->parent_window, "Error creating window", kPluginTitle);
    return 1;
  }
  g_device_context = p.get_dc(window);
  CreateGLContext(window, g_device_context);
  p.show_window(window);
  p.set_foreground_window(window);
  p.set_focus(window);
  p.show_cursor(false);
  ApplyDefaultGLState();
  g_persistent.next_tick_time = g_level.world_time + kFirstTickDelay;
  // Render may come from another thread: only one can hold the context.
  LeaveGLContext();
  RestoreHostGL(host);
  return 0;
}

int Render(VisModule* module) {
  const HostGL host = SaveHostGL();
  TakeGLContext();
  const std::uint32_t now = plat::Platform().millis();
  if (TimeAfter(now, g_persistent.next_tick_time)) {
    g_level.world_time = now;
    g_persistent.next_tick_time = now + kTickInterval;
    g_plugin_hooks.timer_pass();
  }
  g_plugin_hooks.motion_pass();
  g_level.animation_phase += 0.5f;
  g_plugin_hooks.compose_frame(module);
  if (g_level.animation_phase >= 1.0f) g_level.animation_phase = 0.0f;
  RestoreHostGL(host);  // the host's own context, or none, current again
  return 0;
}

// Quit on another thread than the window's: hidden at once, the window's own
// thread ends the rest of the run when it next takes its messages.
static void QuitFromElsewhere(VisModule* module) {
  const auto& p = plat::Platform();
  p.hide_window_async(g_window);
  LeaveRunToWindowThread(module->library_instance);
  g_plugin_hooks.release_world();
  WriteSettings(module);
  p.restore_display_mode();
}

void Quit(VisModule* module) {
  const auto& p = plat::Platform();
  if (g_window && !p.on_window_thread(g_window)) {
    QuitFromElsewhere(module);
    return;
  }
  ReleaseGLContext(g_window, g_device_context, g_gl_context);
  g_gl_context = nullptr;
  g_device_context = nullptr;
  // A mend: the run's tables, libraries and pictures go with it.
  g_plugin_hooks.release_world();
  WriteSettings(module);
  p.restore_display_mode();
  p.show_cursor(true);
  p.destroy_window(g_window);
  g_window = nullptr;
  p.unregister_window_class(kWindowClassName, module->library_instance);
}
