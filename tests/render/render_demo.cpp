// Renders a few seconds of the plug-in headless, one Render every 15 ms of
// virtual time with a synthetic beat, to numbered PNG files:
//
//   render_demo <folder> [seconds] [--root <folder standing for c:/Glimmerax/>]
//
// A second in, it presses F3 as a user would, so the waveform line joins the
// spectrum bars.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host.h"
#include "platform/platform.h"

static int Usage() {
  std::fprintf(stderr, "usage: render_demo <folder> [seconds] [--root <folder>]\n");
  return 2;
}

int main(int argc, char** argv) {
  std::string folder, root;
  double seconds = 3.0;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0) {
      if (++i >= argc) return Usage();
      root = argv[i];
    } else if (positional == 0) {
      folder = argv[i];
      ++positional;
    } else if (positional == 1) {
      char* end = nullptr;
      seconds = std::strtod(argv[i], &end);
      if (!end || *end || seconds <= 0.0 || seconds > 600.0) return Usage();
      ++positional;
    } else {
      return Usage();
    }
  }
  if (folder.empty()) return Usage();
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "render_demo: cannot create %s: %s\n", folder.c_str(), std::strerror(errno));
    return 1;
  }

  render::HostOptions options;
  options.root = root;
  if (render::Start(options) != 0) {
    std::fprintf(stderr, "render_demo: the plug-in did not start\n");
    return 1;
  }
  const int frame_ms = render::FrameMs();
  const int frames = static_cast<int>(seconds * 1000.0 / frame_ms + 0.5);
  const int f3_at = 1000 / frame_ms;

  int written = 0;
  for (int n = 1; n <= frames && !plat::offscreen::QuitRequested(); ++n) {
    if (n == f3_at) plat::offscreen::InjectKey(plat::kVkF3);
    render::FillSyntheticSound(render::Module(), static_cast<std::uint32_t>(n * frame_ms));
    const std::uint64_t before = plat::offscreen::FrameCount();
    const render::Frame& frame = render::RenderFrame();
    if (plat::offscreen::FrameCount() == before) break;  // nothing drawn: the plug-in has stopped
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%04d.png", n);
    std::string error;
    if (!render::WritePng(folder + name, frame, &error)) {
      std::fprintf(stderr, "render_demo: %s\n", error.c_str());
      render::Stop();
      return 1;
    }
    ++written;
  }
  const bool quit = plat::offscreen::QuitRequested();
  render::Stop();

  if (written > 0)
    std::printf("render_demo: %d frames of 640 x 480 (%d ms apart) in %s, frame_0001.png to frame_%04d.png\n",
                written, frame_ms, folder.c_str(), written);
  else
    std::printf("render_demo: no frames drawn\n");
  std::printf("render_demo: art from %s\n", render::RootFolder().c_str());
  if (quit) std::printf("render_demo: the plug-in asked to quit; the run ended early\n");
  return written > 0 ? 0 : 1;
}
