// BobaFett: an armoured bounty hunter with a T-visored helmet and a jetpack.
#include "figure.h"

namespace gfx {

namespace {

// Builds one figure from a rig of parts, a paint function and a set of clips, and joins them in a
// single Assemble call. FettRig changes the body measures, adds the standard body without its
// head, then adds the figure's own gear. The tag given to each part there is the string PaintFett
// tests, so a renamed tag has to change in both places. The flame channel ties motion to shape:
// JetHop sets it in its poses and the two flame parts are bound to it.
constexpr int kFlame = 0;  // pose channel: size of the jetpack flames

const Col kSuit = Hex(0x6d767c), kArmour = Hex(0x52704a), kArmourDark = Hex(0x3e5538);
const Col kMaroon = Hex(0x7c2a22), kMustard = Hex(0xb8922e), kVisor = Hex(0x0c0f10);
const Col kGauntlet = Hex(0x9a3a22), kBelt = Hex(0x5b3f27), kBoot = Hex(0x3d3a33), kMetal = Hex(0x8c9296);

// Chooses the paint by part tag; the first matching branch returns, and a tag without a branch
// gets the plain suit colour at the end. The heights compared with p.y are in rig space, so they
// depend on the measures in Body: the helmet, for one, starts at head_y - 0.7 = 22.7. Moving a
// joint means moving these bands too.
Paint PaintFett(const Surf& s) {
  const Vec3 p = s.p;
  if (Is(s, "helmet")) {
    Col c = kArmour;
    const float front = Front(s);
    // The T visor.
    const bool band = p.y > 26.8f && p.y < 28.6f && std::fabs(p.x) < 3.4f && front > 0.2f;
    // Reaches up to 27.0 while the band starts at 26.8, so the two overlap and leave no line of
    // armour between them.
    const bool stem = p.y > 23.8f && p.y <= 27.0f && std::fabs(p.x) < 0.95f && front > 0.5f;
    if (band || stem) return {kVisor, 0.9f};
    if (p.y > 29.6f && p.y < 31.4f && front > -0.3f && std::fabs(p.x) < 1.3f) c = kMaroon;  // the dome's stripe
    if (p.y < 25.2f && std::fabs(p.x) > 1.2f && front > 0.1f) c = kMustard;  // cheek trim
    // Comes after the cheek trim so that the lowest rim is dark even where the trim test matched
    // as well.
    if (p.y < 23.6f) c = kArmourDark;
    c = c * (0.92f + 0.16f * Grain(p, 1.7f, 5));  // dents and wear
    return {c, 0.5f};
  }
  if (Is(s, "antenna")) return {kMetal, 0.4f};
  if (Is(s, "jetpack")) {
    Col c = kMetal * (0.9f + 0.2f * Grain(p, 2, 3));
    if (std::fabs(p.y - 17) < 0.6f) c = kMaroon;
    return {c, 0.6f};
  }
  if (Is(s, "rocket")) return {p.y > 20.5f ? kMaroon : kMetal * 1.05f, 0.7f};
  if (Is(s, "flame")) {
    // Blends from pale at the nozzle to orange at the tip: height 12 and above gives 0, height 8
    // gives 0.5, and 4, where the flame part ends, gives 1.
    const float k = Clamp01((12.0f - p.y) / 8.0f);
    return {Mix(Hex(0xfff2b0), Hex(0xff5a10), k), 0, true};
  }
  // Both pads share one tag because AddPair mirrors the right one, so the sign of x tells them
  // apart; positive is the right side.
  if (Is(s, "pad")) return {p.x > 0 ? kMustard : kArmour, 0.5f};
  if (Is(s, "kneepad")) return {kArmour, 0.5f};
  if (Is(s, "chest")) {
    if (Front(s) > 0.3f && p.y > 14.5f && p.y < 20.5f) {
      // Two chest plates with a gap.
      const bool plate = std::fabs(p.x) > 0.5f && std::fabs(p.x) < 4.8f;
      // Leaving out the middle 0.5 on each side makes a gap one unit wide, which falls through to
      // the fabric below.
      if (plate) return {(p.x < 0 ? kArmour : kArmourDark) * (0.95f + 0.1f * Grain(p, 2, 9)), 0.5f};
    }
    if (Front(s) < -0.3f && p.y > 13) return {kSuit * 0.8f, 0.1f};  // straps behind the jetpack
    return {Fabric(kSuit, p), 0.1f};
  }
  if (Is(s, "belly")) {
    if (Front(s) > 0.2f && p.y > 10.5f) return {kMaroon * 0.9f, 0.2f};  // the collar plate of the belly
    return {Fabric(kSuit, p), 0.1f};
  }
  if (Is(s, "hips")) {
    if (p.y > 5.6f && p.y < 7.6f) {
      // Belt with pouches.
      const float a = std::atan2(p.x, -p.z);
      // The absolute sine of four times the angle peaks eight times in a full turn, which gives
      // eight pouches and a bare spot at the centre front.
      const bool pouch = std::fabs(std::sin(a * 4)) > 0.55f && p.y < 7.3f;
      return {pouch ? kBelt * 1.25f : kBelt, 0.3f};
    }
    return {Fabric(kSuit, p), 0.1f};
  }
  if (Is(s, "neck")) return {kSuit * 0.7f, 0.1f};
  if (Is(s, "upperarm")) return {Fabric(kSuit, p), 0.1f};
  if (Is(s, "forearm")) return {p.y < 11.0f ? kGauntlet * (0.92f + 0.16f * Grain(p, 2, 4)) : Fabric(kSuit, p), 0.4f};
  if (Is(s, "hand")) return {Hex(0x2e2a26), 0.2f};
  if (Is(s, "thigh")) {
    Col c = Fabric(kSuit, p);
    if (std::fabs(p.x) > 3.5f && p.y < 0 && p.y > -5) c = kBelt * 1.2f;  // thigh pockets
    return {c, 0.1f};
  }
  if (Is(s, "shin")) return {p.y < -13.5f ? kBoot : Fabric(kSuit, p), 0.2f};
  if (Is(s, "foot")) return {kBoot, 0.3f};
  return {kSuit, 0.1f};
}

// The measures must be set before AddBody, which reads them for joints and parts alike. They are
// written into the caller's Body, and the gear below is placed from the same values.
Rig FettRig(Body& b) {
  b.shoulder_x = 6.9f;
  b.chest_a = 5.9f;
  b.shoulder_a = 7.1f;
  b.forearm_r = 1.6f;
  b.wrist_r = 1.3f;
  Rig rig;
  BodyParts parts;
  // The helmet takes the place of the standard head; the neck is still added and ends inside it.
  parts.head = false;
  AddBody(rig, b, parts);
  // Helmet with the flared cheeks.
  Loft h;
  h.tag = "helmet";
  h.bone = kHead;
  h.origin = {0, b.head_y - 0.7f, 0.3f};
  h.sides = 10;
  h.square = 2.7f;
  // Each ring is a height above the origin followed by the side and front radii. The ring at 1.2
  // is wider than the one at 2.6, which makes the flare, and the last has zero radii to close the
  // dome.
  h.rings = {{0, 3.5f, 3.7f}, {1.2f, 4.3f, 4.5f}, {2.6f, 4.05f, 4.3f}, {5.6f, 4.15f, 4.35f},
             {7.4f, 3.4f, 3.6f}, {8.7f, 2.0f, 2.2f}, {9.3f, 0, 0}};
  rig.Add(h);
  rig.Add(Limb("antenna", kHead, {-4.1f, b.head_y + 3.2f, 0.6f}, {-4.2f, b.head_y + 9.6f, 0.9f}, {0.32f, 0.22f}, 4));
  // Jetpack: a box and two rockets with their flames.
  rig.Add(Block("jetpack", kChest, {0, 11.8f, 5.9f}, {0, 1, 0}, {0, 0, -1}, 8.6f, 3.1f, 1.7f, 5, 8));
  for (float x : {2.7f, -2.7f}) {
    // Six radii over a length of 10.8 put a ring every 2.16 units. The nose starts to close at
    // about 20.2, just under the height of 20.5 where PaintFett changes colour.
    Loft r = Limb("rocket", kChest, {x, 11.6f, 6.5f}, {x, 22.4f, 6.5f}, {1.15f, 1.15f, 1.1f, 1.0f, 0.55f, 0}, 7);
    rig.Add(r);
    // The flame grows out of the rocket; at rest it hides inside it.
    Loft f = Limb("flame", kChest, {x, 13.2f, 6.5f}, {x, 4.0f, 6.5f}, {1.0f, 0.8f, 0}, 6);
    f.channel = kFlame;
    f.grounds = false;
    f.density = 0.4f;
    rig.Add(f);
  }
  rig.AddPair(Blob("pad", kUpperArmR, {b.shoulder_x + 0.4f, b.shoulder_y + 0.9f, 0}, 2.2f, 1.25f, 2.3f, 7, 4));
  rig.AddPair(Blob("kneepad", kShinR, {b.hip_x, b.knee_y + 0.4f, -1.5f}, 1.5f, 1.7f, 0.9f, 6, 4));
  return rig;
}

// The jetpack hop: up on the jets, a rocking hover, and down again.
Motion JetHop(const Style& s) {
  Pose crouch = s.relaxed;
  crouch.root_pos.y -= 4;
  crouch.bone[kSpine].x = -15;
  Set(crouch, kUpperArmR, -30, 0, 15), Set(crouch, kUpperArmL, -30, 0, 15);
  Pose launch = s.relaxed;
  launch.lift = 3;
  launch.channel[kFlame] = 1.1f;
  launch.bone[kFootR].x = launch.bone[kFootL].x = -25;
  Set(launch, kUpperArmR, 20, 0, 35), Set(launch, kUpperArmL, 20, 0, 35);
  Pose hover = s.relaxed;
  hover.lift = 6.5f;
  hover.channel[kFlame] = 0.85f;
  hover.foot[0].y = hover.foot[1].y = 2.5f;
  hover.foot[0].z = 1.5f, hover.foot[1].z = -1.0f;
  hover.bone[kFootR].x = hover.bone[kFootL].x = -30;
  Set(hover, kUpperArmR, 15, 0, 55), Set(hover, kUpperArmL, 15, 0, 55);
  Set(hover, kForeArmR, 40), Set(hover, kForeArmL, 40);
  // Both copies are taken once hover is complete, so a change to hover has to be made above this
  // line.
  Pose left = hover, right = hover;
  left.root_rot.z = 9, left.root_pos.x = -1.2f, left.lift = 6;
  left.bone[kHead].z = -6;
  // Mirrors the finished left pose, so the lean and the foot offsets change sides together;
  // anything set on left after this would be missing from right.
  right = Mirrored(left);
  Pose land = s.relaxed;
  land.root_pos.y -= 3;
  land.channel[kFlame] = 0.3f;
  Set(land, kUpperArmR, 30, 0, 30), Set(land, kUpperArmL, 30, 0, 30);
  // Captures the poses by value because the motion is called after this function has returned.
  // Passing hover between left and right makes the rocking go through the upright pose.
  return [=](float t) { return Keys({crouch, launch, left, hover, right, land}, t, true); };
}

}  // namespace

Figure MakeBobaFett() {
  Body b;
  const Rig rig = FettRig(b);
  Style style;
  style.relaxed = Relaxed(18, 8);
  style.bounce = 1.0f;
  style.arms = 0.9f;
  std::vector<Clip> clips = PlayerClips(style);
  // The standard clips come first and the hop then takes the place of the one for the jump range.
  Override(clips, {{RangeNamed("jump"), JetHop(style)}});
  return Assemble("BobaFett", "BobaFett/tris.md2", "ESB_Fett.tga", rig, clips,
                  {{"BobaFett/ESB_Fett.tga", PaintFett, Hex(0x404040)}},
                  TableRanges({"stand", "run", "attack", "pain1", "pain2", "pain3", "jump", "flip", "salute", "taunt",
                               "wave", "point", "crstnd", "crwalk", "crattak", "crpain", "crdeath", "death1",
                               "death2", "death3"}));
}

}  // namespace gfx
