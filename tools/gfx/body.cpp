// The humanoid body.
#include "body.h"

#include <cmath>

#include "paint.h"

namespace gfx {

// Turns the measures of a Body into joint positions and part shapes for a humanoid rig. AddBody
// places the joints and then adds each wanted part, whose builder reads the same measures, so
// parts stay aligned with joints when a measure changes. Limbs are built for the right side, at
// positive x, and AddPair mirrors them. Neighbouring parts run past their shared joint and overlap
// there. Limb, Blob and Block are general shapes that figures can use for their own gear.
// PlaceJoints steps through a limb with arm + 1 and leg + 2, so the bone numbers of a limb must be
// consecutive.
void PlaceJoints(Rig& rig, const Body& b) {
  rig.joint[kPelvis] = {0, b.hip_y, 0};
  rig.joint[kSpine] = {0, b.waist_y, 0};
  rig.joint[kChest] = {0, b.chest_y, 0};
  rig.joint[kNeck] = {0, b.neck_y, 0};
  rig.joint[kHead] = {0, b.head_y, 0};
  for (int side = 0; side < 2; ++side) {
    const float sx = side == 0 ? 1.0f : -1.0f;
    const int arm = side == 0 ? kUpperArmR : kUpperArmL;
    const int leg = side == 0 ? kThighR : kThighL;
    rig.joint[arm] = {sx * b.shoulder_x, b.shoulder_y, 0};
    rig.joint[arm + 1] = {sx * b.shoulder_x, b.elbow_y, 0};
    rig.joint[arm + 2] = {sx * b.shoulder_x, b.wrist_y, 0};
    rig.joint[leg] = {sx * b.hip_x, b.hip_y, 0};
    rig.joint[leg + 1] = {sx * b.hip_x, b.knee_y, 0};
    rig.joint[leg + 2] = {sx * b.hip_x, b.ankle_y, 0};
  }
}

// The two points must differ, since their difference gives the axis its direction.
Loft Limb(const char* tag, int bone, Vec3 from, Vec3 to, std::initializer_list<float> radii, int sides, Vec3 front) {
  Loft l;
  l.tag = tag;
  l.bone = bone;
  l.origin = from;
  l.axis = Unit(to - from);
  l.front = front;
  l.sides = sides;
  const float len = Length(to - from);
  const int n = static_cast<int>(radii.size());
  int k = 0;
  for (float r : radii) {
    // Spaces the rings evenly: a length of 9 with four radii gives 0, 3, 6 and 9. A single radius
    // gets position 0, which avoids a division by zero.
    l.rings.push_back({n > 1 ? len * k / (n - 1) : 0, r, r});
    ++k;
  }
  return l;
}

Loft Blob(const char* tag, int bone, Vec3 c, float rs, float ru, float rf, int sides, int rings) {
  Loft l;
  l.tag = tag;
  l.bone = bone;
  // Rings are measured upward from the origin, so it has to be the bottom pole and not the centre.
  l.origin = c - Vec3{0, ru, 0};
  l.sides = sides;
  for (int k = 0; k <= rings; ++k) {
    // Equal steps of angle rather than height put more rings near the poles, where the outline
    // curves away fastest. With ru = 2 and four rings the heights are 0, 0.59, 2, 3.41 and 4.
    const float a = kPi * k / rings;
    const float s = std::sin(a);
    // The poles are set to exactly zero because the sine of a rounded pi can leave a tiny radius.
    l.rings.push_back({ru * (1 - std::cos(a)), k == 0 || k == rings ? 0 : rs * s, k == 0 || k == rings ? 0 : rf * s});
  }
  return l;
}

Loft Block(const char* tag, int bone, Vec3 base, Vec3 axis, Vec3 front, float len, float a, float b, float square,
           int sides) {
  Loft l;
  l.tag = tag;
  l.bone = bone;
  l.origin = base;
  l.axis = axis;
  l.front = front;
  l.square = square;
  l.sides = sides;
  // Two equal rings make a straight prism that starts at base, so base is the middle of one end
  // and not of the whole block.
  l.rings = {{0, a, b}, {len, a, b}};
  return l;
}

namespace {

// Starts 3.4 below the hip joint and ends one unit above the waist joint, where it covers the
// lower end of the belly.
Loft Hips(const Body& b) {
  Loft l;
  l.tag = "hips";
  l.bone = kPelvis;
  l.origin = {0, b.hip_y - 3.4f, 0};
  l.sides = b.body_sides;
  l.square = 2.4f;
  l.rings = {{0, b.hips_a * 0.55f, b.hips_b * 0.6f},
             {1.4f, b.hips_a * 0.92f, b.hips_b * 0.92f},
             {3.6f, b.hips_a, b.hips_b},
             {b.waist_y - b.hip_y + 4.4f, b.waist_a, b.waist_b}};
  return l;
}

Loft Belly(const Body& b) {
  Loft l;
  l.tag = "belly";
  l.bone = kSpine;
  l.origin = {0, b.waist_y - 0.6f, 0};
  l.sides = b.body_sides;
  l.square = 2.3f;
  // Takes the belly from 0.6 below the waist joint to one unit above the chest joint, past the
  // start of the chest part.
  const float h = b.chest_y - b.waist_y + 1.6f;
  l.rings = {{0, b.waist_a * 0.98f, b.waist_b * 0.98f},
             {h * 0.5f, b.waist_a * 1.02f, b.waist_b * 1.04f, 0, 0.1f},
             {h, Mix(b.waist_a, b.chest_a, 0.6f), Mix(b.waist_b, b.chest_b, 0.6f)}};
  // Both ends lie within the hips and the chest, so they need no caps.
  l.cap0 = l.cap1 = false;
  return l;
}

Loft Chest(const Body& b) {
  Loft l;
  l.tag = "chest";
  l.bone = kChest;
  l.origin = {0, b.chest_y - 0.8f, 0};
  l.sides = b.body_sides;
  l.square = 2.5f;
  // Puts the fourth ring 0.6 above the neck joint whatever the joint heights are; the chest and
  // shoulder rings are fractions of this length and move with it.
  const float top = b.neck_y - b.chest_y + 1.4f;
  l.rings = {{0, Mix(b.waist_a, b.chest_a, 0.55f), Mix(b.waist_b, b.chest_b, 0.55f)},
             {top * 0.4f, b.chest_a, b.chest_b, 0, 0.2f},
             {top * 0.78f, b.shoulder_a, b.chest_b * 0.95f, 0, 0.1f},
             {top, b.shoulder_a * 0.78f, b.shoulder_b * 0.8f},
             {top + 0.6f, b.neck_r * 1.6f, b.neck_r * 1.4f}};
  return l;
}

// Ends 1.5 above the head joint while the head starts 0.4 below it, so the end stays hidden in the
// head.
Loft Neck(const Body& b) {
  return Limb("neck", kNeck, {0, b.neck_y - 1.2f, 0.2f}, {0, b.head_y + 1.5f, 0.2f}, {b.neck_r, b.neck_r * 0.95f}, 7);
}

// A rounded head, narrower at the chin, the face a little forward.
Loft Head(const Body& b) {
  Loft l;
  l.tag = "head";
  l.bone = kHead;
  l.origin = HeadBase(b);
  l.sides = b.head_sides;
  const int rings = 7;
  for (int k = 0; k <= rings; ++k) {
    const float a = kPi * k / rings;
    const float s = std::sin(a);
    const float y = 0.5f * b.head_h * (1 - std::cos(a));
    // rings / 2 is 3 in whole numbers, so only the lowest rings are narrowed: the factor is 0.81
    // at k = 1, 0.91 at k = 2 and 1 from k = 3 up.
    const float jaw = k < rings / 2 ? Mix(0.72f, 1.0f, static_cast<float>(k) / (rings / 2)) : 1.0f;
    const float r = k == 0 || k == rings ? 0 : s;
    l.rings.push_back({y, b.head_r * r * jaw, b.head_b * r * (k < rings / 2 ? 0.95f : 1.0f), 0,
                       k == 0 ? 0.4f : 0.25f * r});
  }
  return l;
}

// The right side's arm parts; AddPair mirrors each to the left.
Loft UpperArm(const Body& b) {
  const float sx = b.shoulder_x;
  return Limb("upperarm", kUpperArmR, {sx, b.shoulder_y + 1.3f, 0}, {sx, b.elbow_y - 0.5f, 0},
              {b.upper_r * 1.15f, b.upper_r * 1.05f, b.upper_r * 0.95f, b.elbow_r}, b.limb_sides);
}

// Starts 0.6 above the elbow while the upper arm ends 0.5 below it. The overlap of 1.1 helps keep
// the joint closed when it bends, and both parts use elbow_r there so that their widths agree.
Loft ForeArm(const Body& b) {
  const float sx = b.shoulder_x;
  return Limb("forearm", kForeArmR, {sx, b.elbow_y + 0.6f, 0}, {sx, b.wrist_y - 0.3f, 0},
              {b.elbow_r, b.forearm_r, b.forearm_r * 0.9f, b.wrist_r}, b.limb_sides);
}

Loft Hand(const Body& b) {
  Loft l;
  l.tag = "hand";
  l.bone = kHandR;
  l.origin = {b.shoulder_x, b.wrist_y + 0.3f, 0};
  // The hand hangs down with its front to -z, so the first radius of a ring is the thickness from
  // side to side and the second the width from front to back.
  l.axis = {0, -1, 0};
  l.front = {0, 0, -1};
  l.sides = 6;
  l.square = 2.6f;
  const float L = b.hand_len;
  l.rings = {{0, b.hand_t * 1.1f, b.hand_w * 0.85f},
             {L * 0.45f, b.hand_t * 1.25f, b.hand_w},
             {L * 0.85f, b.hand_t, b.hand_w * 0.9f},
             {L, b.hand_t * 0.5f, b.hand_w * 0.55f}};
  return l;
}

// The right side's leg parts; AddPair mirrors each to the left.
Loft Thigh(const Body& b) {
  const float hx = b.hip_x;
  return Limb("thigh", kThighR, {hx, b.hip_y + 0.8f, 0}, {hx, b.knee_y - 0.6f, 0},
              {b.thigh_r * 1.05f, b.thigh_r, b.thigh_r * 0.88f, b.knee_r}, b.limb_sides + 1);
}

// Overlaps the thigh by 1.3 units around the knee, with knee_r as the shared radius.
Loft Shin(const Body& b) {
  const float hx = b.hip_x;
  return Limb("shin", kShinR, {hx, b.knee_y + 0.7f, 0}, {hx, b.ankle_y - 0.2f, 0},
              {b.knee_r, b.calf_r, b.calf_r * 0.85f, b.ankle_r}, b.limb_sides);
}

Loft Foot(const Body& b) {
  Loft l;
  l.tag = "foot";
  l.bone = kFootR;
  l.origin = {b.hip_x, b.ankle_y - 0.6f, 1.6f};
  // The foot runs forward from 1.6 behind the ankle. With front pointing up, the ring radii are
  // half the width and half the height.
  l.axis = {0, 0, -1};
  l.front = {0, 1, 0};
  l.sides = 8;
  l.square = 2.6f;
  const float L = b.foot_len, fw = b.foot_w, fh = b.foot_h;
  // The last value shifts a ring along front, here downward, to keep the sole nearly level as the
  // foot gets thinner: 0.62 + 0.36 = 0.98 of fh at the third ring and 0.3 + 0.62 = 0.92 at the
  // toe.
  l.rings = {{0, fw * 0.8f, fh * 0.8f, 0, -0.1f},
             {1.4f, fw, fh, 0, 0},
             {L * 0.7f, fw * 1.05f, fh * 0.62f, 0, -fh * 0.36f},
             {L, fw * 0.65f, fh * 0.3f, 0, -fh * 0.62f}};
  return l;
}

}  // namespace

void AddBody(Rig& rig, const Body& b, const BodyParts& w) {
  // Joints are placed even for parts that are left out, because a figure's replacement parts hang
  // on the same bones.
  PlaceJoints(rig, b);
  if (w.hips) rig.Add(Hips(b));
  if (w.belly) rig.Add(Belly(b));
  if (w.chest) rig.Add(Chest(b));
  if (w.neck) rig.Add(Neck(b));
  if (w.head) rig.Add(Head(b));
  if (w.upper_arms) rig.AddPair(UpperArm(b));
  if (w.forearms) rig.AddPair(ForeArm(b));
  if (w.hands) rig.AddPair(Hand(b));
  if (w.thighs) rig.AddPair(Thigh(b));
  if (w.shins) rig.AddPair(Shin(b));
  if (w.feet) rig.AddPair(Foot(b));
}

}  // namespace gfx
