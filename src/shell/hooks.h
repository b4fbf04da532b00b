// The work of the layers above the shell that its entries and its window
// procedure run, each at its place in their order. The shell includes no
// header of those layers: the library's export, which the frame defines,
// installs them before it hands the host the header record.
#pragma once

struct VisModule;

struct PluginHooks {
  void (*setup_world)();                     // CreateGLContext: the context current, before the projection
  void (*timer_pass)();                      // Render: on the 50 ms tick
  void (*motion_pass)();                     // Render: every call, before the phase is raised
  void (*compose_frame)(VisModule* module);  // Render: after the phase is raised
  void (*key_down)(unsigned virtual_key);    // the window procedure: WM_KEYDOWN
  void (*release_world)();                   // Quit: the GL context released, the run's memory freed
};

// Until the export has installed the frame's, every hook does nothing.
extern PluginHooks g_plugin_hooks;

void InstallPluginHooks(const PluginHooks& hooks);
