// The unit tests' backend of the seam.
#include "fake_platform.h"

#include <algorithm>
#include <cstdlib>

#include "platform/posix/posix.h"

namespace fake {

// Backs the platform seam with one in-memory state: Install resets it and passes the service table
// to plat::SetPlatform, and services then log their names and read or change fields that a test
// can set and inspect. Threads are simulated by a number in the state, which decides who owns the
// window and which GL context is current. Posted messages wait in a queue until PumpPosted hands
// them to the registered window procedure, while SendMessage delivers at once. Only the opening of
// files goes on to the POSIX backend.
static State g_state;
// Only the addresses matter: they serve as distinct, non-null handles.
static int g_window_object, g_dc_object, g_context_objects[64];

plat::Handle FakeWindow() { return &g_window_object; }
plat::Handle FakeDC() { return &g_dc_object; }

static void Log(const char* name) { g_state.calls.emplace_back(name); }

plat::Handle CurrentOn(int thread) {
  // Looking up with find keeps a mere question from adding an entry for the thread.
  auto it = g_state.current_on.find(thread);
  return it == g_state.current_on.end() ? nullptr : it->second;
}

// The thread other than the calling one that holds `context`, or 0.
static int HolderElsewhere(plat::Handle context) {
  // Threads that released their context keep a null entry, so without the test for null, making
  // null current could be refused.
  for (const auto& [thread, current] : g_state.current_on)
    if (context && current == context && thread != g_state.thread) return thread;
  // Zero means nobody, so simulated threads need nonzero numbers.
  return 0;
}

// wglMakeCurrent: refused while another thread holds the context.
static void MakeCurrent(plat::Handle dc, plat::Handle context) {
  Log("make_current");
  // A refusal leaves the caller's former context in place and returns nothing; make_current_here
  // finds out by asking CurrentOn afterwards.
  if (HolderElsewhere(context)) {
    ++g_state.busy_refusals;
    return;
  }
  g_state.current_on[g_state.thread] = context;
  g_state.current_dc_on[g_state.thread] = context ? dc : nullptr;
  // Unlike the two maps this is not kept per thread: it holds the context of the last successful
  // change on whichever thread.
  g_state.current_gl_context = context;
}

static const plat::PlatformServices kFake = {
    .name = "fake",
    .register_window_class = [](plat::Handle, const char*, plat::WindowProc proc) {
      Log("register_window_class");
      if (!g_state.register_ok) return false;
      g_state.class_registered = true;
      g_state.window_proc = proc;
      return true;
    },
    .unregister_window_class = [](const char*, plat::Handle) {
      Log("unregister_window_class");
      // A class that still has a window stays registered.
      if (g_state.window_thread != 0 && !g_state.window_destroyed) return;
      g_state.class_registered = false;
    },
    .enter_display_mode = [](int width, int height, int bits) {
      Log("enter_display_mode");
      const DisplayMode mode = {width, height, bits};
      g_state.display_modes.push_back(mode);
      const auto& refused = g_state.refused_modes;
      // The mode is recorded before this check, so refused attempts also show in display_modes, in
      // the order tried.
      const bool ok = g_state.display_mode_ok && std::find(refused.begin(), refused.end(), mode) == refused.end();
      g_state.fullscreen = ok;
      return ok;
    },
    .restore_display_mode = [] {
      Log("restore_display_mode");
      g_state.fullscreen = false;
    },
    .desktop_bits_per_pixel = [] { return g_state.desktop_bits; },
    .create_window = [](const char* class_name, const char* title, int x, int y, int width, int height,
       plat::Handle instance) -> plat::Handle {
      Log("create_window");
      g_state.window_thread = g_state.thread;
      g_state.windows_created.push_back({class_name, title, x, y, width, height, instance});
      if (!g_state.create_window_ok) return nullptr;
      g_state.window_destroyed = false;
      g_state.window_hidden = true;  // created hidden
      return FakeWindow();
    },
    .show_window = [](plat::Handle) {
      Log("show_window");
      g_state.window_hidden = false;
      // The window procedure runs inside this call, after window_hidden is cleared, so its move
      // handler already sees a shown window.
      if (g_state.window_proc) g_state.window_proc(FakeWindow(), plat::kWmMove, 0, 0);
    },
    .hide_window_async = [](plat::Handle) {
      Log("hide_window_async");
      g_state.window_hidden = true;
    },
    .set_foreground_window = [](plat::Handle) { Log("set_foreground_window"); },
    .set_focus = [](plat::Handle) { Log("set_focus"); },
    .destroy_window = [](plat::Handle) {
      Log("destroy_window");
      // Only the thread that made a window can destroy it.
      if (g_state.thread != g_state.window_thread) return;
      g_state.window_destroyed = true;
      // Messages still queued die with the window; those the destroy handler posts come after this
      // and stay queued.
      g_state.posted.clear();
      if (g_state.window_proc) g_state.window_proc(FakeWindow(), plat::kWmDestroy, 0, 0);
    },
    .window_position = [](plat::Handle window, int* left, int* top) {
      if (window != FakeWindow()) return false;
      *left = g_state.window_left;
      *top = g_state.window_top;
      return true;
    },
    .get_dc = [](plat::Handle) -> plat::Handle {
      Log("get_dc");
      return FakeDC();
    },
    .release_dc = [](plat::Handle, plat::Handle) { Log("release_dc"); },
    .set_pixel_format = [](plat::Handle, const plat::PixelFormatRequest& request) {
      Log("set_pixel_format");
      g_state.pixel_formats.push_back(request);
      return g_state.pixel_format_ok;
    },
    .create_gl_context = [](plat::Handle) -> plat::Handle {
      Log("create_gl_context");
      if (!g_state.gl_context_ok) return nullptr;
      // Handles repeat after 64 contexts: with contexts_created at 64 the index is 0 again, the
      // first one's address.
      return &g_context_objects[g_state.contexts_created++ % 64];
    },
    .make_current = [](plat::Handle dc, plat::Handle context) { MakeCurrent(dc, context); },
    .delete_gl_context = [](plat::Handle context) {
      Log("delete_gl_context");
      if (!context) return;
      if (HolderElsewhere(context)) {
        ++g_state.busy_refusals;
        return;
      }
      // Deleting the caller's own current context releases it first. The thread's DC entry stays,
      // but current_gl reports a null DC whenever there is no context.
      if (CurrentOn(g_state.thread) == context) g_state.current_on[g_state.thread] = nullptr;
      ++g_state.contexts_deleted;
    },
    .swap_buffers = [](plat::Handle) {
      Log("swap_buffers");
      ++g_state.swaps;
    },
    .make_current_here = [](plat::Handle dc, plat::Handle context) {
      // A context already current here is left alone, so no make_current is logged. A null context
      // always goes through, which releases the thread's context, and the result is then false.
      if (!context || CurrentOn(g_state.thread) != context) MakeCurrent(dc, context);
      return context && CurrentOn(g_state.thread) == context;
    },
    .on_window_thread = [](plat::Handle) { return g_state.thread == g_state.window_thread; },
    .leave_current = [] {
      Log("leave_current");
      g_state.current_on[g_state.thread] = nullptr;
      g_state.current_dc_on[g_state.thread] = nullptr;
      g_state.current_gl_context = nullptr;
    },
    .current_gl = [](plat::Handle* dc, plat::Handle* context) {
      *context = CurrentOn(g_state.thread);
      *dc = *context ? g_state.current_dc_on[g_state.thread] : nullptr;
    },
    .restore_gl = [](plat::Handle dc, plat::Handle context) {
      // Both handles must match to skip the call: the same context with another DC is made current
      // again.
      if (CurrentOn(g_state.thread) == context && g_state.current_dc_on[g_state.thread] == dc) return;
      MakeCurrent(dc, context);
    },
    .post_message = [](plat::Handle, unsigned message) {
      Log("post_message");
      g_state.posted.push_back(message);
    },
    .show_cursor = [](bool show) {
      Log(show ? "show_cursor" : "hide_cursor");
      g_state.cursor_shown = show;
    },
    .message_box = [](plat::Handle owner, const char* text, const char* caption) {
      Log("message_box");
      g_state.boxes.push_back({owner, text, caption});
    },
    .post_quit = [] {
      Log("post_quit");
      ++g_state.quits;
    },
    .module_file_name = [](plat::Handle, char* buffer, unsigned size) -> unsigned {
      const std::string& name = g_state.module_file_name;
      // Leaves room for the terminator: "abcdef" with size 4 gives "abc" and returns 3. The size
      // must be at least 1, since size - 1 is unsigned.
      const unsigned length = static_cast<unsigned>(name.size() < size ? name.size() : size - 1);
      name.copy(buffer, length);
      buffer[length] = '\0';
      return length;
    },
    .profile_int = [](const char* section, const char* key, int default_value, const char* path) {
      Log("profile_int");
      g_state.profile_reads.push_back({section, key, default_value, path});
      auto file = g_state.profile.find(path);
      if (file == g_state.profile.end()) return default_value;
      auto value = file->second.find(std::string(section) + "/" + key);
      if (value == file->second.end()) return default_value;
      // A stored value that doesn't start with a number reads as 0, not as the default; "12x"
      // reads as 12.
      return static_cast<int>(std::strtol(value->second.c_str(), nullptr, 10));
    },
    .profile_write_string = [](const char* section, const char* key, const char* value, const char* path) {
      Log("profile_write_string");
      g_state.profile[path][std::string(section) + "/" + key] = value;
      return true;
    },
    .millis = [] { return g_state.clock; },
    .open_fixed_path = [](const char* path) {
      g_state.opened_paths.emplace_back(path);
      // The clock moves before the open is tried, so a failed open costs time too.
      g_state.clock += g_state.clock_per_open;
      return plat::posix::OpenFixedPath(path);
    },
};

State& Install() {
  // Assigning over the same object keeps references from earlier Install or Get calls valid, but
  // they now see the fresh state.
  g_state = State();
  plat::SetPlatform(&kFake);
  return g_state;
}

State& Get() { return g_state; }

int PumpPosted() {
  const int caller = g_state.thread;
  // Handlers run as the window's thread, so destroy_window works from them; the caller's number is
  // put back afterwards.
  g_state.thread = g_state.window_thread;
  std::vector<unsigned> messages;
  // Taking the queue first means messages posted by a handler wait for the next pump, and a
  // destroy during the loop doesn't drop those already taken.
  messages.swap(g_state.posted);
  for (unsigned message : messages)
    if (g_state.window_proc) g_state.window_proc(FakeWindow(), message, 0, 0);
  g_state.thread = caller;
  return static_cast<int>(messages.size());
}

bool SendMessage(unsigned message, std::uintptr_t wparam) {
  // Runs on whichever simulated thread is set, without switching to the window's as PumpPosted
  // does.
  return g_state.window_proc ? g_state.window_proc(FakeWindow(), message, wparam, 0) : false;
}

}  // namespace fake
