// The Ninja: in a dark hooded suit with a red sash, headband tails and a
// sword across the back; frames 6 to 68 are one long martial-arts dance.
#include "figure.h"

namespace gfx {

namespace {

Body NinjaBody() {
  Body b;
  b.shoulder_x = 6.3f;
  b.chest_a = 5.3f, b.shoulder_a = 6.5f;
  b.thigh_r = 2.5f, b.calf_r = 1.9f;
  b.head_r = 3.9f, b.head_b = 4.2f, b.head_h = 8.2f;
  return b;
}

const Body kBody = NinjaBody();
const Col kGi = Hex(0x272a36), kSash = Hex(0xb81a1a), kWrap = Hex(0x6a6a70), kSkinN = Hex(0xd8a880);
const Vec3 kHeadCentre = HeadCentre(kBody);

Paint PaintNinja(const Surf& s) {
  const Vec3 p = s.p;
  if (Is(s, "head")) {
    // Hood and mask, with a slit for the eyes.
    const float ey = kHeadCentre.y + 0.6f;
    if (Front(s) > 0.55f && std::fabs(p.y - ey) < 0.75f && std::fabs(p.x) < 2.9f) {
      for (float side : {1.0f, -1.0f})
        if (std::hypot(p.x - 1.25f * side, (p.y - ey) * 1.6f) < 0.62f)
          return {std::hypot(p.x - 1.15f * side, (p.y - ey) * 1.6f) < 0.3f ? Hex(0x101010) : Grey(0.95f), 0.6f};
      return {kSkinN, 0.3f};
    }
    if (std::fabs(p.y - (ey + 1.5f)) < 0.5f) return {kSash, 0.4f};  // headband
    return {Fabric(kGi, p, 0.08f) * 0.85f, 0.3f};
  }
  if (Is(s, "tail")) return {kSash, 0.3f};
  if (Is(s, "blade")) return {Hex(0x181818), 0.6f};  // scabbard
  if (Is(s, "hilt")) {
    const bool wrap = Fract(p.y * 1.2f) < 0.5f;
    return {wrap ? Hex(0xd8c8a0) : Hex(0x201818), 0.4f};
  }
  if (Is(s, "guard")) return {Hex(0xc0a040), 0.9f};
  if (Is(s, "hips") && p.y > kBody.waist_y - 1.9f && p.y < kBody.waist_y - 0.1f) return {kSash, 0.4f};
  if (Is(s, "forearm") && p.y < kBody.elbow_y - 1) {
    const bool band = Fract(p.y * 0.9f + p.x * 0.2f) < 0.15f;
    return {band ? kWrap * 0.7f : kWrap, 0.3f};
  }
  if (Is(s, "shin") && p.y < kBody.knee_y - 2) {
    const bool band = Fract(p.y * 0.9f + p.x * 0.2f) < 0.15f;
    return {band ? kWrap * 0.7f : kWrap, 0.3f};
  }
  if (Is(s, "hand")) return {Hex(0x1c1c22), 0.3f};
  if (Is(s, "foot")) {
    const bool split = std::fabs(p.x - (p.x > 0 ? kBody.hip_x : -kBody.hip_x) * 0.98f) < 0.12f && p.z < -3;
    return {split ? Grey(0.05f) : Hex(0x202028), 0.3f};  // split-toe tabi
  }
  if (Is(s, "chest") && Front(s) > 0.2f) {
    // The crossed fold of the jacket.
    const float fold = std::fabs(p.x + (p.y - kBody.neck_y) * 0.45f);
    if (fold < 0.25f && p.x < 1.5f) return {kGi * 0.6f, 0.2f};
  }
  return {Fabric(kGi, p, 0.08f), 0.3f};
}

Rig NinjaRig() {
  Rig rig;
  AddBody(rig, kBody);
  // Headband tails flying back from the knot.
  for (float side : {1.0f, -1.0f}) {
    Loft t = Limb("tail", kHead, {0.4f * side, kHeadCentre.y + 2.0f, 3.8f}, {1.6f * side, kHeadCentre.y - 3.5f, 8.5f},
                  {0.55f, 0.5f, 0.35f}, 4);
    t.rings[1].os = 0.3f * side;
    rig.Add(t);
  }
  // The sword across the back: scabbard, guard, hilt over the right shoulder.
  const Vec3 axis = Unit({0.42f, 0.9f, 0.06f});
  const Vec3 base = {-4.2f, 6.5f, 4.3f};
  rig.Add(Block("blade", kChest, base, axis, {0, 0, -1}, 15.5f, 0.8f, 0.45f, 4, 8));
  rig.Add(Block("guard", kChest, base + axis * 15.5f, axis, {0, 0, -1}, 0.5f, 1.6f, 1.0f, 6, 8));
  rig.Add(Limb("hilt", kChest, base + axis * 16.0f, base + axis * 21.0f, {0.5f, 0.5f, 0.45f}, 6));
  return rig;
}

// The kata: nine postures, seven key frames apart, with one full turn.
Motion Kata(const Style& s) {
  std::vector<Pose> k;
  Pose horse = s.relaxed;  // horse stance, fists at the hips
  horse.foot[0].x = 3.0f, horse.foot[1].x = -3.0f;
  horse.root_pos.y = -4.0f;
  Set(horse, kUpperArmR, -20, 0, 20), Set(horse, kForeArmR, 100);
  Set(horse, kUpperArmL, -20, 0, 20), Set(horse, kForeArmL, 100);
  k.push_back(horse);
  Pose punch_r = horse;  // punch with the right
  Set(punch_r, kUpperArmR, 88, 0, 2), Set(punch_r, kForeArmR, 4);
  punch_r.bone[kChest].y = 18;
  punch_r.root_pos.y = -4.6f;
  k.push_back(punch_r);
  Pose punch_l = Mirrored(punch_r);  // and with the left
  punch_l.foot = horse.foot;
  k.push_back(punch_l);
  Pose crane = s.relaxed;  // crane: left knee high, arms spread
  crane.foot[1] = {-0.8f, 9.0f, -3.0f};
  crane.foot[0] = {0.2f, 0, 0};
  crane.root_pos.y = -1.0f;
  Set(crane, kUpperArmR, 20, 0, 120), Set(crane, kForeArmR, 20, 0, -20);
  Set(crane, kUpperArmL, 20, 0, 120), Set(crane, kForeArmL, 20, 0, -20);
  Set(crane, kHandR, 50), Set(crane, kHandL, 50);
  k.push_back(crane);
  Pose kick = s.relaxed;  // front kick with the right
  kick.foot[0] = {0.5f, 10.0f, -12.0f};
  kick.foot[1] = {-0.8f, 0, 1.0f};
  kick.bone[kFootR].x = -30;
  kick.bone[kSpine].x = 10;
  Set(kick, kUpperArmR, 40, 0, 25), Set(kick, kForeArmR, 110);
  Set(kick, kUpperArmL, 60, 0, 30), Set(kick, kForeArmL, 90);
  k.push_back(kick);
  Pose sweep = horse;  // low spin, one arm sweeping
  sweep.root_rot.y = 180;
  sweep.root_pos.y = -7.0f;
  sweep.foot[0].x = 4.0f, sweep.foot[1].x = -4.0f;
  sweep.bone[kSpine].x = -20;
  Set(sweep, kUpperArmR, 10, 0, 95), Set(sweep, kForeArmR, 10);
  Set(sweep, kUpperArmL, 60, 0, 10), Set(sweep, kForeArmL, 90);
  k.push_back(sweep);
  Pose palms = s.relaxed;  // round again, rising into a double palm strike
  palms.root_rot.y = 360;
  palms.root_pos.y = -2.0f;
  palms.foot[0].z = 2.5f, palms.foot[1].z = -2.5f;
  Set(palms, kUpperArmR, 85, 0, 12), Set(palms, kForeArmR, 15);
  Set(palms, kUpperArmL, 85, 0, 12), Set(palms, kForeArmL, 15);
  Set(palms, kHandR, -70), Set(palms, kHandL, -70);
  k.push_back(palms);
  Pose flow = s.relaxed;  // flowing water: a side step, arms weaving
  flow.root_rot.y = 360;
  flow.root_pos.x = 2.5f;
  flow.root_pos.y = -2.5f;
  flow.foot[0].x = 3.6f, flow.foot[1].x = -1.0f;
  flow.bone[kPelvis].z = -8;
  Set(flow, kUpperArmR, 60, 0, 70), Set(flow, kForeArmR, 60, 0, 20);
  Set(flow, kUpperArmL, 70, 0, -10), Set(flow, kForeArmL, 50);
  flow.bone[kHead].y = 30;
  k.push_back(flow);
  Pose leap = s.relaxed;  // a tucked leap
  leap.root_rot.y = 360;
  leap.lift = 6;
  leap.foot[0].y = leap.foot[1].y = 5;
  leap.foot[0].z = leap.foot[1].z = -1.5f;
  Set(leap, kUpperArmR, 150, 0, 30), Set(leap, kForeArmR, 10);
  Set(leap, kUpperArmL, 150, 0, 30), Set(leap, kForeArmL, 10);
  k.push_back(leap);
  // Unwrapped yaw: 0 before the sweep, 180 at it, 360 after; the loop adds 360.
  return [k](float t) { return Keys(k, t, true, 360); };
}

}  // namespace

Figure MakeNinja() {
  Style style;
  style.relaxed = Relaxed(20, 8);
  style.bounce = 0.9f;
  std::vector<Clip> clips = PlayerClips(style);
  Override(clips, {{{"kata", 6, 68, 2}, Kata(style)}});
  return Assemble("Ninja", "ninja.md2", "ninja1.tga", NinjaRig(), clips, {{"ninja1.tga", PaintNinja, Hex(0x202028)}},
                  {{"kata", 6, 68, 2}, RangeNamed("salute"), RangeNamed("taunt"), RangeNamed("wave"),
                   RangeNamed("point"), RangeNamed("flip"), RangeNamed("crattak"), RangeNamed("death1")});
}

}  // namespace gfx
