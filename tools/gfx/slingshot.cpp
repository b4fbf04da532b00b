// SlingShot: a wiry acrobat in a red and yellow suit and goggles, with a
// great forked sling on the back; 198 to 228 are the launch, the flight and
// the landing of its act.
#include "figure.h"

namespace gfx {

namespace {

Body SlingBody() {
  Body b;
  b.shoulder_x = 6.1f;
  b.chest_a = 5.0f, b.chest_b = 3.3f, b.shoulder_a = 6.2f;
  b.waist_a = 3.6f, b.waist_b = 2.6f, b.hips_a = 4.2f, b.hips_b = 3.0f;
  b.thigh_r = 2.2f, b.knee_r = 1.55f, b.calf_r = 1.75f, b.ankle_r = 1.05f;
  b.upper_r = 1.4f, b.elbow_r = 1.1f, b.forearm_r = 1.2f, b.wrist_r = 0.9f;
  b.head_r = 3.8f, b.head_b = 4.1f, b.head_h = 8.3f;
  return b;
}

const Body kBody = SlingBody();
const Vec3 kHeadCentre = HeadCentre(kBody);
const Col kRed = Hex(0xd0202a), kYellow = Hex(0xf4c820);

Paint PaintSling(const Surf& s) {
  const Vec3 p = s.p;
  if (Is(s, "head")) {
    const Vec3 d = Unit(p - kHeadCentre);
    const float gy = kHeadCentre.y + 0.8f;
    // Goggles: two round lenses on a strap.
    for (float side : {1.0f, -1.0f}) {
      const float a = Dot(d, Unit({0.36f * side, 0.14f, -0.92f}));
      if (a > 0.965f) return {a > 0.985f ? Hex(0x40c8f0) : Hex(0x303030), 1.0f};
    }
    if (std::fabs(p.y - gy) < 0.55f) return {Hex(0x2a2a2a), 0.4f};
    if (p.y > gy + 1.2f) return {Hex(0x5a3010) * (0.85f + 0.3f * Grain(p, 3, 2)), 0.2f};  // hair
    if (Front(s) > 0.8f && std::fabs(p.y - (kHeadCentre.y - 2.0f)) < 0.2f && std::fabs(p.x) < 1.2f) return {Hex(0x602018), 0};
    return {Hex(0xe8b890), 0.35f};
  }
  if (Is(s, "hair")) return {Hex(0x5a3010) * (0.85f + 0.3f * Grain(p, 3, 2)), 0.2f};
  if (Is(s, "fork")) return {Hex(0x8a5a2a) * (0.9f + 0.2f * Grain(p, 2, 6)), 0.5f};
  if (Is(s, "band")) return {Hex(0x30d040), 0.5f};
  if (Is(s, "hand")) return {Hex(0x303030), 0.3f};
  if (Is(s, "foot")) return {kYellow, 0.6f};
  // The suit: split diagonally red and yellow, with a star on the chest.
  const bool right = p.x + 0.35f * (p.y - 8) > 0;
  Col c = right ? kRed : kYellow;
  if (Is(s, "chest") && Front(s) > 0.4f) {
    const float a = std::atan2(p.y - 16.5f, p.x), r = std::hypot(p.x, p.y - 16.5f);
    const float star = 1.3f + 0.8f * std::cos(5 * a);
    if (r < star) c = Grey(0.98f);
  }
  if (Is(s, "hips") && p.y > kBody.waist_y - 1.2f && p.y < kBody.waist_y - 0.2f) c = Hex(0x202020);
  return {Fabric(c, p, 0.03f), 0.6f};
}

Rig SlingRig() {
  Rig rig;
  AddBody(rig, kBody);
  // A tuft of hair on top.
  rig.Add(Blob("hair", kHead, {0, kBody.head_y + 7.6f, 0.6f}, 3.0f, 1.6f, 3.4f, 8, 4));
  // The fork on the back: a stem and two prongs, the band between their tips.
  const float z = 4.4f;
  rig.Add(Limb("fork", kChest, {0, 9.5f, z}, {0, 19.5f, z + 0.6f}, {0.9f, 0.85f}, 6));
  const Vec3 l_tip = {-6.0f, 31.0f, z + 1.4f}, r_tip = {6.0f, 31.0f, z + 1.4f};
  rig.Add(Limb("fork", kChest, {0, 19.0f, z + 0.6f}, r_tip, {0.85f, 0.7f, 0.65f}, 6));
  rig.Add(Limb("fork", kChest, {0, 19.0f, z + 0.6f}, l_tip, {0.85f, 0.7f, 0.65f}, 6));
  rig.Add(Limb("band", kChest, l_tip, r_tip, {0.3f, 0.3f, 0.3f}, 4));
  return rig;
}

// 198-207: a stretch before the act, bending to either side.
Motion Stretch(const Style& s) {
  return [s](float t) {
    Pose p = s.relaxed;
    const float w = Wave(t, 1);
    p.foot[0].x = 2.2f, p.foot[1].x = -2.2f;
    p.root_pos.y = -1.2f;
    p.bone[kSpine].z = 14 * w, p.bone[kChest].z = 12 * w;
    Set(p, kUpperArmR, 0, 0, 150 + 20 * w), Set(p, kForeArmR, 10);
    Set(p, kUpperArmL, 0, 0, 150 - 20 * w), Set(p, kForeArmL, 10);
    return p;
  };
}

Pose FlyPose(const Style& s) {  // 217: off the ground, stretched, reaching up and forward
  Pose p = s.relaxed;
  p.lift = 6;
  p.ik = false;
  p.root_rot.x = -18;
  Set(p, kUpperArmR, 160, 0, 12), Set(p, kForeArmR, 0);
  Set(p, kUpperArmL, 160, 0, 12), Set(p, kForeArmL, 0);
  Set(p, kThighR, -6, 0, 2), Set(p, kThighL, -14, 0, 2), Set(p, kShinL, -25);
  Set(p, kFootR, -40), Set(p, kFootL, -40);
  p.bone[kHead].x = 15;
  return p;
}

// 208-217: crouch, wind up and spring into the air.
Motion Launch(const Style& s) {
  Pose stand = s.relaxed;
  Pose crouch = stand;
  crouch.root_pos.y = -6.5f;
  crouch.bone[kSpine].x = -25;
  crouch.bone[kHead].x = 20;
  Set(crouch, kUpperArmR, -50, 0, 15), Set(crouch, kUpperArmL, -50, 0, 15);
  Set(crouch, kForeArmR, 20), Set(crouch, kForeArmL, 20);
  Pose deep = crouch;
  deep.root_pos.y = -8.5f;
  deep.bone[kSpine].x = -32;
  Set(deep, kUpperArmR, -70, 0, 15), Set(deep, kUpperArmL, -70, 0, 15);
  Pose spring = stand;
  spring.root_pos.y = 0;
  spring.bone[kFootR].x = spring.bone[kFootL].x = -35;
  Set(spring, kUpperArmR, 130, 0, 10), Set(spring, kUpperArmL, 130, 0, 10);
  Pose off = FlyPose(s);
  off.lift = 2.5f;
  return [=](float t) { return Keys({stand, crouch, crouch, deep, deep, spring, off, FlyPose(s)}, t, false); };
}

// 218: the flying pose, the body tipped forward like a diver.
Motion Fly(const Style& s) {
  return [s](float) {
    Pose p = FlyPose(s);
    p.root_rot.x = -55;
    Set(p, kThighR, -10), Set(p, kThighL, -10), Set(p, kShinL, -10);
    Set(p, kUpperArmR, 165, 0, 20), Set(p, kUpperArmL, 165, 0, 20);
    p.bone[kHead].x = 40;
    return p;
  };
}

// 219-228: feet first, touch down, absorb, rise and take a bow with open arms.
Motion Land(const Style& s) {
  Pose reach = s.relaxed;
  reach.lift = 4;
  reach.foot[0].z = -1.5f, reach.foot[1].z = 1.0f;
  Set(reach, kUpperArmR, 20, 0, 70), Set(reach, kUpperArmL, 20, 0, 70);
  Set(reach, kFootR, -30), Set(reach, kFootL, -30);
  Pose touch = s.relaxed;
  touch.lift = 0.3f;
  Set(touch, kUpperArmR, 30, 0, 60), Set(touch, kUpperArmL, 30, 0, 60);
  Pose absorb = s.relaxed;
  absorb.root_pos.y = -6.0f;
  absorb.bone[kSpine].x = -20;
  Set(absorb, kUpperArmR, 50, 0, 40), Set(absorb, kUpperArmL, 50, 0, 40);
  Pose ta = s.relaxed;  // ta-da
  ta.root_pos.y = -0.3f;
  Set(ta, kUpperArmR, 15, 0, 135), Set(ta, kForeArmR, 5);
  Set(ta, kUpperArmL, 15, 0, 135), Set(ta, kForeArmL, 5);
  ta.bone[kHead].x = 12;
  ta.bone[kChest].x = 8;
  return [=](float t) { return Keys({reach, touch, absorb, absorb, Lerp(absorb, ta, 0.5f), ta, ta, Lerp(ta, s.relaxed, 0.5f), s.relaxed}, t, false); };
}

// 72-83: the flip as SlingShot throws it. From a crouch the somersault, and
// out of the landing a leap with the arms flung wide on the hit frame (77),
// where a kick cuts in, a dip of the knees and back to the stance over two
// frames, then a bob of the knees.
Motion KickFlip(const Style& s) {
  const Pose stance = Somersault(s, 0);
  Pose crouch = stance;
  crouch.root_pos.y -= 6.5f;
  crouch.bone[kSpine].x = -24;
  crouch.bone[kHead].x = 10;
  Set(crouch, kUpperArmR, -40, 0, 12), Set(crouch, kForeArmR, 30);
  Set(crouch, kUpperArmL, -40, 0, 12), Set(crouch, kForeArmL, 30);
  Pose hit = stance;
  hit.lift = 4.5f;
  hit.bone[kFootR].x = hit.bone[kFootL].x = -25;
  Set(hit, kUpperArmR, 25, 0, 60), Set(hit, kForeArmR, 10);
  Set(hit, kUpperArmL, 25, 0, 60), Set(hit, kForeArmL, 10);
  hit.bone[kChest].x = 8;
  hit.bone[kHead].x = 12;
  Pose recoil = stance;
  recoil.root_pos.y -= 6.0f;
  recoil.bone[kSpine].x = -16;
  recoil.bone[kHead].x = 6;
  Set(recoil, kUpperArmR, 50, 0, 20), Set(recoil, kForeArmR, 40);
  Set(recoil, kUpperArmL, 50, 0, 20), Set(recoil, kForeArmL, 40);
  return [=](float t) {
    const int i = static_cast<int>(std::lround(t * 12)) % 12;
    if (i == 0) return crouch;
    if (i <= 4) return Somersault(s, i);
    if (i == 5) return hit;
    if (i == 6) return recoil;
    if (i == 7) return Lerp(stance, recoil, 0.4f);
    Pose p = stance;
    p.root_pos.y -= 0.5f * Dip(static_cast<float>(i - 7) / 4, 1);
    return p;
  };
}

}  // namespace

Figure MakeSlingShot() {
  Style style;
  style.relaxed = Relaxed(18, 8);
  style.bounce = 1.2f;
  style.arms = 1.1f;
  std::vector<Clip> clips = PlayerClips(style);
  const Range stretch{"stretch", 198, 207, 2}, launch{"launch", 208, 217, 2}, fly{"fly", 218, 218, 1},
      land{"land", 219, 228, 2};
  Override(clips, {{RangeNamed("flip"), KickFlip(style)}, {stretch, Stretch(style)}, {launch, Launch(style), false}, {fly, Fly(style), false},
                   {land, Land(style), false}});
  return Assemble("SlingShot", "SlingShot/tris.md2", "slingshot.tga", SlingRig(), clips,
                  {{"SlingShot/slingshot.tga", PaintSling, Hex(0x402020)}},
                  {RangeNamed("salute"), RangeNamed("flip"), RangeNamed("jump"), stretch, launch, fly, land,
                   RangeNamed("stand"), RangeNamed("run"), RangeNamed("taunt"), RangeNamed("crstnd"), RangeNamed("death2")});
}

}  // namespace gfx
