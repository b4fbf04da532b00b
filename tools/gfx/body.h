// The humanoid body most figures are built on: joint places and the body
// parts between them, from a few measures.
#pragma once

#include "rig.h"

namespace gfx {

struct Body {
  // Joint heights and widths (rig space, soles near y = -24).
  float hip_y = 3, hip_x = 3.2f, knee_y = -9.5f, ankle_y = -20.8f;
  float waist_y = 8, chest_y = 13.5f, neck_y = 21.8f, head_y = 23.4f;
  float shoulder_x = 6.6f, shoulder_y = 19.8f, elbow_y = 12.2f, wrist_y = 5.0f;
  // Part sizes.
  float head_r = 4.1f, head_h = 8.6f, head_b = 4.4f;
  float neck_r = 1.5f;
  float hips_a = 4.7f, hips_b = 3.3f, waist_a = 4.1f, waist_b = 2.9f;
  float chest_a = 5.6f, chest_b = 3.6f, shoulder_a = 6.8f, shoulder_b = 3.0f;
  float thigh_r = 2.6f, knee_r = 1.8f, calf_r = 2.0f, ankle_r = 1.25f;
  float upper_r = 1.6f, elbow_r = 1.3f, forearm_r = 1.4f, wrist_r = 1.0f;
  float hand_len = 3.2f, hand_w = 1.25f, hand_t = 0.65f;
  float foot_len = 6.0f, foot_w = 1.55f, foot_h = 1.7f;
  int limb_sides = 7, body_sides = 10, head_sides = 10;
};

// Joints of a body.
void PlaceJoints(Rig& rig, const Body& b);

// Adds the standard parts; each can be left out and replaced by a
// character's own.
struct BodyParts {
  bool hips = true, belly = true, chest = true, neck = true, head = true;
  bool upper_arms = true, forearms = true, hands = true, thighs = true, shins = true, feet = true;
};
void AddBody(Rig& rig, const Body& b, const BodyParts& which = {});

// Where the standard head part starts, and a point on its axis `up` of the
// way to its crown (0.5: its centre), for painting faces.
inline Vec3 HeadBase(const Body& b) { return {0, b.head_y - 0.4f, 0.3f}; }
inline Vec3 HeadCentre(const Body& b, float up = 0.5f) { return {0, b.head_y - 0.4f + b.head_h * up, 0.3f}; }

// A limb-like part from point `from` to `to` on a bone, with rings of the
// given radii spread evenly along it.
Loft Limb(const char* tag, int bone, Vec3 from, Vec3 to, std::initializer_list<float> radii, int sides = 7,
          Vec3 front = {0, 0, -1});
// An ellipsoid centred at c with radii (side, up, front) on a bone.
Loft Blob(const char* tag, int bone, Vec3 c, float rs, float ru, float rf, int sides = 8, int rings = 6);
// A box-like part (superellipse section) standing on an axis.
Loft Block(const char* tag, int bone, Vec3 base, Vec3 axis, Vec3 front, float len, float a, float b, float square = 5,
           int sides = 8);

}  // namespace gfx
