// The contact sheet: every model of the pack, its named ranges at a few key
// frames with its skin, rendered offscreen.
#pragma once

#include <string>

#include "pack.h"

namespace gfx {

struct PreviewOptions {
  std::string only;       // a figure label: show just that figure
  std::string range;      // with `only`: every frame of this range, large
  int skin = 0;           // with `only`: which of its skins
  float yaw = 28;         // camera, degrees from the front towards the figure's right
  float pitch = 8;
};

bool RenderPreview(const Pack& pack, const std::string& out_png, const PreviewOptions& options);

}  // namespace gfx
