// Jupiter: a tall runner with a big round crown of hair, in a tracksuit
// banded like the planet, with its great red spot on the chest.
#include "figure.h"

namespace gfx {

namespace {

// Builds the Jupiter figure from one set of body measures, which shape the mesh and also tell the
// painter where clothes begin and end. The rig is the common body plus a ball of hair.
// PaintJupiter picks a colour from a surface point's part name and position, with no drawn texture
// behind it. MakeJupiter joins rig, painter and motion clips through Assemble.
Body JupiterBody() {
  Body b;
  b.ankle_y = -20.9f, b.knee_y = -8.6f, b.hip_y = 4.2f;
  b.hip_x = 3.0f;
  b.waist_y = 9.0f, b.chest_y = 14.2f, b.neck_y = 22.4f, b.head_y = 23.9f;
  b.shoulder_x = 6.4f, b.shoulder_y = 20.6f, b.elbow_y = 12.6f, b.wrist_y = 4.8f;
  b.head_r = 3.6f, b.head_b = 3.9f, b.head_h = 7.6f;
  b.hips_a = 4.3f, b.hips_b = 3.0f, b.waist_a = 3.7f, b.waist_b = 2.6f;
  b.chest_a = 5.2f, b.chest_b = 3.3f, b.shoulder_a = 6.5f;
  b.thigh_r = 2.3f, b.knee_r = 1.6f, b.calf_r = 1.8f, b.ankle_r = 1.1f;
  b.upper_r = 1.5f, b.elbow_r = 1.2f, b.forearm_r = 1.3f, b.wrist_r = 0.95f;
  b.foot_len = 6.4f, b.foot_w = 1.7f, b.foot_h = 1.9f;
  return b;
}

const Body kBody = JupiterBody();
const Col kSkinJ = Hex(0x8a5a3a);

// The planet's bands, by height.
Col Bands(float y) {
  static const Col band[] = {Hex(0xe8d8b0), Hex(0xc8803c), Hex(0xf0e4c8), Hex(0x9c5a2c), Hex(0xe0b878), Hex(0x7a4424)};
  const float k = y * 0.3f + 0.25f * std::sin(y * 1.3f);
  const int i = static_cast<int>(std::floor(k));
  // The lower three quarters of a band stay plain and the last quarter blends into the next. At y
  // = 10, k is about 3.1, so band 3 shows unmixed. Adding 6 before the second remainder keeps the
  // index in 0..5 for negative heights too.
  return Mix(band[((i % 6) + 6) % 6], band[(((i + 1) % 6) + 6) % 6], Smooth(0.75f, 1.0f, k - i));
}

Paint PaintJupiter(const Surf& s) {
  const Vec3 p = s.p;
  if (Is(s, "hair")) return {Hex(0x1c120c) * (0.8f + 0.5f * Grain(p, 2.5f, 3)), 0.15f};
  if (Is(s, "head")) {
    const Vec3 c = HeadCentre(kBody);
    const Vec3 d = Unit(p - c);
    // Tested before the eyes and mouth, so the band wins wherever they would meet.
    if (std::fabs(p.y - (c.y + 1.6f)) < 0.55f) return {Hex(0xe02020), 0.3f};  // sweatband
    for (float side : {1.0f, -1.0f}) {
      const float a = Dot(d, Unit({0.33f * side, 0.12f, -0.94f}));
      // Both limits are cosines: the white reaches about 9 degrees from its axis and the pupil
      // about 5 from a slightly different one. The pupil is looked for only inside the white, so
      // it can't spill onto the skin.
      if (a > 0.988f) return {Dot(d, Unit({0.30f * side, 0.1f, -0.95f})) > 0.996f ? Hex(0x101010) : Grey(0.95f), 0.6f};
    }
    if (Front(s) > 0.8f && std::fabs(p.y - (c.y - 2.1f)) < 0.22f && std::fabs(p.x) < 1.3f) return {Hex(0x4a2418), 0};
    return {kSkinJ * (0.95f + 0.1f * Grain(p, 2, 4)), 0.35f};
  }
  if (Is(s, "neck") || Is(s, "hand")) return {kSkinJ, 0.35f};
  if (Is(s, "foot")) {
    const bool stripe = std::fabs(p.z + 1.0f + 0.5f * p.y) < 0.5f;
    return {p.y < kBody.ankle_y - 2.0f ? Grey(0.3f) : (stripe ? Hex(0xe02020) : Grey(0.96f)), 0.5f};
  }
  // The top in the planet's bands, sleeves cream, trousers rust.
  const bool top = Is(s, "chest") || Is(s, "belly") || (Is(s, "hips") && p.y > kBody.hip_y);
  Col c = top ? Bands(p.y) : (Is(s, "upperarm") || Is(s, "forearm")) ? Hex(0xf0e4c8) : Hex(0x8c4a24);
  if (Is(s, "hips") && std::fabs(p.y - kBody.hip_y) < 0.5f) c = Hex(0x2a1a10);  // waistband
  if (Is(s, "chest") && Front(s) > 0.3f) {
    // The great red spot.
    const float dx = (p.x - 1.8f) / 2.2f, dy = (p.y - 16.2f) / 1.3f;
    // A squared distance in an ellipse with half-axes 2.2 and 1.3: below 1 is the spot, and 1.0 to
    // 1.3 is its pale rim.
    const float r = dx * dx + dy * dy;
    if (r < 1) c = Mix(Hex(0xb02818), Hex(0xe0603c), r);
    if (std::fabs(r - 1.15f) < 0.15f) c = Hex(0xf0e0c0);
  }
  // White side stripes of the tracksuit.
  if ((Is(s, "thigh") || Is(s, "shin") || Is(s, "upperarm") || Is(s, "forearm")) &&
      std::fabs(std::fabs(p.x) - (std::fabs(p.x) > kBody.shoulder_x - 0.5f && p.y > 3 ? kBody.shoulder_x + 1.3f : kBody.hip_x + 2.1f)) < 0.35f)
    c = Grey(0.97f);
  if (Is(s, "forearm") && p.y < kBody.wrist_y + 1.2f) c = Hex(0xe02020);  // wristbands
  return {Fabric(c, p, 0.04f), 0.25f};
}

Rig JupiterRig() {
  Rig rig;
  AddBody(rig, kBody);
  // The round crown of hair.
  rig.Add(Blob("hair", kHead, {0, kBody.head_y + 5.6f, 0.9f}, 5.4f, 4.6f, 5.0f, 10, 6));
  return rig;
}

}  // namespace

Figure MakeJupiter() {
  Style style;
  style.relaxed = Relaxed(20, 7);
  style.bounce = 0.8f;
  style.arms = 1.1f;
  std::vector<Clip> clips = PlayerClips(style);
  return Assemble("Jupiter", "Jupiter/tris.md2", "Jupiter0.tga", JupiterRig(), clips,
                  {{"Jupiter/Jupiter0.tga", PaintJupiter, Hex(0x403020)}},
                  TableRanges({"run", "point", "taunt", "salute", "stand", "wave", "attack", "jump", "flip", "pain2",
                               "crwalk", "death2"}));
}

}  // namespace gfx
