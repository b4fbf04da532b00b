// The Win32 backend of the seam: each operation is the Windows call the
// shell names, with the arguments it names. The DLL's entry installs it when
// the DLL is attached, before the host can call winampVisGetHeader.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

#include "platform/gl.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace plat::win32 {

// The portable window procedure of the one class the plug-in registers.
static WindowProc g_window_proc = nullptr;

static HWND Hwnd(Handle h) { return static_cast<HWND>(h); }
static HDC Hdc(Handle h) { return static_cast<HDC>(h); }
static HINSTANCE Hinstance(Handle h) { return static_cast<HINSTANCE>(h); }

// The class's WNDPROC: messages the portable procedure handled yield 0,
// the others go to the default handling.
static LRESULT CALLBACK WindowProcTrampoline(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // A yield of 0 also answers messages where 0 means refusal: a procedure that claims WM_NCCREATE
  // would make the window's creation fail.
  if (g_window_proc && g_window_proc(window, message, wparam, lparam)) return 0;
  return DefWindowProcA(window, message, wparam, lparam);
}

static bool RegisterWindowClass(Handle instance, const char* class_name, WindowProc proc) {
  // Set before the class is registered and kept if that fails. Windows still alive from an earlier
  // registration read the same pointer, so their messages go to the new procedure at once.
  g_window_proc = proc;
  WNDCLASSA wc = {};
  // CS_OWNDC gives the window one private DC for its whole life, so the pixel format set on it
  // still holds at the next GetDC.
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  wc.lpfnWndProc = WindowProcTrampoline;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = Hinstance(instance);
  wc.hIcon = nullptr;
  wc.hCursor = nullptr;
  // Without a brush the default WM_ERASEBKGND handling paints nothing over the GL picture.
  wc.hbrBackground = nullptr;
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = class_name;
  if (RegisterClassA(&wc) != 0) return true;
  // Left registered by a run whose window's thread has not destroyed its
  // window yet: the same class of this library, used again.
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

static void UnregisterWindowClass(const char* class_name, Handle instance) {
  // Windows refuses this while a window of the class exists. The result is dropped, since
  // RegisterWindowClass accepts a class that is still there.
  UnregisterClassA(class_name, Hinstance(instance));
}

static bool EnterDisplayMode(int width, int height, int bits_per_pixel) {
  DEVMODEA mode;
  ZeroMemory(&mode, sizeof mode);
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  mode.dmBitsPerPel = static_cast<DWORD>(bits_per_pixel);
  // Only the fields flagged here are read; the refresh rate is left to the system.
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  // CDS_FULLSCREEN makes the change temporary: the registry keeps the desktop's mode, which is
  // what RestoreDisplayMode goes back to.
  return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

static void RestoreDisplayMode() { ChangeDisplaySettingsA(nullptr, 0); }

// Returns 0 when the current mode cannot be read.
static int DesktopBitsPerPixel() {
  DEVMODEA mode;
  ZeroMemory(&mode, sizeof mode);
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 0;
  return static_cast<int>(mode.dmBitsPerPel);
}

static Handle CreatePopupWindow(const char* class_name, const char* title, int x, int y, int width, int height,
                                Handle instance) {
  // A bare WS_POPUP has no border, so width x height is all client area. Without WS_VISIBLE it
  // stays hidden until ShowPluginWindow. WM_CREATE reaches the window procedure before this call
  // returns the handle.
  return CreateWindowExA(WS_EX_TOPMOST, class_name, title, WS_POPUP, x, y, width, height, nullptr, nullptr,
                         Hinstance(instance), nullptr);
}

static void ShowPluginWindow(Handle window) { ShowWindow(Hwnd(window), SW_SHOW); }
// Unlike ShowWindow, this does not wait for the window's thread, so another thread can call it
// while that one is busy.
static void HideWindowAsync(Handle window) { ShowWindowAsync(Hwnd(window), SW_HIDE); }
static void SetForeground(Handle window) { SetForegroundWindow(Hwnd(window)); }
static void SetKeyboardFocus(Handle window) { SetFocus(Hwnd(window)); }
// Windows lets only the thread that created the window destroy it.
static void DestroyPluginWindow(Handle window) { DestroyWindow(Hwnd(window)); }

static bool WindowPosition(Handle window, int* left, int* top) {
  RECT rect;
  // On failure the outputs are left untouched; otherwise they are screen coordinates.
  if (!GetWindowRect(Hwnd(window), &rect)) return false;
  *left = rect.left;
  *top = rect.top;
  return true;
}

static Handle WindowDC(Handle window) { return GetDC(Hwnd(window)); }
static void ReleaseWindowDC(Handle window, Handle dc) { ReleaseDC(Hwnd(window), Hdc(dc)); }

static bool SetGLPixelFormat(Handle dc, const PixelFormatRequest& request) {
  PIXELFORMATDESCRIPTOR pfd;
  ZeroMemory(&pfd, sizeof pfd);
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (request.double_buffer ? PFD_DOUBLEBUFFER : 0);
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = static_cast<BYTE>(request.color_bits);
  pfd.cRedBits = static_cast<BYTE>(request.red_bits);
  pfd.cGreenBits = static_cast<BYTE>(request.green_bits);
  pfd.cBlueBits = static_cast<BYTE>(request.blue_bits);
  pfd.cDepthBits = static_cast<BYTE>(request.depth_bits);
  pfd.iLayerType = PFD_MAIN_PLANE;
  // This picks the nearest format, not an exact one, so the result may have alpha bits although
  // none were asked for; HoldAlphaAtOne deals with that.
  const int format = ChoosePixelFormat(Hdc(dc), &pfd);
  // A window's pixel format can be set only once, and it must be set before CreateContext is
  // called on its DC.
  return format != 0 && SetPixelFormat(Hdc(dc), format, &pfd);
}
// Two WORDs and a DWORD (8), twenty BYTEs (20) and three DWORDs (12) make 40, the size passed in
// nSize.
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

// The context made last and whether it has been current yet.
static HGLRC g_new_context = nullptr;

static Handle CreateContext(Handle dc) {
  // Only noted here, because the alpha setup needs a current context; MakeCurrent does it at the
  // first success.
  g_new_context = wglCreateContext(Hdc(dc));
  return g_new_context;
}

// The request has no alpha plane, but at 24 or 32 bits the system may give
// a format with one. Blending by destination alpha must then still see 1:
// both buffers' alpha is cleared to 1 once and no longer written.
static void HoldAlphaAtOne(HDC dc) {
  PIXELFORMATDESCRIPTOR pfd;
  ZeroMemory(&pfd, sizeof pfd);
  const int format = GetPixelFormat(dc);
  if (format <= 0 || !DescribePixelFormat(dc, format, sizeof pfd, &pfd) || pfd.cAlphaBits == 0) return;
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The swap brings the other buffer to the back, where the second clear reaches it.
  SwapBuffers(dc);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  // Must follow the clears, since glClear obeys the colour mask too. The mask is context state:
  // later code that turns alpha writes on again would undo this.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

static void MakeCurrent(Handle dc, Handle gl_context) {
  const HGLRC context = static_cast<HGLRC>(gl_context);
  // The switch itself is always tried, also with a null context, which releases the current one.
  // The alpha setup runs once per context: after CreateContext returns A, the first successful
  // call with A clears the note, and the next finds no match. A failed call keeps the note for a
  // later try.
  if (!wglMakeCurrent(Hdc(dc), context) || !context || context != g_new_context) return;
  g_new_context = nullptr;
  HoldAlphaAtOne(Hdc(dc));
}

static void DeleteGLContext(Handle gl_context) {
  if (gl_context == g_new_context) g_new_context = nullptr;
  wglDeleteContext(static_cast<HGLRC>(gl_context));
}
static void Swap(Handle dc) { SwapBuffers(Hdc(dc)); }

// Fails while the context is current on another thread (ERROR_BUSY).
static bool MakeCurrentHere(Handle dc, Handle gl_context) {
  // Skips a needless switch. A null context counts as success when none is current.
  if (wglGetCurrentContext() == static_cast<HGLRC>(gl_context)) return true;
  MakeCurrent(dc, gl_context);
  // MakeCurrent returns nothing, so the outcome is read back from the system.
  return wglGetCurrentContext() == static_cast<HGLRC>(gl_context);
}

static bool OnWindowThread(Handle window) {
  // An invalid window gives thread 0, which matches no running thread, so the answer is false.
  return GetWindowThreadProcessId(Hwnd(window), nullptr) == GetCurrentThreadId();
}

// A context can be current on only one thread at a time; releasing it lets another take it.
static void LeaveCurrent() {
  if (wglGetCurrentContext()) wglMakeCurrent(nullptr, nullptr);
}

static void CurrentGL(Handle* dc, Handle* gl_context) {
  *gl_context = wglGetCurrentContext();
  *dc = *gl_context ? wglGetCurrentDC() : nullptr;
}

static void RestoreGL(Handle dc, Handle gl_context) {
  // The DC is compared only when there is a context, as it means nothing without one.
  if (wglGetCurrentContext() == static_cast<HGLRC>(gl_context) && (!gl_context || wglGetCurrentDC() == Hdc(dc))) return;
  wglMakeCurrent(Hdc(dc), static_cast<HGLRC>(gl_context));
}

// Returns at once; the procedure sees the message when the window's thread next dispatches its
// queue.
static void PostToWindow(Handle window, unsigned message) { PostMessageA(Hwnd(window), message, 0, 0); }

// Windows counts these calls and shows the cursor while the count is 0 or more. Two hides from 0
// give -2, and one show then leaves it hidden at -1, so calls must pair up.
static void ShowMouseCursor(bool show) { ShowCursor(show ? TRUE : FALSE); }

static void ShowMessageBox(Handle owner, const char* text, const char* caption) {
  // Blocks until the box is closed, but runs its own message loop meanwhile, so the window
  // procedure can be entered during the call.
  MessageBoxA(Hwnd(owner), text, caption, MB_OK);
}

// The quit message goes to the calling thread's queue, so this must run on the thread whose loop
// should end.
static void PostQuit() { PostQuitMessage(0); }

static unsigned ModuleFileName(Handle instance, char* buffer, unsigned size) {
  return GetModuleFileNameA(static_cast<HMODULE>(instance), buffer, size);
}

static int ProfileInt(const char* section, const char* key, int default_value, const char* path) {
  // A missing key gives the default.
  return static_cast<int>(GetPrivateProfileIntA(section, key, default_value, path));
}

static bool ProfileWriteString(const char* section, const char* key, const char* value, const char* path) {
  // A null value deletes the key.
  return WritePrivateProfileStringA(section, key, value, path) != 0;
}

// Wraps to 0 after about 49.7 days. Unsigned differences survive that: from 4294967291 to 3 is 8
// ms.
static std::uint32_t Millis() { return timeGetTime(); }

// Fixed paths are Windows paths already.
static std::FILE* OpenFixedPath(const char* path) { return std::fopen(path, "rb"); }

static const PlatformServices kServices = {
    .name = "win32",
    .register_window_class = RegisterWindowClass,
    .unregister_window_class = UnregisterWindowClass,
    .enter_display_mode = EnterDisplayMode,
    .restore_display_mode = RestoreDisplayMode,
    .desktop_bits_per_pixel = DesktopBitsPerPixel,
    .create_window = CreatePopupWindow,
    .show_window = ShowPluginWindow,
    .hide_window_async = HideWindowAsync,
    .set_foreground_window = SetForeground,
    .set_focus = SetKeyboardFocus,
    .destroy_window = DestroyPluginWindow,
    .window_position = WindowPosition,
    .get_dc = WindowDC,
    .release_dc = ReleaseWindowDC,
    .set_pixel_format = SetGLPixelFormat,
    .create_gl_context = CreateContext,
    .make_current = MakeCurrent,
    .delete_gl_context = DeleteGLContext,
    .swap_buffers = Swap,
    .make_current_here = MakeCurrentHere,
    .on_window_thread = OnWindowThread,
    .leave_current = LeaveCurrent,
    .current_gl = CurrentGL,
    .restore_gl = RestoreGL,
    .post_message = PostToWindow,
    .show_cursor = ShowMouseCursor,
    .message_box = ShowMessageBox,
    .post_quit = PostQuit,
    .module_file_name = ModuleFileName,
    .profile_int = ProfileInt,
    .profile_write_string = ProfileWriteString,
    .millis = Millis,
    .open_fixed_path = OpenFixedPath,
};

// DllMain calls this under the loader lock, so work added here must not load libraries or wait for
// other threads.
void Install() { SetPlatform(&kServices); }

}  // namespace plat::win32
