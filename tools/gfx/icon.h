// The desktop icon of the Linux player: the pack's disco light on a round
// night-blue ground, made from code like the rest of the pack.
#pragma once

#include "image.h"

namespace gfx {

constexpr int kIconSize = 128;

// A kIconSize x kIconSize picture with alpha: transparent outside the disc.
Image MakeIcon();

}  // namespace gfx
