// The web backend: canvas, WebGL context through SDL 1, page boxes, settings
// in localStorage, clocks.
#include "platform/web/web.h"

#include <SDL/SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/gl.h"
#include "platform/posix/posix.h"
#include "platform/posix/window_classes.h"

namespace plat::web {

static constexpr int kCanvasWidth = 640;
static constexpr int kCanvasHeight = 480;
static constexpr char kStorageKeyPrefix[] = "glimmerax:";

struct Window {
  WindowProc proc = nullptr;
  bool destroy_sent = false;
};

static Window* g_window = nullptr;
static PixelFormatRequest g_pixel_format = {32, 8, 8, 8, 16, true};
static bool g_video_set = false;     // SDL's WebGL context exists (it lives as long as the page)
static bool g_context_alive = false;  // the plug-in's context: made and not deleted
static bool g_current = false;
static bool g_quit = false;
static bool g_virtual_clock = false;
static std::uint32_t g_clock_ms = 0;
static std::uint64_t g_frames = 0;

static int g_context_token;  // the one GL context handle
static int g_buffer_width = kCanvasWidth;
static int g_buffer_height = kCanvasHeight;

static Window* AsWindow(Handle h) { return static_cast<Window*>(h); }

static bool SendToProc(Window* w, unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (!w || !w->proc) return false;
  return w->proc(w, message, wparam, lparam);
}

// --- window class, display mode, window ---------------------------------------

static bool RegisterWindowClass(Handle, const char* class_name, WindowProc proc) {
  return posix::RegisterWindowClass(class_name, proc);
}

static void UnregisterWindowClass(const char* class_name, Handle) { posix::UnregisterWindowClass(class_name); }

// The page is the screen: its mode is whatever the plug-in asks for.
static bool EnterDisplayMode(int, int, int) { return true; }
static void RestoreDisplayMode() {}
static int DesktopBitsPerPixel() { return 32; }

static Handle CreateWindow(const char* class_name, const char*, int, int, int, int, Handle) {
  const WindowProc proc = posix::WindowClassProc(class_name);
  if (!proc || g_window) return nullptr;
  g_window = new Window{proc, false};
  SendToProc(g_window, kWmCreate, 0, 0);
  return g_window;
}

// The canvas is where the page put it; the window reports the origin.
static void ShowWindow(Handle h) {
  EM_ASM({
    if (Module.glimmeraxShowCanvas) Module.glimmeraxShowCanvas();
  });
  SendToProc(AsWindow(h), kWmMove, 0, 0);
}

static void SetForegroundWindow(Handle) {}

static void SetFocus(Handle) {
  EM_ASM({
    if (Module.canvas && Module.canvas.focus) Module.canvas.focus();
  });
}

static void DestroyWindow(Handle h) {
  Window* w = AsWindow(h);
  if (!w) return;
  if (!w->destroy_sent) {
    w->destroy_sent = true;
    SendToProc(w, kWmDestroy, 0, 0);
  }
  if (g_window == w) g_window = nullptr;
  delete w;
}

static bool WindowPosition(Handle h, int* left, int* top) {
  if (!AsWindow(h)) return false;
  *left = 0;
  *top = 0;
  return true;
}

// --- GL context ------------------------------------------------------------------

static Handle GetDC(Handle window) { return window; }
static void ReleaseDC(Handle, Handle) {}

static bool SetPixelFormat(Handle, const PixelFormatRequest& request) {
  g_pixel_format = request;
  return true;
}

// SDL 1 makes the WebGL context and sets up the immediate-mode emulation on
// it. The canvas has no alpha plane, so blending by destination alpha reads
// 1 as on the Windows screen. The context stays for the page's life: a later
// Init gets it again with the emulation's state as the plug-in leaves it.
static Handle CreateGLContext(Handle dc) {
  if (!AsWindow(dc)) return nullptr;
  if (!g_video_set) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "glimmerax: cannot start the video: %s\n", SDL_GetError());
      return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, g_pixel_format.red_bits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, g_pixel_format.green_bits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, g_pixel_format.blue_bits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, g_pixel_format.depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, g_pixel_format.double_buffer ? 1 : 0);
    if (!SDL_SetVideoMode(kCanvasWidth, kCanvasHeight, 32, SDL_OPENGL)) {
      std::fprintf(stderr, "glimmerax: cannot make the WebGL context: %s\n", SDL_GetError());
      return nullptr;
    }
    g_video_set = true;
  }
  g_context_alive = true;
  g_current = true;
  return &g_context_token;
}

static void MakeCurrent(Handle, Handle gl_context) { g_current = gl_context != nullptr && g_context_alive; }

// The page runs every entry on its one thread: the context stays current there.
static bool MakeCurrentHere(Handle dc, Handle gl_context) {
  if (!g_current) MakeCurrent(dc, gl_context);
  return g_current;
}
static bool OnWindowThread(Handle) { return true; }
static void LeaveCurrent() {}
static void PostToWindow(Handle window, unsigned message) { SendToProc(AsWindow(window), message, 0, 0); }

static void DeleteGLContext(Handle gl_context) {
  if (!gl_context) return;
  g_context_alive = false;
  g_current = false;
}

// The browser shows the canvas when the frame's callback returns.
static void SwapBuffers(Handle) {
  if (g_current) ++g_frames;
}

// --- cursor, boxes, quit ------------------------------------------------------------

static void ShowCursor(bool show) {
  EM_ASM({
    if (Module.canvas) Module.canvas.style.cursor = $0 ? "" : "none";
  }, show);
}

// A box over the canvas and a console.error line; the call returns at once
// (a page cannot wait for a click), and the page keeps the box up until the
// user closes it.
EM_JS(void, ShowPageBox, (const char* caption_utf8, const char* text_utf8), {
  var caption = UTF8ToString(caption_utf8);
  var text = UTF8ToString(text_utf8);
  console.error(caption + ": " + text.trimEnd());
  if (Module.glimmeraxMessageBox) Module.glimmeraxMessageBox(caption, text);
});

static void MessageBox(Handle, const char* text, const char* caption) {
  ShowPageBox(caption ? caption : "", text ? text : "");
}

static void PostQuit() { g_quit = true; }

static unsigned ModuleFileName(Handle, char* buffer, unsigned size) {
  if (!buffer || size == 0) return 0;
  const std::string name = std::string(kSettingsFolder) + "\\Glimmerax";
  const unsigned length = static_cast<unsigned>(name.size() < size ? name.size() : size - 1);
  name.copy(buffer, length);
  buffer[length] = '\0';
  return length;
}

// --- private profile in localStorage --------------------------------------------------
// Each ini file is one localStorage entry holding the file's text. Before a
// read the entry is written to the file in the page's memory file system;
// after a write the file goes back to the entry. The ini semantics are the
// posix ones.

static std::string NativePath(const char* path) {
  std::string p(path ? path : "");
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// A missing entry (or no localStorage) is a missing file.
EM_JS(void, LoadProfileFile, (const char* file_utf8, const char* prefix_utf8), {
  var file = UTF8ToString(file_utf8);
  var key = UTF8ToString(prefix_utf8) + file;
  var text = null;
  try { text = window.localStorage.getItem(key); } catch (e) { text = null; }
  try {
    if (text === null) {
      if (FS.analyzePath(file).exists) FS.unlink(file);
      return;
    }
    var slash = file.lastIndexOf("/");
    if (slash > 0) FS.mkdirTree(file.substring(0, slash));
    FS.writeFile(file, text);
  } catch (e) {
    console.warn("glimmerax: settings file " + file + ": " + e);
  }
});

EM_JS(int, StoreProfileFile, (const char* file_utf8, const char* prefix_utf8), {
  var file = UTF8ToString(file_utf8);
  var key = UTF8ToString(prefix_utf8) + file;
  try {
    window.localStorage.setItem(key, FS.readFile(file, {encoding: "utf8"}));
    return 1;
  } catch (e) {
    console.warn("glimmerax: cannot keep the settings: " + e);
    return 0;
  }
});

static void LoadProfile(const std::string& file) { LoadProfileFile(file.c_str(), kStorageKeyPrefix); }

static bool StoreProfile(const std::string& file) { return StoreProfileFile(file.c_str(), kStorageKeyPrefix) != 0; }

static int ProfileInt(const char* section, const char* key, int default_value, const char* path) {
  LoadProfile(NativePath(path));
  return posix::ProfileInt(section, key, default_value, path);
}

static bool ProfileWriteString(const char* section, const char* key, const char* value, const char* path) {
  const std::string file = NativePath(path);
  LoadProfile(file);
  if (!posix::ProfileWriteString(section, key, value, path)) return false;
  return StoreProfile(file);
}

// --- clock and files ----------------------------------------------------------------

static std::uint32_t Millis() {
  if (g_virtual_clock) return g_clock_ms;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
}

static std::FILE* OpenFixedPath(const char* path) { return posix::OpenFixedPath(path); }

static const PlatformServices kServices = {
    .name = "web",
    .register_window_class = RegisterWindowClass,
    .unregister_window_class = UnregisterWindowClass,
    .enter_display_mode = EnterDisplayMode,
    .restore_display_mode = RestoreDisplayMode,
    .desktop_bits_per_pixel = DesktopBitsPerPixel,
    .create_window = CreateWindow,
    .show_window = ShowWindow,
    .hide_window_async = [](Handle) {},  // one thread: Quit never comes from elsewhere
    .set_foreground_window = SetForegroundWindow,
    .set_focus = SetFocus,
    .destroy_window = DestroyWindow,
    .window_position = WindowPosition,
    .get_dc = GetDC,
    .release_dc = ReleaseDC,
    .set_pixel_format = SetPixelFormat,
    .create_gl_context = CreateGLContext,
    .make_current = MakeCurrent,
    .delete_gl_context = DeleteGLContext,
    .swap_buffers = SwapBuffers,
    .make_current_here = MakeCurrentHere,
    .on_window_thread = OnWindowThread,
    .leave_current = LeaveCurrent,
    .current_gl = nullptr,  // the host draws no GL of its own
    .restore_gl = nullptr,
    .post_message = PostToWindow,
    .show_cursor = ShowCursor,
    .message_box = MessageBox,
    .post_quit = PostQuit,
    .module_file_name = ModuleFileName,
    .profile_int = ProfileInt,
    .profile_write_string = ProfileWriteString,
    .millis = Millis,
    .open_fixed_path = OpenFixedPath,
};

const PlatformServices& Services() { return kServices; }

void Install() {
  if (g_window) DestroyWindow(g_window);
  posix::ClearWindowClasses();
  posix::SetRoot(kRoot);
  g_quit = false;
  g_frames = 0;
  g_context_alive = false;
  g_current = false;
  SetPlatform(&kServices);
}

void PumpEvents() {
  if (!g_video_set) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
}

void UseVirtualClock(bool on) { g_virtual_clock = on; }
void SetClock(std::uint32_t ms) { g_clock_ms = ms; }

// A first key-down: repeat count 1, no scan code.
static constexpr std::intptr_t kPressLparam = 1;

bool InjectKey(unsigned virtual_key) {
  if (!g_window || g_window->destroy_sent) return false;
  return SendToProc(g_window, kWmKeyDown, virtual_key, kPressLparam);
}

bool QuitPosted() { return g_quit; }
void ClearQuit() { g_quit = false; }
std::uint64_t FrameCount() { return g_frames; }

bool ReadFrame(std::uint8_t* rgba) {
  if (!g_current) return false;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, kCanvasWidth, kCanvasHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return true;
}

void SetDrawingBuffer(int width, int height) {
  if (width <= 0 || height <= 0) return;
  g_buffer_width = width;
  g_buffer_height = height;
  EM_ASM({
    var c = Module.canvas;
    if (c && (c.width !== $0 || c.height !== $1)) {
      c.width = $0;
      c.height = $1;
    }
  }, width, height);
}

void StartFrame() {
  if (!g_current) return;
  StartImmediateFrame();
  glViewport(0, 0, g_buffer_width, g_buffer_height);
  // The emulation's temporary vertex buffers come in two sets that trade
  // places each frame, so that a frame never writes into a buffer the one
  // before still draws from (which makes SwiftShader wait); its own main
  // loop does this, the page's loop calls it here.
  EM_ASM({
    if (typeof GL !== 'undefined' && GL.currentContext && GL.newRenderingFrameStarted) GL.newRenderingFrameStarted();
  });
}

const char* ProfileStorageKeyPrefix() { return kStorageKeyPrefix; }

}  // namespace plat::web
