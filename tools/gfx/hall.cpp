// The pictures of the hall: floor, walls, disco light, smoke, wood, the lift's
// plate, the speakers, and the console's backdrop and flower.
#include <algorithm>
#include <cmath>
#include <vector>

#include "font.h"
#include "pack.h"
#include "paint.h"

namespace gfx {

namespace {

template <typename F>
Image Fill(int w, int h, F f) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Set(x, y, f(x, y));
  return img;
}

}  // namespace

// One repeat of the dance floor: four by four glass tiles, lit from below,
// in dark grout. A tile near the camera fills a third of the picture's
// rows: 128 texels a tile.
Image MakeFloor() {
  constexpr int kSize = 512, kTiles = 4, kTile = kSize / kTiles;
  constexpr float kScale = kSize / 128.0f;  // the frost's grain as first drawn at 128 texels
  static const Col palette[] = {Hex(0xd0307a), Hex(0x2aa8d8), Hex(0xe0a020), Hex(0x58c040),
                                Hex(0x8040d0), Hex(0x2060e0), Hex(0xe05030), Hex(0x30c0a0)};
  return Fill(kSize, kSize, [&](int x, int y) {
    const int tx = x / kTile, ty = y / kTile;
    const Col base = palette[Hash(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), 77) % 8];
    const float fx = (x % kTile + 0.5f) / kTile - 0.5f, fy = (y % kTile + 0.5f) / kTile - 0.5f;
    const float edge = std::max(std::fabs(fx), std::fabs(fy));  // 0 centre, 0.5 edge
    if (edge > 0.455f) return ToRgba(Grey(0.05f + 0.03f * Rand01(x, y, 3)));
    // Bevel: light upper-left rim, dark lower-right rim.
    float rim = 0;
    if (edge > 0.40f) rim = (fx + fy < 0 ? 0.35f : -0.25f) * Smooth(0.40f, 0.45f, edge);
    const float glow = 0.30f + 0.55f * (1 - Smooth(0.0f, 0.5f, std::sqrt(fx * fx + fy * fy)));
    const float frost = 0.92f + 0.16f * Fbm(x * 0.18f / kScale, y * 0.18f / kScale, 11, 3, 23);
    const float streak = 0.12f * Smooth(0.05f, 0.0f, std::fabs(fx - fy * 0.6f + 0.15f));
    Col c = base * (glow * frost) + Grey(streak + rim);
    return ToRgba(c);
  });
}

// The walls: a chrome skirting, panels of polished dark chrome with soft
// highlights, a frieze of marquee bulbs. Stored upside down: the walls map
// the picture's first row to the floor. One picture spans a whole wall, 320
// units across and 48 high, so it is as wide as the texture upload keeps and
// bulbs are painted narrow; seen from the picture frame's camera the wall
// fills two thirds of the rows.
Image MakeWall() {
  constexpr int kWidth = 1024, kHeight = 512, kPanels = 8;
  constexpr float kAcross = kWidth / 256.0f, kUp = kHeight / 256.0f;  // measures as first drawn at 256 texels
  Image img = Fill(kWidth, kHeight, [&](int x, int y) {
    const float h = (y + 0.5f) / kHeight;  // 0 at the floor, 1 at the top
    const float u = (x + 0.5f) / kWidth;
    Col c;
    if (h < 0.09f) {  // skirting
      c = Hex(0x1a1420) * (0.8f + 0.4f * Noise(x * 0.5f / kAcross, y * 0.1f / kUp, 4, 128));
      if (h > 0.075f) c = Grey(0.75f);
    } else if (h > 0.84f) {  // frieze
      c = Hex(0x241830);
      if (h < 0.85f || h > 0.985f) c = Grey(0.7f);
    } else {
      const float pu = Fract(u * kPanels);
      const float pv = (h - 0.09f) / 0.75f;
      if (pu < 0.06f || pu > 0.94f) {  // chrome pilasters
        const float k = std::fabs(pu < 0.5f ? pu / 0.06f : (1 - pu) / 0.06f);
        c = Grey(0.35f + 0.6f * std::sin(k * kPi * 0.5f + 0.3f));
      } else {
        // Polished panel: smooth diagonal light bands over a deep violet.
        const float band = 0.5f + 0.5f * std::sin(2 * kPi * (pu * 0.9f + pv * 1.3f) + 0.7f);
        const float band2 = 0.5f + 0.5f * std::sin(2 * kPi * (pu * 0.35f - pv * 0.6f) + 2.0f);
        const float sheen = std::pow(band, 6.0f) * 0.75f + std::pow(band2, 3.0f) * 0.25f;
        c = Mix(Hex(0x1c1238), Hex(0x5a4a8a), 0.3f + 0.4f * pv) + Grey(0.55f * sheen);
        // A thin inset line around the panel.
        const float inset = std::min(std::min(pu - 0.06f, 0.94f - pu) * 4.0f, std::min(pv, 1 - pv) * 1.0f);
        if (inset > 0.045f && inset < 0.06f) c = c * 0.6f + Grey(0.25f);
      }
    }
    return ToRgba(c);
  });
  // Marquee bulbs along the frieze.
  for (int i = 0; i < 64; ++i) {
    const float cx = (i + 0.5f) * kWidth / 64.0f, cy = 0.915f * kHeight;
    const int reach_x = static_cast<int>(3 * kAcross), reach_y = static_cast<int>(12 * kUp);
    for (int y = static_cast<int>(cy) - reach_y; y <= static_cast<int>(cy) + reach_y; ++y)
      for (int x = static_cast<int>(cx) - reach_x; x <= static_cast<int>(cx) + reach_x; ++x) {
        const float dx = (x + 0.5f - cx) / (1.6f * kAcross), dy = (y + 0.5f - cy) / (10.0f * kUp);
        const float d = std::sqrt(dx * dx + dy * dy);
        // A glass bulb with a crisp rim (seen near, a texel spans five
        // pixels across), a hot middle and a faint glow round it.
        if (d < 1.4f) Blend(img, x, y, Hex(0xfff0c0), 0.35f * Clamp01((1.4f - d) / 0.4f));
        if (d < 1.0f) Blend(img, x, y, Mix(Hex(0xfff0c0), Hex(0xfffcf0), 1 - d), Clamp01((1.0f - d) * 5));
      }
  }
  return img;
}

// Mirror-ball spots and rays on pure black; every non-black pixel shows. The
// pattern covers 256 by 256 units of the floor: as many texels as the
// texture upload keeps.
Image MakeDiscoLight() {
  constexpr int kSize = 1024;
  constexpr float kScale = kSize / 256.0f;  // measures as first drawn at 256 texels
  // A spot's rim: from half its radius out to its edge ever fewer texels lit.
  constexpr float kSolidCore = 0.5f;
  Image img(kSize, kSize);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i] = img.rgba[i + 1] = img.rgba[i + 2] = 0;
  // Grown so that a thinned spot sheds about the light it shed solid.
  constexpr float kRimGrowth = 1.25f;
  auto spot = [&](float cx, float cy, float r, Col c) {
    r *= kRimGrowth;
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
      for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
        const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        if (d > r) continue;
        // Only pure black is see-through, so a dim texel would lay a dark
        // halo: the rim fades by thinning out, its texels as bright as the
        // core's, and the floor shows through between them.
        const float coverage = 1 - Smooth(kSolidCore * r, r, d);
        if (Rand01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 97) >= coverage) continue;
        const Col k = c * (0.65f + 0.35f * (1 - d / r));
        const Col old = GetPixel(img, x, y);
        img.Set(x, y, ToRgba({std::max(old.r, k.r), std::max(old.g, k.g), std::max(old.b, k.b)}));
      }
  };
  const float c = kSize * 0.5f;
  // Rays of spots growing outwards.
  for (int arm = 0; arm < 12; ++arm) {
    const float a0 = 2 * kPi * arm / 12 + 0.1f;
    for (int k = 0; k < 9; ++k) {
      const float r = (14 + k * 12.5f) * kScale;
      const float a = a0 + 0.18f * k;  // the arms curl: a turning pinwheel
      spot(c + r * std::cos(a), c + r * std::sin(a), (2.2f + k * 0.45f) * kScale, Grey(1));
    }
  }
  // Scattered mirror-ball flecks, a few of them coloured.
  for (int i = 0; i < 260; ++i) {
    const float a = 2 * kPi * Rand01(i, 1, 91), r = (10 + 116 * std::sqrt(Rand01(i, 2, 91))) * kScale;
    const float size = (1.2f + 1.8f * Rand01(i, 3, 91)) * kScale;
    Col col = Grey(1);
    const std::uint32_t tint = Hash(i, 4, 91) % 5;
    if (tint == 1) col = Hex(0xffd0f0);
    if (tint == 2) col = Hex(0xd0f0ff);
    spot(c + r * std::cos(a), c + r * std::sin(a), size, col);
  }
  spot(c, c, 7 * kScale, Grey(1));
  return img;
}

// A soft puff of smoke on black; alpha follows the density. The puffs add
// their colour times their alpha to what lies behind them, a dozen deep in a
// column: the density falls off softly from a thin middle, so that a stack
// of puffs brightens the picture without turning it white.
Image MakeSmoke() {
  constexpr int kSize = 128;
  constexpr float kMiddleShade = 0.5f, kMiddleAlpha = 0.5f;
  return Fill(kSize, kSize, [&](int x, int y) {
    const float fx = (x + 0.5f) / kSize * 2 - 1, fy = (y + 0.5f) / kSize * 2 - 1;
    const float r = std::sqrt(fx * fx + fy * fy);
    const float n = Fbm(x * 0.045f, y * 0.045f, 21, 4);
    // A broad bell that reaches 0 before the edge, ragged by the noise.
    float d = 1 - Smooth(0.1f, 0.95f, r + 0.5f * (0.5f - n));
    if (r > 0.97f) d = 0;
    const float v = 0.6f + 0.4f * n;
    return ToRgba(Grey(kMiddleShade * v * d), Clamp01(kMiddleAlpha * d));
  });
}

// Tiling wood grain.
Image MakeWood() {
  constexpr int kSize = 256;
  return Fill(kSize, kSize, [&](int x, int y) {
    const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
    const float warp = Fbm(u * 4, v * 4, 31, 4, 4) - 0.5f;
    const float rings = Fract(v * 9 + warp * 2.2f + 0.25f * std::sin(2 * kPi * u));
    const float ring = Smooth(0.0f, 0.12f, rings) * Smooth(1.0f, 0.55f, rings);
    const float fibre = Noise(u * 128, v * 12, 33, 128) * 0.18f;
    Col c = Mix(Hex(0x6a3a1c), Hex(0xb0703a), 0.35f + 0.5f * ring) * (0.9f + fibre);
    return ToRgba(c);
  });
}

// The lift: diamond tread plate in a hazard border, a ring in the middle.
// Seen from above its opening it fills most of the picture.
Image MakeLiftPlate() {
  constexpr int kSize = 512;
  constexpr float kScale = kSize / 128.0f;  // measures as first drawn at 128 texels
  Image img = Fill(kSize, kSize, [&](int x, int y) {
    const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
    const float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
    if (edge < 0.075f) {
      if (edge < 0.012f) return ToRgba(Grey(0.15f));
      const bool stripe = Fract((u + v) * 9) < 0.5f;
      return ToRgba(stripe ? Hex(0xe8b820) : Hex(0x181818));
    }
    // Raised diamonds on brushed steel.
    const float a = Fract(u * 14 + v * 14), b = Fract(u * 14 - v * 14);
    const float da = std::fabs(a - 0.5f), db = std::fabs(b - 0.5f);
    const bool lug = da < 0.12f && db < 0.32f;
    const float brushed = 0.5f + 0.08f * Noise(u * 200, v * 8, 41, 200);
    Col c = Grey(brushed);
    if (lug) c = Grey(brushed + (a < 0.5f ? 0.22f : -0.12f));
    return ToRgba(c);
  });
  FillRing(img, kSize / 2.0f, kSize / 2.0f, 24 * kScale, 30 * kScale, Hex(0x20d0ff));
  FillRing(img, kSize / 2.0f, kSize / 2.0f, 22 * kScale, 24 * kScale, Hex(0xd0f8ff), 0.8f);
  FillRing(img, kSize / 2.0f, kSize / 2.0f, 30 * kScale, 32 * kScale, Hex(0x106080), 0.8f);
  return img;
}

// The speaker's top and sides: black vinyl, metal corners.
Image MakeSpeakerBox() {
  constexpr int kSize = 256;
  constexpr float kScale = kSize / 128.0f;  // measures as first drawn at 128 texels
  Image img = Fill(kSize, kSize, [&](int x, int y) {
    const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
    const float grain = Fbm(x * 0.35f / kScale, y * 0.35f / kScale, 51, 3, 45);
    Col c = Grey(0.09f + 0.07f * grain);
    const float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
    if (edge < 0.03f) c = Grey(0.35f);
    return ToRgba(c);
  });
  for (int cy = 0; cy < 2; ++cy)
    for (int cx = 0; cx < 2; ++cx) {
      const float in = 10 * kScale, x = cx ? kSize - in : in, y = cy ? kSize - in : in;
      FillCircle(img, x, y, 12 * kScale, Grey(0.55f));
      FillCircle(img, x - 2 * kScale, y - 2 * kScale, 7 * kScale, Grey(0.8f), 0.6f);
      FillCircle(img, x, y, 2.5f * kScale, Grey(0.25f));
    }
  return img;
}

// The front: grille cloth, the woofer's mount (the cone itself is drawn over
// it), a tweeter above, a badge below. The front maps the picture's left
// edge to the box's right side, so the badge is painted mirrored. Seen near,
// the front fills half the picture's rows.
Image MakeSpeakerFront() {
  constexpr int kSize = 512;
  constexpr int kScale = kSize / 128;  // measures as first drawn at 128 texels
  Image img = Fill(kSize, kSize, [&](int x, int y) {
    const bool weave = ((x / (2 * kScale)) + (y / (2 * kScale))) % 2 == 0;
    Col c = Grey(weave ? 0.16f : 0.12f) * (0.9f + 0.2f * Noise(x * 0.1f / kScale, y * 0.1f / kScale, 61, 13));
    const float edge = std::min(std::min(x, kSize - 1 - x), std::min(y, kSize - 1 - y)) / static_cast<float>(kScale);
    if (edge < 4) c = Grey(0.28f + 0.05f * std::floor(edge));
    return ToRgba(c);
  });
  const float wx = kSize * 0.5f, wy = kSize * (20.0f / 30.0f);
  FillCircle(img, wx, wy, 25 * kScale, Grey(0.05f));
  FillRing(img, wx, wy, 22 * kScale, 25 * kScale, Grey(0.45f));
  for (int k = 0; k < 8; ++k) {  // mounting screws
    const float a = 2 * kPi * k / 8, r = 23.5f * kScale;
    FillCircle(img, wx + r * std::cos(a), wy + r * std::sin(a), 1.2f * kScale, Grey(0.8f));
  }
  const float tx = kSize * 0.5f, ty = kSize * 0.22f;
  FillCircle(img, tx, ty, 11 * kScale, Grey(0.4f));
  FillCircle(img, tx, ty, 8.5f * kScale, Grey(0.06f));
  FillCircle(img, tx, ty, 5.5f * kScale, Grey(0.55f));
  FillCircle(img, tx - 1.5f * kScale, ty - 1.5f * kScale, 2.5f * kScale, Grey(0.9f), 0.8f);
  // Badge.
  constexpr int kBadgeW = 64 * kScale, kBadgeH = 12 * kScale;
  Image badge(kBadgeW, kBadgeH);
  for (std::size_t i = 0; i < badge.rgba.size(); i += 4) badge.rgba[i] = badge.rgba[i + 1] = badge.rgba[i + 2] = 0, badge.rgba[i + 3] = 0;
  Typeface face;
  if (face.Load(FontPath(true))) {
    face.SetSize(0, 9 * kScale);
    const float w = face.Measure("GLIMMERAX");
    face.Draw(badge, "GLIMMERAX", (kBadgeW - w) * 0.5f, 9 * kScale, Hex(0xe0c070));
  }
  const int bx = (kSize - kBadgeW) / 2, by = kSize - 16 * kScale;
  FillRect(img, bx - 2.0f * kScale, by - 1.0f * kScale, bx + kBadgeW + 2.0f * kScale, by + kBadgeH, Grey(0.2f));
  for (int y = 0; y < kBadgeH; ++y)
    for (int x = 0; x < kBadgeW; ++x) {
      const std::uint8_t* p = badge.At(kBadgeW - 1 - x, y);  // mirrored
      Blend(img, bx + x, by + y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f}, p[3] / 255.0f);
    }
  return img;
}

// The woofer cone on pure black: surround, ribbed cone, dust cap.
Image MakeWoofer() {
  constexpr int kSize = 256;
  return Fill(kSize, kSize, [&](int x, int y) {
    const float fx = (x + 0.5f) / kSize * 2 - 1, fy = (y + 0.5f) / kSize * 2 - 1;
    const float r = std::sqrt(fx * fx + fy * fy);
    if (r > 0.98f) return Rgba{0, 0, 0, 0};
    float v;
    if (r > 0.84f) {
      v = 0.18f + 0.22f * std::sin((r - 0.84f) / 0.14f * kPi);  // rubber surround
    } else if (r > 0.3f) {
      const float k = (r - 0.3f) / 0.54f;
      v = 0.16f + 0.2f * (1 - k) + 0.05f * std::sin(k * 40);  // ribbed cone
      v += 0.12f * Clamp01(-(fx + fy) * 0.7f) * (1 - k);
    } else {
      v = 0.35f + 0.5f * Clamp01(1 - std::hypot(fx + 0.1f, fy + 0.1f) / 0.3f);  // dust cap
    }
    v = std::max(v, 0.06f);
    return ToRgba(Grey(v), 1);
  });
}

// The console's backdrop: a sunset over a glowing grid under the stars. It
// fills the window, darkened.
Image MakeConsole() {
  constexpr int kSize = 512;
  constexpr int kScale = kSize / 256;  // stars as first drawn at 256 texels
  return Fill(kSize, kSize, [&](int x, int y) {
    const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
    const float horizon = 0.58f;
    Col c;
    if (v < horizon) {
      c = Mix(Hex(0x0a0430), Hex(0xc02c70), std::pow(v / horizon, 2.2f));
      const int star_x = x / kScale, star_y = y / kScale;
      if (Rand01(star_x, star_y, 71) > 0.994f) c = Grey(0.9f + 0.1f * Rand01(star_x, star_y, 72));
      const float sx = u - 0.5f, sy = v - horizon + 0.05f;
      const float sr = std::sqrt(sx * sx + sy * sy);
      if (sr < 0.2f) {
        const bool slit = v > 0.44f && Fract(v * 40) < 0.35f;
        if (!slit) c = Mix(Hex(0xffe040), Hex(0xff5080), Clamp01((v - 0.35f) / 0.25f));
      }
    } else {
      const float depth = (v - horizon) / (1 - horizon);  // 0 at the horizon
      c = Mix(Hex(0x200838), Hex(0x100420), depth);
      const float z = 1.0f / (depth + 0.04f);
      const float gx = Fract((u - 0.5f) * z * 1.6f), gz = Fract(z * 0.6f);
      const float line = std::max(Smooth(0.08f, 0.0f, std::min(gx, 1 - gx)), Smooth(0.1f, 0.0f, std::min(gz, 1 - gz)) * Clamp01(depth * 4));
      c = c + Hex(0x30e0ff) * (line * (0.5f + 0.5f * depth));
    }
    return ToRgba(c);
  });
}

// A bright many-petalled flower on black (dark is transparent); at the
// loudest it fills the window.
Image MakeFlower() {
  constexpr int kSize = 512;
  return Fill(kSize, kSize, [&](int x, int y) {
    const float fx = (x + 0.5f) / kSize * 2 - 1, fy = (y + 0.5f) / kSize * 2 - 1;
    const float r = std::sqrt(fx * fx + fy * fy), a = std::atan2(fy, fx);
    Col c = Grey(0);
    // Outer petals, inner petals, the heart.
    const float outer = 0.62f + 0.32f * std::pow(std::fabs(std::cos(a * 4)), 0.6f);
    const float inner = 0.32f + 0.16f * std::pow(std::fabs(std::cos(a * 4 + kPi / 4)), 0.8f);
    if (r < outer) {
      const float k = r / outer;
      c = Mix(Hex(0xff60c0), Hex(0x6020a0), k) * (0.55f + 0.45f * std::fabs(std::cos(a * 4)));
      c = c * Smooth(1.0f, 0.9f, k);
    }
    if (r < inner) {
      const float k = r / inner;
      c = Mix(Hex(0xffe060), Hex(0xff7020), k) * (0.7f + 0.3f * std::fabs(std::cos(a * 4 + kPi / 4)));
    }
    if (r < 0.12f) c = Mix(Hex(0xfffff0), Hex(0xffd040), r / 0.12f);
    return ToRgba(c);
  });
}

// The console font: 16 x 16 cells, code k at column k % 16 and row k / 16 from
// the top, white on black. The glyph quads are drawn 1.6 times as high as
// wide, so the glyphs are rasterised wider than high; each is centred in its
// cell and kept off the cell's edge lines, so that the linear filter at a
// quad's edge never picks up a neighbour's ink.
//
// The plug-in makes the font's alpha from its grey level, so black is clear
// and white opaque. Round every glyph lies a band of middle grey: half
// opaque and dark, it dims whatever lies behind the text (bulbs, tiles) to
// about half, so that text of any colour reads over any part of the hall.
Image MakeFont(const std::string& font_path) {
  constexpr int kCell = 64, kSize = kCell * 16;   // 64-texel cells: glyphs a 1080-row picture shows sharp
  constexpr int kMargin = 2;                      // black texels round every cell
  // The band round the ink: as wide on screen across as up and down, where a
  // texel is 1.6 times as wide as high.
  constexpr float kOutline = 8.0f, kOutlineAcross = kOutline / 1.6f;  // texels
  constexpr float kOutlineGrey = 0.5f;  // dims the background most for the light it adds
  constexpr int kInkWidth = kCell - 2 * kMargin - 2 * static_cast<int>(kOutlineAcross);
  constexpr int kInkHeight = kCell - 2 * kMargin - 2 * static_cast<int>(kOutline);
  constexpr int kEmWidth = kInkWidth * 20 / 14, kEmHeight = kInkHeight * 13 / 14;  // pixel sizes of the face
  Image img(kSize, kSize);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i] = img.rgba[i + 1] = img.rgba[i + 2] = 0;
  Typeface face;
  if (!face.Load(font_path)) return img;
  face.SetSize(kEmWidth, kEmHeight);
  // One baseline for all: the ink of the printable ASCII glyphs centred in height.
  int top = 0, bottom = 0;
  for (unsigned code = 33; code < 127; ++code) {
    int x0, y0, x1, y1;
    if (!face.InkBox(code, x0, y0, x1, y1)) continue;
    top = std::min(top, y0);
    bottom = std::max(bottom, y1);
  }
  const float baseline = (kCell - (bottom - top)) * 0.5f - top;
  // Offsets within the band's reach, with how far each lies from the centre.
  struct Reach {
    int dx, dy;
    float d;
  };
  std::vector<Reach> reach;
  const int r = static_cast<int>(std::ceil(kOutline));
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const float d = std::hypot(dx * kOutline / kOutlineAcross, static_cast<float>(dy));
      if (d < kOutline + 0.5f) reach.push_back({dx, dy, d});
    }
  std::vector<float> ink(kCell * kCell);
  for (unsigned code = 33; code < 256; ++code) {
    if (code >= 127 && code < 161) continue;  // control codes of Latin-1 have no glyphs
    int x0, y0, x1, y1;
    if (!face.InkBox(code, x0, y0, x1, y1)) continue;
    // Drawn in a cell of its own, then its inside copied: ink and band beyond
    // the margin (accents over capitals) are cut.
    Image cell(kCell, kCell);
    for (std::size_t i = 0; i < cell.rgba.size(); i += 4) cell.rgba[i] = cell.rgba[i + 1] = cell.rgba[i + 2] = 0;
    face.DrawGlyph(cell, code, (kCell - (x1 - x0)) * 0.5f - x0, baseline, Grey(1));
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x) ink[y * kCell + x] = cell.At(x, y)[0] / 255.0f;
    const int col = code % 16, row = code / 16;
    for (int y = kMargin; y < kCell - kMargin; ++y)
      for (int x = kMargin; x < kCell - kMargin; ++x) {
        // The band: the ink widened by the outline's width, its outer edge soft.
        float band = 0;
        for (const Reach& k : reach) {
          const int sx = x + k.dx, sy = y + k.dy;
          if (sx < 0 || sy < 0 || sx >= kCell || sy >= kCell) continue;
          band = std::max(band, ink[sy * kCell + sx] * Clamp01(kOutline + 0.5f - k.d));
        }
        const float a = ink[y * kCell + x];
        const std::uint8_t v = ToByte(a + (1 - a) * kOutlineGrey * band);
        std::uint8_t* to = img.At(col * kCell + x, row * kCell + y);
        to[0] = to[1] = to[2] = v;
      }
  }
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i + 3] = 255;
  return img;
}

}  // namespace gfx
