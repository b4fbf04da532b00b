// The offscreen backend: OSMesa contexts, window bookkeeping, frames for the host.
#include "platform/offscreen/offscreen.h"

// The framebuffer-object entries are called directly; libOSMesa exports them.
#define GL_GLEXT_PROTOTYPES
#include <GL/osmesa.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/gl.h"
#include "platform/posix/posix.h"
#include "platform/posix/window_classes.h"

namespace plat::offscreen {

// The plug-in's window; with CS_OWNDC its device context is the window itself.
struct Window {
  std::string class_name;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
  WindowProc proc = nullptr;
  bool shown = false;
  // SetPixelFormat replaces the whole request; of its fields, depth_bits shapes the context and
  // the framebuffer.
  PixelFormatRequest pixel_format = {16, 8, 8, 8, 16, true};
  int picture_width = 0, picture_height = 0;  // the GL buffer's size
  // OSMesa's own buffer: nothing is drawn into it, but its size is the
  // initial viewport, the picture's.
  std::vector<std::uint8_t> color_buffer;
};

// The framebuffer the plug-in draws into: RGB without alpha, and depth.
struct Context {
  OSMesaContext mesa = nullptr;
  // Stays 0 until MakeCurrent first makes the context current, since creating it takes GL calls.
  GLuint framebuffer = 0;
  GLuint color = 0, depth = 0;  // renderbuffers
  bool pack_invert = false;     // GL_MESA_pack_invert: glReadPixels can give rows top-down
};

static Options g_options;
static std::unique_ptr<Window> g_window;      // the one window of the run
// Set and cleared together with g_current_dc, so either both are null or both point to live
// objects.
static Context* g_current = nullptr;          // the context current on this thread
static Window* g_current_dc = nullptr;        // and the device context it draws to
// Held by pointer, so a Context keeps its address, which is also its handle, when the vector
// grows.
static std::vector<std::unique_ptr<Context>> g_contexts;
// Stands still between frames unless the host sets or advances it, which makes a render repeatable
// in time.
static std::uint32_t g_clock = 0;
static bool g_display_mode_changed = false;
static bool g_cursor_shown = true;
static int g_quits = 0;
static int g_contexts_created = 0, g_contexts_deleted = 0;
static std::vector<Box> g_boxes;
static Frame g_last_frame;
static std::function<void(const Frame&)> g_sink;

// Compares the handle without following it, so a null, foreign or outdated one gives null here
// instead of a bad read.
static Window* AsWindow(Handle h) { return (h && h == g_window.get()) ? g_window.get() : nullptr; }

static Context* AsContext(Handle h) {
  for (const auto& c : g_contexts)
    if (c.get() == h) return c.get();
  return nullptr;
}

static bool SendToProc(Window* w, unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
  // The procedure is called directly, so it has finished by the time this returns; false also
  // stands for no window.
  if (!w || !w->proc) return false;
  return w->proc(w, message, wparam, lparam);
}

// --- window class and display mode --------------------------------------------

static bool RegisterWindowClass(Handle, const char* class_name, WindowProc proc) {
  return posix::RegisterWindowClass(class_name, proc);
}

static void UnregisterWindowClass(const char* class_name, Handle) { posix::UnregisterWindowClass(class_name); }

static bool EnterDisplayMode(int, int, int) {
  // Lets the host play a machine that refuses the mode; otherwise the switch is a flag and no real
  // display changes.
  if (g_options.refuse_display_mode) return false;
  g_display_mode_changed = true;
  return true;
}

static void RestoreDisplayMode() { g_display_mode_changed = false; }

// The buffers are RGBA, 8 bits a channel.
static constexpr int kDesktopBits = 32;
static int DesktopBitsPerPixel() { return kDesktopBits; }

// --- window ---------------------------------------------------------------------

static Handle CreateWindow(const char* class_name, const char* title, int x, int y, int width, int height,
                           Handle) {
  const WindowProc proc = posix::WindowClassProc(class_name);
  // Fails for a class not registered before, for a second window while one exists, and for an
  // empty size.
  if (!proc || g_window || width <= 0 || height <= 0) return nullptr;
  g_window = std::make_unique<Window>();
  Window* w = g_window.get();
  w->class_name = class_name;
  w->title = title ? title : "";
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  w->proc = proc;
  // Both sides must be positive to count: 1920 x 0 with a 640 x 480 window gives a 640 x 480
  // picture.
  const bool sized = g_options.picture_width > 0 && g_options.picture_height > 0;
  w->picture_width = sized ? g_options.picture_width : width;
  w->picture_height = sized ? g_options.picture_height : height;
  // Four bytes a pixel, 1228800 for 640 x 480; widening before the product keeps a large picture
  // from overflowing int.
  w->color_buffer.assign(static_cast<std::size_t>(w->picture_width) * static_cast<std::size_t>(w->picture_height) * 4,
                         0);
  // Sent last, when g_window and all the sizes are set, so the procedure can already use the
  // handle it receives.
  SendToProc(w, kWmCreate, 0, 0);
  return w;
}

static void ShowWindow(Handle h) {
  Window* w = AsWindow(h);
  // Showing a visible window again does nothing, so the move message goes out once per window.
  if (!w || w->shown) return;
  w->shown = true;
  SendToProc(w, kWmMove, 0, 0);
}

static void SetForegroundWindow(Handle) {}
static void SetFocus(Handle) {}

static void ReleaseCurrent() {
  OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  g_current = nullptr;
  g_current_dc = nullptr;
}

static void DestroyWindow(Handle h) {
  Window* w = AsWindow(h);
  if (!w) return;
  // The message goes out while the window still exists, so the procedure can still pass the handle
  // to the calls above and below.
  SendToProc(w, kWmDestroy, 0, 0);
  // Must come before the reset: the current context is tied to the window's colour buffer, and
  // g_current_dc would be left pointing at freed memory. The contexts themselves outlive the
  // window.
  if (g_current_dc == w) ReleaseCurrent();
  g_window.reset();
}

static bool WindowPosition(Handle h, int* left, int* top) {
  Window* w = AsWindow(h);
  if (!w || !left || !top) return false;
  *left = w->x;
  *top = w->y;
  return true;
}

// --- GL context -------------------------------------------------------------------

static Handle GetDC(Handle window) { return AsWindow(window); }
static void ReleaseDC(Handle, Handle) {}

static bool SetPixelFormat(Handle dc, const PixelFormatRequest& request) {
  Window* w = AsWindow(dc);
  if (!w) return false;
  w->pixel_format = request;
  return true;
}

static Handle CreateGLContext(Handle dc) {
  Window* w = AsWindow(dc);
  if (!w) return nullptr;
  // Depth bits come from the window's request as it is now, so SetPixelFormat has to run first; no
  // stencil, no accumulation buffer and no sharing with another context.
  OSMesaContext mesa = OSMesaCreateContextExt(OSMESA_RGBA, w->pixel_format.depth_bits, 0, 0, nullptr);
  if (!mesa) return nullptr;
  g_contexts.push_back(std::make_unique<Context>(Context{mesa}));
  ++g_contexts_created;
  return g_contexts.back().get();
}

static GLenum DepthFormat(int bits) {
  // Rounds up to the next format: 16 or fewer bits give 16, 17 to 24 give 24, more give 32.
  return bits > 24 ? GL_DEPTH_COMPONENT32 : bits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
}

// The pixel format the shell asks for has no alpha plane, so blending by
// destination alpha must read 1. OSMesa draws correctly only into RGBA
// buffers (its RGB one stripes the picture), so the context draws into a
// framebuffer object of its own whose colour buffer is RGB, bound once and
// never unbound: the plug-in binds no framebuffers.
static bool MakeFramebuffer(Context* c, const Window& w) {
  glGenRenderbuffers(1, &c->color);
  glBindRenderbuffer(GL_RENDERBUFFER, c->color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w.picture_width, w.picture_height);
  // A request for no depth leaves c->depth at 0, and the attachment below is then skipped.
  if (w.pixel_format.depth_bits > 0) {
    glGenRenderbuffers(1, &c->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, c->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, DepthFormat(w.pixel_format.depth_bits), w.picture_width,
                          w.picture_height);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &c->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, c->framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c->color);
  if (c->depth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c->depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);  // as a new window's buffer: black
  // Can be asked only with the context current, as it is here; the null test covers a failed
  // query.
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  c->pack_invert = extensions && std::strstr(extensions, "GL_MESA_pack_invert");
  return true;
}

static void MakeCurrent(Handle dc, Handle gl_context) {
  Window* w = AsWindow(dc);
  Context* c = AsContext(gl_context);
  if (!w || !c) {
    // A null or unknown handle on either side unbinds, so passing nulls is the way to let go of
    // the context.
    ReleaseCurrent();
    return;
  }
  // The order matters: MakeFramebuffer issues GL calls, which need the context current first. A
  // context that has its framebuffer keeps it, binding included, when made current again.
  if (OSMesaMakeCurrent(c->mesa, w->color_buffer.data(), GL_UNSIGNED_BYTE, w->picture_width, w->picture_height) &&
      (c->framebuffer || MakeFramebuffer(c, *w))) {
    g_current = c;
    g_current_dc = w;
  } else {
    ReleaseCurrent();
  }
}

// The host uses one thread: the context stays current on it.
static bool MakeCurrentHere(Handle dc, Handle gl_context) {
  Context* c = AsContext(gl_context);
  // Without the test of c, an unknown handle would match a null g_current and count as current.
  if (c && g_current == c && g_current_dc == AsWindow(dc)) return true;
  MakeCurrent(dc, gl_context);
  // MakeCurrent returns nothing, so its success is read from g_current.
  return c && g_current == c;
}
static bool OnWindowThread(Handle) { return true; }
static void LeaveCurrent() {}
// Delivered at once instead of queued: the procedure runs inside this call, so the caller must be
// ready for its effects on return.
static void PostToWindow(Handle window, unsigned message) { SendToProc(AsWindow(window), message, 0, 0); }

static void DeleteGLContext(Handle gl_context) {
  Context* c = AsContext(gl_context);
  if (!c) return;
  // Released before it is destroyed, so that g_current does not point to a dead context.
  if (g_current == c) ReleaseCurrent();
  // Nothing is shared between contexts, so the framebuffer and renderbuffers go with this one and
  // need no deletes.
  OSMesaDestroyContext(c->mesa);
  ++g_contexts_deleted;
  for (auto it = g_contexts.begin(); it != g_contexts.end(); ++it)
    if (it->get() == c) {
      // Frees the Context, after which c and the iterator are both invalid; hence the break.
      g_contexts.erase(it);
      break;
    }
}

// Reads the current framebuffer into `dst`, rows top-down, `row_bytes` apart.
static void ReadRows(GLenum format, std::size_t bytes_per_pixel, std::uint8_t* dst, std::size_t row_bytes) {
  // Callers check first that a context and its window are current; both are followed here without
  // a test.
  const int width = g_current_dc->picture_width, height = g_current_dc->picture_height;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The row length is in pixels, so row_bytes must be a multiple of the pixel size: 1920 bytes of
  // BGR are 640 pixels. A wider row leaves its tail untouched.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(row_bytes / bytes_per_pixel));
  if (g_current->pack_invert) {
    glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, dst);
    glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
  } else {
    // GL counts rows from the bottom, so they are read one at a time: at height 480, row 479 goes
    // to the start of dst and row 0 to the end.
    for (int y = 0; y < height; ++y)
      glReadPixels(0, height - 1 - y, width, 1, format, GL_UNSIGNED_BYTE, dst + static_cast<std::size_t>(y) * row_bytes);
  }
  // Back to GL's defaults, so reads elsewhere in this context find the usual packing.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

// Hands the finished frame to the host: a copy in LastFrame(), or only its number.
static void SwapBuffers(Handle dc) {
  Window* w = AsWindow(dc);
  if (!w || !g_current || g_current_dc != w) return;
  // Counted even when frames are not kept, so FrameCount works in both modes.
  ++g_last_frame.number;
  if (!g_options.keep_frames) return;
  const std::size_t row = static_cast<std::size_t>(w->picture_width) * 4;
  g_last_frame.width = w->picture_width;
  g_last_frame.height = w->picture_height;
  g_last_frame.rgba.resize(row * static_cast<std::size_t>(w->picture_height));
  // The colour buffer has no alpha, so the alpha bytes read back as 255.
  ReadRows(GL_RGBA, 4, g_last_frame.rgba.data(), row);
  // Called with the shared frame, which the next swap overwrites: a sink that needs the pixels
  // longer must copy them. With keep_frames off it is not called.
  if (g_sink) g_sink(g_last_frame);
}

// --- the rest -------------------------------------------------------------------------

static void ShowCursor(bool show) { g_cursor_shown = show; }

static void MessageBox(Handle owner, const char* text, const char* caption) {
  // Null texts become empty strings, since std::string cannot be built from null.
  Box box{owner, caption ? caption : "", text ? text : ""};
  if (g_options.echo_boxes) {
    const bool newline = !box.text.empty() && box.text.back() == '\n';
    std::fprintf(stderr, "%s: %s%s", box.caption.c_str(), box.text.c_str(), newline ? "" : "\n");
  }
  // The box is stored and the call returns at once, as nobody is there to press a button.
  g_boxes.push_back(std::move(box));
}

// Counted and nothing more; the host has to poll QuitRequested and act on it.
static void PostQuit() { ++g_quits; }

static unsigned ModuleFileName(Handle, char* buffer, unsigned size) { return posix::ModuleFileName(buffer, size); }

static std::uint32_t Millis() { return g_clock; }

// A headless render reads the settings and writes none: the window it
// pretends to have is not the one `play` placed.
static bool KeepSettings(const char*, const char*, const char*, const char*) { return true; }

static const PlatformServices kServices = {
    .name = "offscreen",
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
    .profile_write_string = KeepSettings,
    .millis = Millis,
    .open_fixed_path = posix::OpenFixedPath,
};

// --- host side ----------------------------------------------------------------------

void Install(const Options& options) {
  // Unbinds before the contexts and the window's buffer are freed. The old window goes without a
  // destroy message, so a plug-in still running should be shut down by the host first.
  ReleaseCurrent();
  for (const auto& c : g_contexts) OSMesaDestroyContext(c->mesa);
  g_contexts.clear();
  g_window.reset();
  posix::ClearWindowClasses();
  g_options = options;
  g_clock = 0;
  g_display_mode_changed = false;
  g_cursor_shown = true;
  g_quits = 0;
  g_contexts_created = g_contexts_deleted = 0;
  g_boxes.clear();
  g_last_frame = Frame();
  // The sink is dropped with the rest, so SetFrameSink has to be called after Install, not before.
  g_sink = nullptr;
  SetPlatform(&kServices);
}

const PlatformServices& Services() { return kServices; }

void SetClock(std::uint32_t ms) { g_clock = ms; }
// Wraps to 0 after 4294967295, as an unsigned 32-bit millisecond counter does.
void AdvanceClock(std::uint32_t ms) { g_clock += ms; }
std::uint32_t Clock() { return g_clock; }

bool SendWindowMessage(unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
  return SendToProc(g_window.get(), message, wparam, lparam);
}

// Sends the key-down message alone, with no release after it; false also when there is no window.
bool InjectKey(unsigned virtual_key) { return SendWindowMessage(kWmKeyDown, virtual_key, 0); }

// Refers to the one stored frame, so its contents change with the next swap.
const Frame& LastFrame() { return g_last_frame; }
std::uint64_t FrameCount() { return g_last_frame.number; }
void SetFrameSink(std::function<void(const Frame&)> sink) { g_sink = std::move(sink); }

int PictureWidth() { return g_window ? g_window->picture_width : 0; }
int PictureHeight() { return g_window ? g_window->picture_height : 0; }

bool ReadFrameBgr(std::uint8_t* dst, std::size_t row_bytes) {
  constexpr std::size_t kBgrBytes = 3;
  // A 640-pixel picture needs at least 1920 bytes a row; 2048 is refused although it is long
  // enough, because it is no multiple of 3.
  if (!g_current || !g_current_dc || row_bytes % kBgrBytes != 0 ||
      row_bytes < static_cast<std::size_t>(g_current_dc->picture_width) * kBgrBytes)
    return false;
  // Reads the framebuffer itself, not the stored frame, so it works with keep_frames off and sees
  // whatever has been drawn so far.
  ReadRows(GL_BGR, kBgrBytes, dst, row_bytes);
  return true;
}

bool QuitRequested() { return g_quits > 0; }
int QuitCount() { return g_quits; }
// Forgets all the requests so far, so that QuitRequested reports only later ones.
void ClearQuit() { g_quits = 0; }

const std::vector<Box>& Boxes() { return g_boxes; }

bool ClassRegistered() { return posix::AnyWindowClassRegistered(); }
bool WindowExists() { return g_window != nullptr; }
bool WindowShown() { return g_window && g_window->shown; }
bool DisplayModeChanged() { return g_display_mode_changed; }
bool CursorShown() { return g_cursor_shown; }
bool ContextCurrent() { return g_current != nullptr; }
int ContextsCreated() { return g_contexts_created; }
// Counts since Install; created less deleted is the number of contexts still held.
int ContextsDeleted() { return g_contexts_deleted; }

}  // namespace plat::offscreen
