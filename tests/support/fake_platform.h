// The unit tests' backend of the seam: a scripted clock, recorded message
// boxes, quits and system calls with the arguments of the window, display-mode,
// pixel-format and profile calls, an in-memory profile, and files read from a
// root folder through the same fixed-path mapping as the Linux backends.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

struct MessageBox {
  plat::Handle owner;
  std::string text;
  std::string caption;
};

// The arguments of one create_window call.
struct WindowRequest {
  std::string class_name;
  std::string title;
  int x, y, width, height;
  plat::Handle instance;
};

struct DisplayMode {
  int width, height, bits;
  bool operator==(const DisplayMode&) const = default;
};

// The arguments of one profile_int call.
struct ProfileRead {
  std::string section, key;
  int default_value;
  std::string path;
};

struct State {
  // Scripted results.
  std::uint32_t clock = 0;            // what millis() returns
  std::uint32_t clock_per_open = 0;   // ms the clock gains at each fixed-path open
  bool register_ok = true;
  bool display_mode_ok = true;        // false refuses every mode
  std::vector<DisplayMode> refused_modes;  // refused even while display_mode_ok
  int desktop_bits = 32;              // the desktop's own depth
  bool create_window_ok = true;
  bool pixel_format_ok = true;
  bool gl_context_ok = true;
  int window_left = 0, window_top = 0;
  std::string module_file_name = "C:\\Player\\Plugins\\Glimmerax.dll";

  // Recorded.
  std::vector<std::string> calls;     // system calls in order ("make_current", ...)
  std::vector<WindowRequest> windows_created;
  std::vector<DisplayMode> display_modes;  // asked for, refused or not
  std::vector<plat::PixelFormatRequest> pixel_formats;
  std::vector<ProfileRead> profile_reads;
  std::vector<MessageBox> boxes;
  int quits = 0;
  bool class_registered = false;
  bool window_hidden = false;     // by hide_window_async, until shown again
  bool window_destroyed = false;  // the window made last
  bool cursor_shown = true;
  bool fullscreen = false;
  plat::WindowProc window_proc = nullptr;
  plat::Handle current_gl_context = nullptr;
  int contexts_created = 0, contexts_deleted = 0;
  int swaps = 0;

  // Threads, as the tests name them: the entries run on `thread`; the window
  // belongs to the thread that made it. A context is current on one thread at
  // a time: making it current on another fails, as does deleting it there.
  int thread = 1;
  int window_thread = 0;
  std::map<int, plat::Handle> current_on;  // the context current on each thread
  std::map<int, plat::Handle> current_dc_on;  // and the device context it was made current with
  int busy_refusals = 0;                   // make_current or delete refused: held elsewhere
  std::vector<unsigned> posted;            // messages posted to the window, not yet delivered

  // The private profile: path -> "section/key" -> value.
  std::map<std::string, std::map<std::string, std::string>> profile;
  std::vector<std::string> opened_paths;  // fixed paths asked for, in order
};

// Resets the state and installs the fake as the platform.
State& Install();
State& Get();

// Sends a message to the installed window procedure, as a backend would.
bool SendMessage(unsigned message, std::uintptr_t wparam = 0);

// The context current on a thread (none when there is none).
plat::Handle CurrentOn(int thread);
// Delivers the messages posted to the window on the window's thread, as its
// host's message pump would; returns how many.
int PumpPosted();

// Handles the fake hands out.
plat::Handle FakeWindow();
plat::Handle FakeDC();

}  // namespace fake
