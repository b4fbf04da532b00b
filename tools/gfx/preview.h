// The contact sheet: every model of the pack, its named ranges at a few key
// frames with its skin, rendered offscreen.
#pragma once

#include <string>

#include "pack.h"

namespace gfx {

struct PreviewOptions {
  std::string only;       // a figure label: show just that figure
  std::string range;      // with `only`: every frame of this range, large
  int skin = 0;           // with `only`: which of its skins, from 0
  float yaw = 28;         // camera, degrees from the front towards the figure's right
  float pitch = 8;
};

// What is wrong with the options for this pack (a figure, range or skin it
// does not have), naming the option; "" when nothing is.
std::string PreviewOptionError(const Pack& pack, const PreviewOptions& options);

// Renders the sheet into out_png; false, after a line on stderr, when the
// options are wrong or the file cannot be written.
bool RenderPreview(const Pack& pack, const std::string& out_png, const PreviewOptions& options);

}  // namespace gfx
