// The benchmarks' backend of the seam.
#include "bench_platform.h"

#include <cstdio>

#include "platform/platform.h"
#include "platform/posix/posix.h"

namespace benchplat {

// Static callbacks in one table, which Install hands to the platform layer, answer window,
// context, clock and file requests without a display. Handles are addresses of dummy variables,
// time moves only when a benchmark writes the clock, and message boxes are both printed and
// counted. Install has to run before code that asks the platform for anything; a further call
// changes the root and clears clock and count.
std::uint32_t g_clock = 0;
int g_message_boxes = 0;

namespace {

// Only the addresses matter: they give callers distinct, non-null handles that stay valid for the
// whole run.
int g_window, g_dc, g_context;

std::FILE* OpenPath(const char* path) {
  // Anything without a leading slash, an empty path included, takes the fixed-path route.
  if (path[0] == '/') return std::fopen(path, "rb");
  return plat::posix::OpenFixedPath(path);
}

// Captureless lambdas become plain function pointers, so they can reach only globals. Designated
// initialisers must follow the member order of PlatformServices.
const plat::PlatformServices kBench = {
    .name = "bench",
    .register_window_class = [](plat::Handle, const char*, plat::WindowProc) { return true; },
    .unregister_window_class = [](const char*, plat::Handle) {},
    .enter_display_mode = [](int, int, int) { return true; },
    .restore_display_mode = [] {},
    .desktop_bits_per_pixel = [] { return 16; },
    .create_window = [](const char*, const char*, int, int, int, int, plat::Handle) -> plat::Handle {
      return &g_window;
    },
    .show_window = [](plat::Handle) {},
    .hide_window_async = [](plat::Handle) {},
    .set_foreground_window = [](plat::Handle) {},
    .set_focus = [](plat::Handle) {},
    .destroy_window = [](plat::Handle) {},
    .window_position =
        [](plat::Handle, int* left, int* top) {
          *left = 0;
          *top = 0;
          return true;
        },
    .get_dc = [](plat::Handle) -> plat::Handle { return &g_dc; },
    .release_dc = [](plat::Handle, plat::Handle) {},
    .set_pixel_format = [](plat::Handle, const plat::PixelFormatRequest&) { return true; },
    .create_gl_context = [](plat::Handle) -> plat::Handle { return &g_context; },
    .make_current = [](plat::Handle, plat::Handle) {},
    .delete_gl_context = [](plat::Handle) {},
    .swap_buffers = [](plat::Handle) {},
    .make_current_here = [](plat::Handle, plat::Handle) { return true; },
    .on_window_thread = [](plat::Handle) { return true; },
    .leave_current = [] {},
    .current_gl = nullptr,
    .restore_gl = nullptr,
    .post_message = [](plat::Handle, unsigned) {},
    .show_cursor = [](bool) {},
    .message_box = [](plat::Handle, const char* text, const char* caption) {
      ++g_message_boxes;
      std::fprintf(stderr, "%s: %s\n", caption, text);
    },
    .post_quit = [] {},
    .module_file_name =
        [](plat::Handle, char* buffer, unsigned size) -> unsigned {
          // The size check keeps a zero-length buffer untouched; otherwise the caller gets an
          // empty string and length 0.
          if (size > 0) buffer[0] = '\0';
          return 0;
        },
    .profile_int = [](const char*, const char*, int default_value, const char*) { return default_value; },
    .profile_write_string = [](const char*, const char*, const char*, const char*) { return true; },
    .millis = [] { return g_clock; },
    .open_fixed_path = OpenPath,
};

}  // namespace

void Install(const std::string& root) {
  g_clock = 0;
  g_message_boxes = 0;
  plat::posix::SetRoot(root);
  // The table has static storage, so the pointer stays valid after Install returns.
  plat::SetPlatform(&kBench);
}

}  // namespace benchplat
