// The display window, its GL context with the run's projection, and the
// default GL state.
#include "shell/display.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "platform/gl.h"
#include "shell/camera.h"
#include "shell/fatal.h"
#include "shell/hooks.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/records.h"
#include "shell/settings.h"

// Just under a quarter turn, as single precision holds 0.78539777.
static constexpr float kHalfFieldOfView = 0.7853977680206299f;
static constexpr double kAspect = 1.2999999523162842;  // 1.3f, not 4/3
static constexpr double kNearPlane = 4.0;
static constexpr double kFarPlane = 4096.0;
static constexpr float kInitialViewHeight = 40.0f;
static constexpr int kTrueColourBits = 32;

// The depth of the display mode Init set, which the pixel format matches.
static int g_screen_bits = kScreenBits;

bool RegisterPluginWindowClass(VisModule* module) {
  return plat::Platform().register_window_class(module->library_instance, kWindowClassName, PluginWindowProc);
}

// Current Windows may refuse 16 bits per pixel; 640 x 480 is then asked for
// at 32 bits, then at the desktop's own depth, each depth once.
void EnterFullScreenMode() {
  const auto& p = plat::Platform();
  const int depths[] = {kScreenBits, kTrueColourBits, p.desktop_bits_per_pixel()};
  for (std::size_t i = 0; i < std::size(depths); ++i) {
    const int bits = depths[i];
    if (bits <= 0 || std::find(depths, depths + i, bits) != depths + i) continue;
    if (p.enter_display_mode(kScreenWidth, kScreenHeight, bits)) {
      g_screen_bits = bits;
      return;
    }
  }
  g_screen_bits = kScreenBits;
  ReportFatalError("SYS: Unable to allocate fullscreen device context. Quitting...\n");
}

plat::Handle CreatePluginWindow(VisModule* module) {
  g_window = plat::Platform().create_window(kWindowClassName, kWindowTitle, 0, 0, kScreenWidth, kScreenHeight,
                                            module->library_instance);
  return g_window;
}

// Without a format or a context nothing can be drawn: report it, and go on
// as the fatal path does (GL calls without a context do nothing).
static void MakeGLContextCurrent(plat::Handle device_context) {
  const auto& p = plat::Platform();
  const plat::PixelFormatRequest request = {
      .color_bits = g_screen_bits, .red_bits = 8, .green_bits = 8, .blue_bits = 8, .depth_bits = 16, .double_buffer = true};
  if (!p.set_pixel_format(device_context, request)) {
    ReportFatalError("SYS: Unable to set a pixel format. Quitting...\n");
    return;
  }
  g_gl_context = p.create_gl_context(device_context);
  if (g_gl_context)
    p.make_current(device_context, g_gl_context);
  else
    ReportFatalError("SYS: Unable to create an OpenGL context. Quitting...\n");
}

// The run's one projection: a 90-degree vertical field of view at a width
// to height ratio of 1.3.
static void SetProjection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double top = kNearPlane * std::tan(static_cast<double>(kHalfFieldOfView));
  const double right = kAspect * top;
  glFrustum(-right, right, -top, top, kNearPlane, kFarPlane);
}

void CreateGLContext(plat::Handle window, plat::Handle device_context) {
  (void)window;
  MakeGLContextCurrent(device_context);
  g_plugin_hooks.setup_world();
  SetProjection();
  g_level.view_origin[1] = kInitialViewHeight;
}

void ApplyDefaultGLState() {
  glFlush();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glEnable(GL_DEPTH_TEST);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glPolygonMode(GL_FRONT, GL_FILL);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_POLYGON_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_ALPHA_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Set by a Render that found the context held by the window's thread, until
// that thread has taken the request: one message at a time in the queue.
static std::atomic<bool> g_release_asked{false};

void TakeGLContext() {
  if (!g_gl_context) return;
  const auto& p = plat::Platform();
  if (p.make_current_here(g_device_context, g_gl_context)) return;
  if (g_window && !g_release_asked.exchange(true)) p.post_message(g_window, plat::kWmReleaseGLContext);
}

void HandBackGLContext() {
  const auto& p = plat::Platform();
  if (g_gl_context && g_window && !p.on_window_thread(g_window)) p.leave_current();
}

void LeaveGLContext() {
  g_release_asked = false;
  if (g_gl_context) plat::Platform().leave_current();
}

HostGL SaveHostGL() {
  const auto& p = plat::Platform();
  HostGL host = {nullptr, nullptr, p.current_gl != nullptr && p.restore_gl != nullptr};
  if (host.known) p.current_gl(&host.dc, &host.gl_context);
  return host;
}

void RestoreHostGL(const HostGL& host) {
  if (host.known)
    plat::Platform().restore_gl(host.dc, host.gl_context);
  else
    HandBackGLContext();
}

// The run that Quit left to the window's thread, until that thread ends it.
struct EndingRun {
  plat::Handle window, device_context, gl_context, instance;
};
static EndingRun g_ending = {};

void LeaveRunToWindowThread(plat::Handle instance) {
  g_ending = {g_window, g_device_context, g_gl_context, instance};
  g_window = g_device_context = g_gl_context = nullptr;
  plat::Platform().post_message(g_ending.window, plat::kWmEndRun);
}

static void EndRunOnWindowThread() {
  const auto& p = plat::Platform();
  const EndingRun run = g_ending;
  g_ending = {};
  if (!run.window) return;
  if (run.gl_context) ReleaseGLContext(run.window, run.device_context, run.gl_context);
  p.show_cursor(true);  // the cursor was hidden on this thread
  p.destroy_window(run.window);
  p.unregister_window_class(kWindowClassName, run.instance);
}

bool PluginWindowProc(plat::Handle window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
  (void)lparam;
  switch (message) {
    case plat::kWmCreate:
    case plat::kWmEraseBkgnd:
      return true;
    case plat::kWmDestroy:
      plat::Platform().post_quit();
      return true;
    case plat::kWmMove: {
      int left = 0, top = 0;
      if (plat::Platform().window_position(g_window ? g_window : window, &left, &top)) {
        g_persistent.saved_x = left;
        g_persistent.saved_y = top;
      }
      return true;
    }
    case plat::kWmKeyDown:
      g_plugin_hooks.key_down(static_cast<unsigned>(wparam));
      return true;
    case plat::kWmReleaseGLContext:
      LeaveGLContext();
      return true;
    case plat::kWmPostQuit:
      plat::Platform().post_quit();
      return true;
    case plat::kWmEndRun:
      EndRunOnWindowThread();
      return true;
    default:
      return false;
  }
}
