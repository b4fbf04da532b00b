// The player's icon.
#include "icon.h"

#include <algorithm>
#include <cmath>

#include "pack.h"

namespace gfx {

namespace {

// Shrinks the disco light to icon size by averaging square blocks of its pixels, then lays that
// light over a dark blue disc. MakeIcon works out colour and alpha together for each pixel, so the
// picture is finished in one pass.
constexpr Col kGround = {0.05f, 0.07f, 0.22f};
constexpr float kEdge = 1.5f;  // pixels of the disc's soft rim

}  // namespace

Image MakeIcon() {
  const Image light = MakeDiscoLight();
  const int scale = light.width / kIconSize;  // whole pixels of the light per icon pixel
  Image icon(kIconSize, kIconSize);
  const float centre = kIconSize / 2.0f, radius = kIconSize / 2.0f - 1.0f;
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      // The light's pixels under this one, averaged.
      float sum[3] = {0, 0, 0};
      for (int v = 0; v < scale; ++v)
        for (int u = 0; u < scale; ++u) {
          const std::uint8_t* p = light.At(x * scale + u, y * scale + v);
          for (int c = 0; c < 3; ++c) sum[c] += p[c] / 255.0f;
        }
      const float n = static_cast<float>(scale * scale);
      const float spark[3] = {sum[0] / n, sum[1] / n, sum[2] / n};
      const float glow = std::min(1.0f, std::max({spark[0], spark[1], spark[2]}) * 1.6f);
      // Each channel climbs from the ground towards 1 by its own share of light: red at 0.5 gives
      // 0.05 + 0.95 * 0.5 = 0.525.
      const Col c = {kGround.r + (1.0f - kGround.r) * glow * spark[0] / std::max(glow, 1e-3f),
                     kGround.g + (1.0f - kGround.g) * glow * spark[1] / std::max(glow, 1e-3f),
                     kGround.b + (1.0f - kGround.b) * glow * spark[2] / std::max(glow, 1e-3f)};
      const float d = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
      // The radius is 63, so alpha is full up to 61.5 from the centre, 0.5 at 62.25 and 0 from 63
      // on.
      const float inside = std::clamp((radius - d) / kEdge, 0.0f, 1.0f);
      icon.Set(x, y, ToRgba(c, inside));
    }
  }
  return icon;
}

}  // namespace gfx
