// Zumlin: a stout, pale, long-armed creature with great pointed ears that
// rises through the floor; it walks (0-5) and dances (6-22). Its pale fur
// takes the tint the beat gives it.
#include "figure.h"

namespace gfx {

namespace {

// Builds the Zumlin figure: kBody sets the proportions, ZumlinRig adds ears to the body, and
// PaintZumlin colours a point by its part's tag and its position relative to the same
// measurements. Waddle and Dance each return a function from time to pose, and MakeZumlin joins
// them with the frame ranges, the rig and the single skin.
Body ZumlinBody() {
  Body b;
  b.ankle_y = -21.6f, b.knee_y = -16.8f, b.hip_y = -11.6f;
  b.hip_x = 3.4f;
  b.waist_y = -4.0f, b.chest_y = 3.2f, b.neck_y = 10.2f, b.head_y = 11.0f;
  b.shoulder_x = 6.4f, b.shoulder_y = 8.0f, b.elbow_y = -2.0f, b.wrist_y = -11.2f;
  b.head_r = 5.0f, b.head_b = 4.8f, b.head_h = 10.0f;
  b.neck_r = 2.6f;
  b.hips_a = 6.2f, b.hips_b = 5.2f, b.waist_a = 6.8f, b.waist_b = 5.8f;
  b.chest_a = 5.6f, b.chest_b = 4.4f, b.shoulder_a = 6.6f, b.shoulder_b = 3.6f;
  b.thigh_r = 2.6f, b.knee_r = 2.0f, b.calf_r = 2.1f, b.ankle_r = 1.5f;
  b.upper_r = 1.6f, b.elbow_r = 1.3f, b.forearm_r = 1.5f, b.wrist_r = 1.1f;
  b.hand_len = 3.8f, b.hand_w = 1.7f, b.hand_t = 0.9f;
  b.foot_len = 6.4f, b.foot_w = 2.3f, b.foot_h = 1.8f;
  return b;
}

const Body kBody = ZumlinBody();
const Vec3 kHeadCentre = HeadCentre(kBody);
const Col kFur = Hex(0xe8e4f0);

Paint PaintZumlin(const Surf& s) {
  const Vec3 p = s.p;
  const Col fur = kFur * (0.86f + 0.22f * Grain(p, 3.2f, 12));
  if (Is(s, "head")) {
    const Vec3 d = Unit(p - kHeadCentre);
    for (float side : {1.0f, -1.0f}) {
      const float a = Dot(d, Unit({0.40f * side, 0.22f, -0.89f}));
      // The eye is a cone of about 16 degrees and must be tested before the wider 0.952 rim. The
      // third value is set for the yellow and not for the pupil.
      if (a > 0.962f) {
        const float pupil = Dot(d, Unit({0.36f * side, 0.2f, -0.91f}));
        return {pupil > 0.993f ? Hex(0x100818) : Hex(0xf8d030), 1.0f, pupil <= 0.993f};
      }
      if (a > 0.952f) return {Hex(0x403048), 0.2f};
    }
    // A wide grin with two teeth.
    const float my = kHeadCentre.y - 2.6f + 0.05f * p.x * p.x;
    // The grin's corners, at |x| = 3.2, sit about 0.5 above its middle. Teeth fill |x| from 0.35
    // to 1.05, in the upper half only.
    if (Front(s) > 0.6f && std::fabs(p.y - my) < 0.45f && std::fabs(p.x) < 3.2f)
      return {std::fabs(std::fabs(p.x) - 0.7f) < 0.35f && p.y > my ? Grey(1) : Hex(0x401020), 0.2f};
    if (Front(s) > 0.85f && std::fabs(p.y - (kHeadCentre.y - 0.6f)) < 0.6f && std::fabs(p.x) < 0.8f) return {Hex(0x9a7aa8), 0.6f};
    return {fur, 0.2f};
  }
  if (Is(s, "ear")) {
    // Pink inside (facing forward), furred outside.
    return {Front(s) > 0.15f ? Hex(0xf0a0c0) : fur, 0.2f};
  }
  if (Is(s, "belly") || Is(s, "hips")) {
    // Points off this front patch leave the block and get the plain fur at the end.
    if (Front(s) > 0.35f && p.y < kBody.chest_y + 2 && p.y > kBody.hip_y - 1) return {Hex(0xfff4e0) * (0.92f + 0.1f * Grain(p, 2, 3)), 0.3f};
  }
  if (Is(s, "hand")) return {Hex(0xc8b8d8), 0.3f};
  if (Is(s, "foot")) {
    // x is taken from the foot's own centre line, 3.4 to either side, so both feet get the same
    // gaps: one in the middle and others every pi / 2.4, about 1.3.
    const bool toe_gap = std::fabs(std::sin((p.x - (p.x > 0 ? kBody.hip_x : -kBody.hip_x)) * 2.4f)) < 0.2f && p.z < -2.5f;
    return {toe_gap ? Hex(0x605070) : Hex(0xc8b8d8), 0.3f};
  }
  return {fur, 0.2f};
}

Rig ZumlinRig() {
  Rig rig;
  AddBody(rig, kBody);
  for (float side : {1.0f, -1.0f}) {
    Loft e = Limb("ear", kHead, {3.6f * side, kHeadCentre.y + 1.6f, 0.4f}, {10.5f * side, kHeadCentre.y + 9.0f, 1.6f},
                  {1.8f, 2.1f, 1.3f, 0}, 6, {0, 0, -1});
    // Done before the loft is added to the rig, and only to b, so the ears keep their width and
    // become thin.
    for (Ring& r : e.rings) r.b *= 0.35f;  // flat
    rig.Add(e);
  }
  return rig;
}

Motion Waddle(const Style& s) {  // 0-5: a rolling waddle, long arms swinging
  return [s](float t) {
    Pose p = WalkMotion(s)(t);
    // The pelvis roll is added to the walk's own, while chest and head replace theirs. The chest
    // turns against the other two, 6, -5 and 4 at the wave's peak.
    p.bone[kPelvis].z += 6 * Wave(t, 1);
    p.bone[kChest].z = -5 * Wave(t, 1);
    p.bone[kHead].z = 4 * Wave(t, 1);
    return p;
  };
}

Motion Dance(const Style& s) {  // 6-22: hops from side to side, clapping overhead
  Pose low = s.relaxed;
  low.root_pos.y = -3.0f;
  low.bone[kSpine].x = -10;
  Set(low, kUpperArmR, 30, 0, 40), Set(low, kForeArmR, 40);
  Set(low, kUpperArmL, 30, 0, 40), Set(low, kForeArmL, 40);
  Pose hop = s.relaxed;
  hop.lift = 3.5f;
  hop.root_pos.x = 2.5f;
  hop.root_rot.z = -8;
  hop.foot[0].y = 1.5f;
  hop.foot[1].y = 3.0f;
  Set(hop, kUpperArmR, 20, 0, 165), Set(hop, kForeArmR, 10, 0, 15);
  Set(hop, kUpperArmL, 20, 0, 165), Set(hop, kForeArmL, 10, 0, 15);
  hop.bone[kHead].x = 15;
  // Mirror only once hop is complete; anything set on hop later would be missing from the hop to
  // the other side.
  Pose hop2 = Mirrored(hop);
  // Captures the poses by value, since the motion outlives this call. The loop passes through low
  // between the two hops.
  return [=](float t) { return Keys({low, hop, low, hop2}, t, true); };
}

}  // namespace

Figure MakeZumlin() {
  Style style;
  style.relaxed = Relaxed(15, 10);
  style.stance = 1.2f;
  style.arms = 1.3f;
  style.sway = 1.3f;
  const Range walk{"walk", 0, 5, 1}, dance{"dance", 6, 22, 2};
  return Assemble("Zumlin", "zumlin.md2", "zumlin0.tga", ZumlinRig(), {{walk, Waddle(style)}, {dance, Dance(style)}},
                  {{"zumlin0.tga", PaintZumlin, Hex(0x606070)}}, {walk, dance});
}

}  // namespace gfx
