// The seam between the portable plug-in code and the operating system.
//
// Every system primitive the shell needs is an operation of one
// PlatformServices record. A backend (win32, sdl, offscreen, web, or the unit
// tests' fake) fills one in and the host installs it with SetPlatform before
// it calls the plug-in's entries: the DLL's entry, the players' and the page's
// start, the tests' set-up. Handles are opaque: on Windows they are the
// HWND, HDC, HGLRC and HINSTANCE of the calls the shell names.
#pragma once

#include <cstdint>
#include <cstdio>

namespace plat {

using Handle = void*;

// Window messages and virtual-key codes, with their Windows values, as the
// portable window procedure sees them in every backend.
enum Message : unsigned {
  kWmCreate = 0x0001,
  kWmDestroy = 0x0002,
  kWmMove = 0x0003,
  kWmClose = 0x0010,
  kWmEraseBkgnd = 0x0014,
  kWmKeyDown = 0x0100,
  // The plug-in's own (WM_APP and up): the window's thread lets go of the GL
  // context for another thread, or posts the quit message to itself.
  kWmReleaseGLContext = 0x8000 + 0x4C,
  kWmPostQuit = 0x8000 + 0x4D,
  // The end of a run that Quit, called on another thread, leaves to the
  // window's: release the context, show the cursor, destroy the window.
  kWmEndRun = 0x8000 + 0x4E,
};

// Letters and digits are their upper-case ASCII codes ('A' to 'Z', '0' to '9').
enum VirtualKey : unsigned {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,  // Alt
  kVkPause = 0x13,
  kVkCapital = 0x14,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,  // Page Up
  kVkNext = 0x22,   // Page Down
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVk0 = 0x30,
  kVkA = 0x41,
  kVkNumpad0 = 0x60,
  kVkNumpad1 = 0x61,
  kVkMultiply = 0x6A,
  kVkAdd = 0x6B,
  kVkSubtract = 0x6D,
  kVkDecimal = 0x6E,
  kVkDivide = 0x6F,
  kVkF1 = 0x70,
  kVkF2 = 0x71,
  kVkF3 = 0x72,
  kVkF4 = 0x73,
  kVkF5 = 0x74,
  kVkF6 = 0x75,
  kVkF7 = 0x76,
  kVkF8 = 0x77,
  kVkF9 = 0x78,
  kVkF12 = 0x7B,
};

// The portable window procedure. Returns true when it handled the message
// (its result is then 0); false hands the message to the system's default
// handling (DefWindowProcA on Windows).
using WindowProc = bool (*)(Handle window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam);

// Pixel format request of the GL context set-up. It has no alpha plane:
// where the system's format has one anyway, the backend keeps it at 1, so
// that blending by destination alpha sees 1 as on a format without alpha.
struct PixelFormatRequest {
  int color_bits;  // the display mode's depth: 16, or 32 or the desktop's where 16 is refused
  int red_bits, green_bits, blue_bits;  // 8 each
  int depth_bits;  // 16
  bool double_buffer;
};

struct PlatformServices {
  const char* name;

  // Window class: RegisterClassA with CS_HREDRAW | CS_VREDRAW | CS_OWNDC and
  // nothing else; true for a non-zero class atom.
  bool (*register_window_class)(Handle instance, const char* class_name, WindowProc proc);
  void (*unregister_window_class)(const char* class_name, Handle instance);

  // ChangeDisplaySettingsA with width, height and depth, CDS_FULLSCREEN; true on success.
  bool (*enter_display_mode)(int width, int height, int bits_per_pixel);
  // ChangeDisplaySettingsA(NULL, 0).
  void (*restore_display_mode)();
  // The depth of the desktop's own display mode (EnumDisplaySettingsA's
  // current settings before the change); 0 when it cannot be told.
  int (*desktop_bits_per_pixel)();

  // CreateWindowExA(WS_EX_TOPMOST, class, title, WS_POPUP, x, y, w, h, ...), hidden.
  Handle (*create_window)(const char* class_name, const char* title, int x, int y, int width, int height,
                          Handle instance);
  void (*show_window)(Handle window);
  // ShowWindowAsync(window, SW_HIDE): from any thread, without waiting.
  void (*hide_window_async)(Handle window);
  void (*set_foreground_window)(Handle window);
  void (*set_focus)(Handle window);
  void (*destroy_window)(Handle window);
  // GetWindowRect: the window's left and top edges in screen pixels.
  bool (*window_position)(Handle window, int* left, int* top);

  Handle (*get_dc)(Handle window);
  void (*release_dc)(Handle window, Handle dc);
  // ChoosePixelFormat then SetPixelFormat; false when no format could be set.
  bool (*set_pixel_format)(Handle dc, const PixelFormatRequest& request);
  Handle (*create_gl_context)(Handle dc);
  void (*make_current)(Handle dc, Handle gl_context);
  void (*delete_gl_context)(Handle gl_context);
  void (*swap_buffers)(Handle dc);

  // Hosts may call the entries from different threads (the classic player
  // calls them all from one). A GL context is current on one thread at a time.
  // Makes the context current on the calling thread unless it already is
  // (wglGetCurrentContext, then wglMakeCurrent); true when it is current on
  // return, false while another thread holds it.
  bool (*make_current_here)(Handle dc, Handle gl_context);
  // Whether the calling thread made the window (its messages arrive there).
  bool (*on_window_thread)(Handle window);
  // Leaves no context current on the calling thread, so that another thread
  // can take it (win32); a backend whose host uses one thread keeps it.
  void (*leave_current)();
  // The device context and GL context current on the calling thread
  // (wglGetCurrentDC, wglGetCurrentContext; none and none when no context is
  // current), and making such a pair current again (wglMakeCurrent), so that
  // an entry puts back the host's own. None in a backend whose host keeps no
  // context of its own.
  void (*current_gl)(Handle* dc, Handle* gl_context);
  void (*restore_gl)(Handle dc, Handle gl_context);
  // PostMessageA(window, message, 0, 0): work for the window's thread.
  void (*post_message)(Handle window, unsigned message);

  void (*show_cursor)(bool show);
  // MessageBoxA with one OK button; returns when it is closed.
  void (*message_box)(Handle owner, const char* text, const char* caption);
  // PostQuitMessage(0).
  void (*post_quit)();

  // GetModuleFileNameA: the library's full file name, cut to size - 1
  // characters; returns the length written.
  unsigned (*module_file_name)(Handle instance, char* buffer, unsigned size);
  // GetPrivateProfileIntA and WritePrivateProfileStringA.
  int (*profile_int)(const char* section, const char* key, int default_value, const char* path);
  bool (*profile_write_string)(const char* section, const char* key, const char* value, const char* path);

  // timeGetTime: milliseconds, wrapping at 2^32.
  std::uint32_t (*millis)();

  // Opens a file named by one of the code's fixed paths ("c:/Glimmerax/gfx/...")
  // for binary reading; nullptr when it cannot be opened.
  std::FILE* (*open_fixed_path)(const char* path);
};

// The installed backend. Hosts install theirs before the first entry call;
// Platform() with none installed reports it on stderr and aborts.
void SetPlatform(const PlatformServices* services);
const PlatformServices& Platform();

}  // namespace plat
