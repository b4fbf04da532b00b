// The sdl backend: SDL2 window, GL context, events and message boxes.
#include "platform/sdl/sdl.h"

#include <SDL.h>

#include <cstdio>

#include "platform/gl.h"
#include "platform/posix/posix.h"
#include "platform/posix/window_classes.h"

namespace plat::sdl {

// Turns the calls of a Win32-style plug-in into SDL2 calls and SDL2 events back into window
// messages. Start brings up SDL's video, then the plug-in, through the table Services returns,
// registers a class, makes its one window and creates a GL context. From then on PumpEvents feeds
// the events to the window's procedure, and PrepareFrame sets the viewport for each picture. The
// state is kept in file-level variables without locks, so the calls belong on one thread. Stop
// destroys a window still open before it shuts SDL's video down.
static constexpr int kPictureWidth = 640;
static constexpr int kPictureHeight = 480;

// Its address is the handle the plug-in holds, both as window and as device context, since GetDC
// hands the window back. CreateWindow allocates it and DestroyWindow deletes it, after which both
// handles dangle.
struct Window {
  SDL_Window* sdl = nullptr;
  WindowProc proc = nullptr;
  bool destroy_sent = false;  // WM_DESTROY already delivered (closed by the user)
};

static WindowSettings g_settings;
static bool g_started = false;
// Kept apart from the window because the mode may be entered before there is one: CreateWindow
// reads it to choose its flags.
static bool g_fullscreen_mode = false;   // the plug-in entered its display mode
static bool g_quit_posted = false;
static Window* g_window = nullptr;        // the one window of the run
// The context last made current through these functions, null when there is none. SwapBuffers and
// PrepareFrame do nothing while it is null.
static SDL_GLContext g_current = nullptr;
static PixelFormatRequest g_pixel_format = {16, 8, 8, 8, 16, true};
static std::vector<std::string> g_captions;

static Window* AsWindow(Handle h) { return static_cast<Window*>(h); }

// A missing window or procedure counts as a message not handled: false. The procedure runs inside
// this call and may itself call the services, so callers set their state first.
static bool SendToProc(Window* w, unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (!w || !w->proc) return false;
  return w->proc(w, message, wparam, lparam);
}

// --- window class and display mode ------------------------------------------

static bool RegisterWindowClass(Handle, const char* class_name, WindowProc proc) {
  return posix::RegisterWindowClass(class_name, proc);
}

static void UnregisterWindowClass(const char* class_name, Handle) { posix::UnregisterWindowClass(class_name); }

static void ApplyFullscreen(bool on) {
  if (g_window && g_window->sdl) SDL_SetWindowFullscreen(g_window->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// The requested mode is ignored and the call succeeds: whether it means full screen is up to the
// settings given to Start. An existing window changes at once, a later one gets the flag in
// CreateWindow.
static bool EnterDisplayMode(int, int, int) {
  g_fullscreen_mode = g_settings.fullscreen;
  ApplyFullscreen(g_fullscreen_mode);
  return true;
}

static void RestoreDisplayMode() {
  if (g_fullscreen_mode) ApplyFullscreen(false);
  g_fullscreen_mode = false;
}

// SDL_BITSPERPIXEL counts the bits in use, not the storage: a desktop in SDL_PIXELFORMAT_RGB888
// gives 24 although a pixel takes 4 bytes. 0 means that SDL could not tell the mode.
static int DesktopBitsPerPixel() {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(g_settings.display, &mode) != 0) return 0;
  return static_cast<int>(SDL_BITSPERPIXEL(mode.format));
}

// --- window -------------------------------------------------------------------

static void SetGLAttributes(const PixelFormatRequest& r) {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, r.red_bits);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, r.green_bits);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, r.blue_bits);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, r.depth_bits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, r.double_buffer ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
}

static Handle CreateWindow(const char* class_name, const char* title, int, int, int width, int height, Handle) {
  const WindowProc proc = posix::WindowClassProc(class_name);
  // The class must be registered first, and a second window is refused while one exists, since the
  // event code knows only g_window.
  if (!proc || g_window) return nullptr;
  // X11 picks the visual when the window is made, so the pixel format the
  // context set-up asks for later is applied here already.
  SetGLAttributes(g_pixel_format);
  const int display = g_settings.display;
  // Hidden until ShowWindow, so that WM_CREATE is handled before anything appears. With high DPI
  // allowed, the drawable can have more pixels than the window's size says, which is why
  // PrepareFrame asks for the drawable size.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (g_fullscreen_mode) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* sdl = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                     SDL_WINDOWPOS_CENTERED_DISPLAY(display), width, height, flags);
  if (!sdl) {
    std::fprintf(stderr, "glimmerax: cannot create the window: %s\n", SDL_GetError());
    return nullptr;
  }
  // 640 / 4 by 480 / 4: the user cannot shrink the window below 160 x 120.
  SDL_SetWindowMinimumSize(sdl, kPictureWidth / 4, kPictureHeight / 4);
  // g_window is set before WM_CREATE goes out, so that the procedure already finds the window in
  // place if it calls back into the services.
  g_window = new Window{sdl, proc, false};
  SendToProc(g_window, kWmCreate, 0, 0);
  return g_window;
}

// As on Windows, the first showing of a window reports where it is.
static void ShowWindow(Handle h) {
  Window* w = AsWindow(h);
  if (!w) return;
  SDL_ShowWindow(w->sdl);
  int x = 0, y = 0;
  SDL_GetWindowPosition(w->sdl, &x, &y);
  // Packed as WM_MOVE has it, x in the low 16 bits and y in the next 16: x = 100, y = 50 gives 50
  // * 65536 + 100 = 3276900. The mask keeps the sign bits of a negative x out of the y half.
  SendToProc(w, kWmMove, 0, (x & 0xFFFF) | ((y & 0xFFFF) << 16));
}

static void SetForegroundWindow(Handle h) {
  if (Window* w = AsWindow(h)) SDL_RaiseWindow(w->sdl);
}

static void SetFocus(Handle) {
  // Raising the window gives it the focus; asking X for it directly fails
  // while the window is not yet mapped.
}

static void DestroyWindow(Handle h) {
  Window* w = AsWindow(h);
  if (!w) return;
  // A window the user closed has had its WM_DESTROY from CloseWindow; the flag keeps the procedure
  // from getting it twice.
  if (!w->destroy_sent) {
    w->destroy_sent = true;
    SendToProc(w, kWmDestroy, 0, 0);
  }
  SDL_DestroyWindow(w->sdl);
  // Lets CreateWindow make a new window and stops events from reaching the deleted one.
  if (g_window == w) g_window = nullptr;
  delete w;
}

static bool WindowPosition(Handle h, int* left, int* top) {
  Window* w = AsWindow(h);
  if (!w || !w->sdl) return false;
  SDL_GetWindowPosition(w->sdl, left, top);
  return true;
}

// --- GL context ---------------------------------------------------------------

static Handle GetDC(Handle window) { return window; }

static void ReleaseDC(Handle, Handle) {}

static bool SetPixelFormat(Handle, const PixelFormatRequest& request) {
  // Kept for the next CreateWindow as well, because the window at hand already has its visual.
  g_pixel_format = request;
  SetGLAttributes(request);
  return true;
}

static Handle CreateGLContext(Handle dc) {
  Window* w = AsWindow(dc);
  if (!w) return nullptr;
  SDL_GLContext context = SDL_GL_CreateContext(w->sdl);
  if (!context) {
    std::fprintf(stderr, "glimmerax: cannot create the OpenGL context: %s\n", SDL_GetError());
    return nullptr;
  }
  // SDL_GL_CreateContext also makes the new context current, so no MakeCurrent is needed here. The
  // swap interval below acts on the current context and therefore has to follow the creation.
  g_current = context;
  // Render runs at the module's own cadence, not the display's.
  SDL_GL_SetSwapInterval(0);
  return context;
}

static void MakeCurrent(Handle dc, Handle gl_context) {
  Window* w = AsWindow(dc);
  // A null context, or a null window, means release: nothing is current afterwards.
  if (!gl_context || !w) {
    SDL_GL_MakeCurrent(w ? w->sdl : (g_window ? g_window->sdl : nullptr), nullptr);
    g_current = nullptr;
    return;
  }
  // g_current changes only when SDL accepts the switch; on failure it keeps its earlier value.
  if (SDL_GL_MakeCurrent(w->sdl, static_cast<SDL_GLContext>(gl_context)) == 0) g_current = gl_context;
}

// The player calls every entry from its main thread: the context stays current there.
static bool MakeCurrentHere(Handle dc, Handle gl_context) {
  // The switch is skipped only when SDL agrees with g_current, as other code may have changed the
  // current context behind this record.
  if (gl_context && g_current == gl_context && SDL_GL_GetCurrentContext() == gl_context) return true;
  MakeCurrent(dc, gl_context);
  return gl_context && g_current == gl_context;
}
static bool OnWindowThread(Handle) { return true; }
static void LeaveCurrent() {}
// Nothing is queued: the procedure has handled the message by the time this returns, and its
// result is dropped.
static void PostToWindow(Handle window, unsigned message) { SendToProc(AsWindow(window), message, 0, 0); }

static void DeleteGLContext(Handle gl_context) {
  if (!gl_context) return;
  // Forgotten before the deletion, so that SwapBuffers and PrepareFrame stop until another context
  // is current.
  if (g_current == gl_context) g_current = nullptr;
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl_context));
}

static void SwapBuffers(Handle dc) {
  Window* w = AsWindow(dc);
  if (w && g_current) SDL_GL_SwapWindow(w->sdl);
}

// --- cursor, boxes, quit --------------------------------------------------------

static void ShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

static void MessageBox(Handle owner, const char* text, const char* caption) {
  const char* c = caption ? caption : "";
  const char* t = text ? text : "";
  // Recorded before the dialogs setting is looked at, so MessageBoxCaptions also lists boxes that
  // went to stderr alone.
  g_captions.push_back(c);
  std::string line = t;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::fprintf(stderr, "%s: %s\n", c, line.c_str());
  // The box below blocks until it is dismissed; the flush gets the line out before that.
  std::fflush(stderr);
  if (!g_settings.dialogs) return;
  Window* w = AsWindow(owner);
  // Only this exact caption gets the error icon. The box shows the text untrimmed; the line breaks
  // at its end are removed for stderr only.
  const Uint32 kind = std::string(c) == "Plug-In: ERROR" ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  if (SDL_ShowSimpleMessageBox(kind, c, t, w ? w->sdl : nullptr) != 0)
    std::fprintf(stderr, "glimmerax: cannot show the message box: %s\n", SDL_GetError());
}

// Only raises a flag: the host has to ask QuitPosted and end its loop itself. The next Start
// lowers it again.
static void PostQuit() { g_quit_posted = true; }

static unsigned ModuleFileName(Handle, char* buffer, unsigned size) { return posix::ModuleFileName(buffer, size); }

// Plain function pointers without a context argument, which is why the backend's state lives in
// file-level variables. The table is constant and lasts as long as the program, so the reference
// from Services stays valid after Stop.
static const PlatformServices kServices = {
    .name = "sdl",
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
    .profile_int = posix::ProfileInt,
    .profile_write_string = posix::ProfileWriteString,
    .millis = posix::Millis,
    .open_fixed_path = posix::OpenFixedPath,
};

const PlatformServices& Services() { return kServices; }

// --- host side ------------------------------------------------------------------

bool Start(const WindowSettings& settings, std::string* error) {
  g_settings = settings;
  g_quit_posted = false;
  g_captions.clear();
  g_fullscreen_mode = false;
  // Without a display server SDL would probe on and settle for a driver that
  // shows nothing; a console driver (kmsdrm) can still be asked for by name.
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // A variable that is set but empty counts as not set, here and for the two display variables.
  const bool named = asked && *asked;
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if (!named && !(x11 && *x11) && !(wayland && *wayland)) {
    *error = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  // The driver of the display that is named: probing Wayland without one
  // prints lines of its own, and a dead X display is then not what SDL names.
  const bool x11_only = !named && !(wayland && *wayland);
  if (x11_only) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // Ctrl+C in the terminal arrives as SDL_QUIT, like closing the window.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = x11_only ? std::string("display ") + x11 + " does not answer (DISPLAY=" + x11 + ")" : SDL_GetError();
    return false;
  }
  // SDL falls back to drivers that show nothing; take them only when asked for.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !named) {
    // Start fails here after SDL's video came up, and g_started is still false, so Stop would not
    // shut it down; it is undone on the spot.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    *error = "no display that shows a window (SDL chose its " + driver + " driver)";
    return false;
  }
  g_started = true;
  return true;
}

void Stop() {
  // The window goes first, while SDL's video is still up, and its procedure may get WM_DESTROY
  // during this call.
  if (g_window) DestroyWindow(g_window);
  if (g_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_started = false;
  posix::ClearWindowClasses();
}

int DisplayCount() { return SDL_GetNumVideoDisplays(); }

bool QuitPosted() { return g_quit_posted; }

// A first key-down: repeat count 1, no scan code.
static constexpr std::intptr_t kPressLparam = 1;

// Goes straight to the procedure, past Dispatch, so the code for F11 arrives as a key instead of
// toggling full screen. The result is the procedure's own: false can also mean that it did not
// handle the key.
bool InjectKey(unsigned virtual_key) {
  if (!g_window || g_window->destroy_sent) return false;
  return SendToProc(g_window, kWmKeyDown, virtual_key, kPressLparam);
}

const std::vector<std::string>& MessageBoxCaptions() { return g_captions; }

// Windows virtual-key codes of the SDL keys that have one.
static unsigned VirtualKeyOf(SDL_Keycode key) {
  // The range tests rely on both sides numbering these keys in sequence: SDLK_c is 2 past SDLK_a
  // and gives kVkA + 2. Keypad 0 comes after keypad 9 in SDL's order, so it has its own case
  // below.
  if (key >= SDLK_a && key <= SDLK_z) return kVkA + static_cast<unsigned>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return kVk0 + static_cast<unsigned>(key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + static_cast<unsigned>(key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return kVkNumpad1 + static_cast<unsigned>(key - SDLK_KP_1);
  switch (key) {
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_BACKSPACE: return kVkBack;
    case SDLK_TAB: return kVkTab;
    case SDLK_RETURN: case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return kVkShift;
    case SDLK_LCTRL: case SDLK_RCTRL: return kVkControl;
    case SDLK_LALT: case SDLK_RALT: return kVkMenu;
    case SDLK_PAUSE: return kVkPause;
    case SDLK_CAPSLOCK: return kVkCapital;
    case SDLK_SPACE: return kVkSpace;
    case SDLK_PAGEUP: return kVkPrior;
    case SDLK_PAGEDOWN: return kVkNext;
    case SDLK_END: return kVkEnd;
    case SDLK_HOME: return kVkHome;
    case SDLK_LEFT: return kVkLeft;
    case SDLK_UP: return kVkUp;
    case SDLK_RIGHT: return kVkRight;
    case SDLK_DOWN: return kVkDown;
    case SDLK_INSERT: return kVkInsert;
    case SDLK_DELETE: return kVkDelete;
    case SDLK_KP_0: return kVkNumpad0;
    case SDLK_KP_MULTIPLY: return kVkMultiply;
    case SDLK_KP_PLUS: return kVkAdd;
    case SDLK_KP_MINUS: return kVkSubtract;
    case SDLK_KP_PERIOD: return kVkDecimal;
    case SDLK_KP_DIVIDE: return kVkDivide;
    // 0 stands for a key without a code; Dispatch drops it.
    default: return 0;
  }
}

static bool IsFullscreenToggle(const SDL_KeyboardEvent& k) {
  if (k.keysym.sym == SDLK_F11) return true;
  // KMOD_ALT matches either Alt key. Enter without Alt is no toggle and reaches the procedure as
  // kVkReturn.
  return (k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT);
}

static void ToggleFullscreen() {
  if (!g_window) return;
  // Asks SDL for the window's actual state, since g_fullscreen_mode records only the plug-in's
  // display mode and is not changed by the toggle.
  const bool on = (SDL_GetWindowFlags(g_window->sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  ApplyFullscreen(!on);
}

// The user closed the window: WM_CLOSE, whose default handling destroys the
// window (WM_DESTROY). The SDL window itself stays, hidden, until the plug-in
// destroys it in Quit.
static void CloseWindow() {
  Window* w = g_window;
  if (!w || w->destroy_sent) return;
  // True means the procedure dealt with WM_CLOSE itself, and the window stays open.
  if (SendToProc(w, kWmClose, 0, 0)) return;
  // From here on Dispatch and InjectKey send the window nothing more, and DestroyWindow will not
  // repeat WM_DESTROY.
  w->destroy_sent = true;
  SDL_HideWindow(w->sdl);
  SendToProc(w, kWmDestroy, 0, 0);
}

static void Dispatch(const SDL_Event& e) {
  // Read anew for each event, because the handling of the one before may have destroyed the
  // window.
  Window* w = g_window;
  switch (e.type) {
    case SDL_QUIT:
      // SDL also queues SDL_QUIT when its last window is asked to close, so one click can bring
      // both events. Once the first has led to WM_DESTROY, the second finds destroy_sent set and
      // does nothing.
      CloseWindow();
      break;
    case SDL_WINDOWEVENT:
      if (!w || w->destroy_sent) break;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        CloseWindow();
      } else if (e.window.event == SDL_WINDOWEVENT_MOVED) {
        const std::intptr_t lparam = (e.window.data1 & 0xFFFF) | ((e.window.data2 & 0xFFFF) << 16);
        SendToProc(w, kWmMove, 0, lparam);
      }
      break;
    case SDL_KEYDOWN: {
      if (!w || w->destroy_sent) break;
      if (IsFullscreenToggle(e.key)) {
        // Repeats of a held key are swallowed without toggling; otherwise the window would flip
        // back and forth until the key is released.
        if (!e.key.repeat) ToggleFullscreen();
        break;
      }
      const unsigned vk = VirtualKeyOf(e.key.keysym.sym);
      if (!vk) break;
      // Repeat count 1, the scan code, and bit 30 for an auto-repeat.
      const std::intptr_t lparam =
          1 | ((e.key.keysym.scancode & 0xFF) << 16) | (e.key.repeat ? (1 << 30) : 0);
      SendToProc(w, kWmKeyDown, vk, lparam);
      break;
    }
    default:
      break;
  }
}

void PumpEvents(int timeout_ms) {
  SDL_Event e;
  if (timeout_ms > 0) {
    if (!SDL_WaitEventTimeout(&e, timeout_ms)) return;
    // The wait has already taken this event off the queue, so it must be dispatched before the
    // rest is polled.
    Dispatch(e);
  }
  while (SDL_PollEvent(&e)) Dispatch(e);
}

void PrepareFrame() {
  if (!g_window || !g_current) return;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g_window->sdl, &w, &h);
  if (w <= 0 || h <= 0) return;
  // Fits the width first and falls back to the height if that is too tall. 1920 x 1080 would need
  // 1440 rows, so the picture becomes 1440 x 1080 at x = 240; 800 x 800 gives 800 x 600 at y =
  // 100.
  int vw = w, vh = w * kPictureHeight / kPictureWidth;
  if (vh > h) {
    vh = h;
    vw = h * kPictureWidth / kPictureHeight;
  }
  const int x = (w - vw) / 2, y = (h - vh) / 2;
  glViewport(x, y, vw, vh);
  if (vw == w && vh == h) return;

  // The clear colour and the scissor switch belong to the plug-in's GL state; they are read here
  // and put back after the bars are drawn.
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  // glClear ignores the viewport and is bounded by the scissor box alone; without it each bar
  // would wipe the whole window.
  glEnable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  auto clear_bar = [](int bx, int by, int bw, int bh) {
    if (bw <= 0 || bh <= 0) return;
    glScissor(bx, by, bw, bh);
    glClear(GL_COLOR_BUFFER_BIT);
  };
  if (vw < w) {  // pillar box: bars left and right
    clear_bar(0, 0, x, h);
    // The width is what remains, not x again, so that an odd pixel is covered: at 1921 x 1080 the
    // left bar is 240 wide and this one 241.
    clear_bar(x + vw, 0, w - x - vw, h);
  } else {       // letter box: bars below and above
    clear_bar(0, 0, w, y);
    clear_bar(0, y + vh, w, h - y - vh);
  }
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  if (!scissor) glDisable(GL_SCISSOR_TEST);
}

}  // namespace plat::sdl
