// The Martian: a little green man with a huge head, big black eyes and two
// antennae, in a silver suit; it dances five moves and breathes smoke.
#include "figure.h"

namespace gfx {

namespace {

// Builds the Martian figure: body measures, a painter that colours points by part and position, a
// rig with antennae, and six motions of its own. Each motion function returns a closure that turns
// a time t into a full pose, starting from the style's relaxed one. MakeMartian takes the common
// player clips, puts its own motions over some frame ranges and passes everything to Assemble. The
// painter and the rig read the same measures, so belt, boots and antennae follow a change of
// shape.
Body MartianBody() {
  Body b;
  b.ankle_y = -21.4f, b.knee_y = -13.0f, b.hip_y = -4.6f;
  b.hip_x = 2.2f;
  b.waist_y = -1.0f, b.chest_y = 3.0f, b.neck_y = 9.6f, b.head_y = 11.6f;
  b.shoulder_x = 4.4f, b.shoulder_y = 8.4f, b.elbow_y = 1.6f, b.wrist_y = -4.6f;
  b.head_r = 6.4f, b.head_b = 6.2f, b.head_h = 14.0f;
  b.neck_r = 1.0f;
  b.hips_a = 3.2f, b.hips_b = 2.4f, b.waist_a = 2.7f, b.waist_b = 2.1f;
  b.chest_a = 3.6f, b.chest_b = 2.6f, b.shoulder_a = 4.4f, b.shoulder_b = 2.2f;
  b.thigh_r = 1.35f, b.knee_r = 1.0f, b.calf_r = 1.1f, b.ankle_r = 0.8f;
  b.upper_r = 0.95f, b.elbow_r = 0.8f, b.forearm_r = 0.85f, b.wrist_r = 0.65f;
  b.hand_len = 3.0f, b.hand_w = 1.2f, b.hand_t = 0.5f;
  b.foot_len = 5.0f, b.foot_w = 1.3f, b.foot_h = 1.4f;
  return b;
}

const Body kBody = MartianBody();
const Col kGreen = Hex(0x8ae070);
// Must stay below kBody: constants in one file are set up from top to bottom, and this one is
// computed from it.
const Vec3 kHeadCentre = HeadCentre(kBody, 0.55f);

Paint PaintMartian(const Surf& s) {
  const Vec3 p = s.p;
  if (Is(s, "head")) {
    const Vec3 d = Unit(p - kHeadCentre);
    // Big slanted almond eyes.
    for (float side : {1.0f, -1.0f}) {
      const Vec3 e = Unit({0.42f * side, -0.18f, -0.89f});
      const Vec3 up = Unit({-0.35f * side, 1, 0});
      const Vec3 across = Unit(CrossV(up, e));
      const float a = Dot(d, across), b = Dot(d, up);
      // In a and b the eye is an ellipse with half-widths of about 0.27 and 0.14. The same a and b
      // also occur on the far side of the head, so the test against e is what keeps a second pair
      // of eyes off the back.
      if (Dot(d, e) > 0.8f && (a * a) / 0.075f + (b * b) / 0.02f < 1) {
        // A dot of radius about 0.035 whose centre lies well within the ellipse, so it shows in
        // both eyes.
        const bool glint = (a + 0.12f * side) * (a + 0.12f * side) + (b - 0.06f) * (b - 0.06f) < 0.0012f;
        return {glint ? Grey(1) : Hex(0x05060a), 1.0f};
      }
    }
    if (Front(s) > 0.8f && std::fabs(p.y - (kHeadCentre.y - 5.0f)) < 0.18f && std::fabs(p.x) < 0.9f) return {Hex(0x2a5020), 0};
    return {kGreen * (0.94f + 0.12f * Grain(p, 1.3f, 6)), 0.5f};
  }
  if (Is(s, "antenna")) return {kGreen * 0.9f, 0.4f};
  if (Is(s, "bulb")) return {Hex(0xfff060), 0, true};
  if (Is(s, "neck") || Is(s, "hand") || Is(s, "forearm")) return {kGreen, 0.4f};
  if (Is(s, "foot")) return {Grey(0.85f), 0.8f};
  // Silver suit with a red belt and a chest emblem.
  Col c = Grey(0.78f) * (0.96f + 0.06f * Grain(p, 2, 5));
  // The belt runs from -2.3 to -1.2, just under the waist at -1.0.
  if (Is(s, "hips") && p.y > kBody.waist_y - 1.3f && p.y < kBody.waist_y - 0.2f) c = Hex(0xd02030);
  if (Is(s, "chest") && Front(s) > 0.5f) {
    const float dx = p.x, dy = p.y - 6.0f;
    if (std::fabs(dx) + std::fabs(dy) < 1.6f) c = Hex(0xd02030);  // a diamond
  }
  if (Is(s, "shin") && p.y < kBody.ankle_y + 3) c = Grey(0.9f);
  return {c, 0.9f};
}

Rig MartianRig() {
  Rig rig;
  AddBody(rig, kBody);
  for (float side : {1.0f, -1.0f}) {
    // The antenna rises from height 24.0 to 31.4. Its bulb is centred on the same top point, so
    // moving that point moves both.
    const Vec3 base = {1.8f * side, kBody.head_y + kBody.head_h - 1.6f, 0.5f};
    const Vec3 top = {4.6f * side, kBody.head_y + kBody.head_h + 5.8f, 1.2f};
    rig.Add(Limb("antenna", kHead, base, top, {0.35f, 0.25f}, 5));
    rig.Add(Blob("bulb", kHead, top, 1.0f, 1.0f, 1.0f, 6, 4));
  }
  return rig;
}

// The Martian's dances. Each range loops onto its own first frame.
Motion Shuffle(const Style& s) {  // 54-59: quick steps on the spot
  // The style is captured by value, here and in the other dances, so the motion doesn't depend on
  // the caller's object living on.
  return [s](float t) {
    Pose p = s.relaxed;
    const float w = Wave(t, 1);
    // Only one foot can be up at a time: w = 0.5 lifts foot 0 by 1.1 and leaves foot 1 at 0, and a
    // negative w swaps them.
    p.foot[0].y = 2.2f * std::max(0.0f, w);
    p.foot[1].y = 2.2f * std::max(0.0f, -w);
    p.foot[0].z = -1.2f * std::max(0.0f, w);
    p.foot[1].z = -1.2f * std::max(0.0f, -w);
    p.root_pos.y -= 1.0f + 0.8f * Dip(t, 2);
    p.root_pos.x = 0.8f * w;
    p.bone[kChest].y = -12 * w;
    Set(p, kUpperArmR, 30 + 25 * w, 0, 20), Set(p, kUpperArmL, 30 - 25 * w, 0, 20);
    Set(p, kForeArmR, 90), Set(p, kForeArmL, 90);
    p.bone[kHead].z = 8 * w;
    return p;
  };
}

Motion Robot(const Style& s) {  // 60-70: the robot, all stops and angles
  Pose a = s.relaxed;
  Set(a, kUpperArmR, 0, 0, 90), Set(a, kForeArmR, 0, 0, 90);
  Set(a, kUpperArmL, 0, 0, 10), Set(a, kForeArmL, 90);
  a.bone[kHead].y = 25;
  a.bone[kChest].y = 15;
  a.root_pos.y -= 1.5f;
  Pose b = Mirrored(a);
  // These copies differ from a and b only in root height. The cycle a, a2, b, b2 therefore
  // alternates a bob of the body with a change of sides.
  Pose a2 = a, b2 = b;
  a2.root_pos.y = b2.root_pos.y = -0.4f;
  return [=](float t) {
    // Held poses with quick moves between them.
    const float k = t * 4;
    // At t = 0.3, k is 1.2, so i = 1 and a2 is held until the fraction passes 0.6. The remainders
    // below lead b2 back to a and keep the index in range at t = 1.
    const int i = static_cast<int>(k);
    const float f = Smooth(0.6f, 1.0f, k - i);
    // The table is built inside the closure so that it points at the closure's own copies;
    // addresses taken outside would dangle once Robot returns.
    const Pose* keys[4] = {&a, &a2, &b, &b2};
    return Lerp(*keys[i % 4], *keys[(i + 1) % 4], f);
  };
}

Motion Spin(const Style& s) {  // 71-87: a turn on the spot with arms out
  return [s](float t) {
    Pose p = s.relaxed;
    // One full turn over the range, so the end faces the same way as the start and the loop has no
    // jump.
    p.root_rot.y = 360 * t;
    Set(p, kUpperArmR, 10, 0, 80 + 10 * Wave(t, 2)), Set(p, kUpperArmL, 10, 0, 80 - 10 * Wave(t, 2));
    Set(p, kForeArmR, 30), Set(p, kForeArmL, 30);
    p.root_pos.y -= 0.5f + 1.2f * Dip(t, 2);
    p.bone[kHead].x = 10;
    return p;
  };
}

Motion Swim(const Style& s) {  // 88-98: arms paddle overhead, hips roll
  return [s](float t) {
    Pose p = s.relaxed;
    const float w = Wave(t, 1), v = Wave(t, 1, 0.25f);
    // The arms work against each other around 100 degrees: w = 1 gives 160 on one side and 40 on
    // the other.
    Set(p, kUpperArmR, 100 + 60 * w, 0, 30 + 20 * v), Set(p, kUpperArmL, 100 - 60 * w, 0, 30 - 20 * v);
    Set(p, kForeArmR, 30 + 20 * v), Set(p, kForeArmL, 30 - 20 * v);
    p.root_pos.x = 1.2f * v;
    p.bone[kPelvis].z = -6 * v;
    p.bone[kChest].z = 6 * v;
    p.root_pos.y -= 0.8f + 0.8f * Dip(t, 2);
    return p;
  };
}

Motion Boogie(const Style& s) {  // 99-110: step side to side, pointing up and down
  return [s](float t) {
    Pose p = s.relaxed;
    const float w = Wave(t, 1);
    p.root_pos.x = 2.2f * w;
    // The foot on the side the body moves to steps out: w = 0.5 puts foot 0 at 1.3 while foot 1
    // stays at -0.6.
    p.foot[0].x = 0.6f + 1.4f * std::max(0.0f, w);
    p.foot[1].x = -0.6f + 1.4f * std::min(0.0f, w);
    p.root_pos.y -= 0.8f + 1.4f * Dip(t, 2);
    p.bone[kPelvis].z = -6 * w;
    // Clamping holds an arm at its end position while |w| is 0.5 or more. At w = 0 both shares are
    // 0.5 and the arms pass each other at 65 degrees.
    const float up = Clamp01(0.5f + w), down = 1 - up;
    Set(p, kUpperArmR, 20, 0, Mix(-20, 150, up)), Set(p, kForeArmR, 5);
    Set(p, kUpperArmL, 20, 0, Mix(-20, 150, down)), Set(p, kForeArmL, 5);
    p.bone[kHead].x = 12 * w;
    return p;
  };
}

Motion Breathe(const Style& s) {  // 0-39: standing, swaying, puffing out its cheeks
  return [s](float t) {
    Pose p = s.relaxed;
    const float w = Wave(t, 2), d = Dip(t, 4);
    p.root_pos.x = 0.9f * w;
    p.bone[kPelvis].z = -4 * w;
    p.root_pos.y -= 0.4f + 0.9f * d;
    p.bone[kChest].x = 5 * d;
    p.bone[kHead].x = -6 + 6 * d;
    Set(p, kUpperArmR, 15, 0, 15 + 10 * d), Set(p, kUpperArmL, 15, 0, 15 + 10 * d);
    Set(p, kForeArmR, 60 + 20 * w), Set(p, kForeArmL, 60 - 20 * w);
    return p;
  };
}

}  // namespace

Figure MakeMartian() {
  Style style;
  // The style must be complete before the clips are made, since the motions keep copies and would
  // miss later changes.
  style.relaxed = Relaxed(20, 12);
  style.bounce = 1.1f;
  style.stance = 1.2f;
  std::vector<Clip> clips = PlayerClips(style);
  // Runs after PlayerClips because it changes that list. The dances fill 54 to 110 without a gap;
  // run, at 40 to 45, keeps its common motion.
  Override(clips, {{{"stand", 0, 39, 2}, Breathe(style)},
                   {{"shuffle", 54, 59, 1}, Shuffle(style)},
                   {{"robot", 60, 70, 2}, Robot(style)},
                   {{"spin", 71, 87, 2}, Spin(style)},
                   {{"swim", 88, 98, 2}, Swim(style)},
                   {{"boogie", 99, 110, 2}, Boogie(style)}});
  // These frame numbers repeat those given to Override, so a range that changes must be changed in
  // both places.
  const std::vector<Range> shown = {{"stand", 0, 39, 2},  {"run", 40, 45, 1},   {"shuffle", 54, 59, 1},
                                    {"robot", 60, 70, 2}, {"spin", 71, 87, 2},  {"swim", 88, 98, 2},
                                    {"boogie", 99, 110, 2}, RangeNamed("wave"), RangeNamed("point"),
                                    RangeNamed("attack"), RangeNamed("crstnd"), RangeNamed("death3")};
  return Assemble("Martian", "martian.md2", "martian0.tga", MartianRig(), clips,
                  {{"martian0.tga", PaintMartian, Hex(0x305020)}}, shown);
}

}  // namespace gfx
