// The player-model frame table and the shared motions.
#include "motion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "paint.h"

namespace gfx {

const std::vector<Range>& PlayerRanges() {
  static const std::vector<Range> ranges = {
      {"stand", 0, 39, 2},     {"run", 40, 45, 1},      {"attack", 46, 53, 1},  {"pain1", 54, 57, 2},
      {"pain2", 58, 61, 2},    {"pain3", 62, 65, 2},    {"jump", 66, 71, 1},    {"flip", 72, 83, 2},
      {"salute", 84, 94, 2},   {"taunt", 95, 111, 2},   {"wave", 112, 122, 2},  {"point", 123, 134, 2},
      {"crstnd", 135, 153, 2}, {"crwalk", 154, 159, 1}, {"crattak", 160, 168, 1}, {"crpain", 169, 172, 1},
      {"crdeath", 173, 177, 1}, {"death1", 178, 183, 2}, {"death2", 184, 189, 2}, {"death3", 190, 197, 2},
  };
  return ranges;
}

std::vector<FramePose> Sample(const std::vector<Clip>& clips) {
  int count = 0;
  for (const Clip& c : clips) count = std::max(count, c.range.last + 1);
  std::vector<int> owner(count, -1);
  for (int ci = 0; ci < static_cast<int>(clips.size()); ++ci)
    for (int f = clips[ci].range.first; f <= clips[ci].range.last; ++f) owner[f] = ci;
  std::vector<FramePose> frames(count);
  for (int f = 0; f < count; ++f) {
    if (owner[f] < 0) {
      frames[f].name = "frame";
      continue;
    }
    const Clip& c = clips[owner[f]];
    const int n = c.range.last - c.range.first + 1;
    const int i = f - c.range.first;
    const float t = c.cycle ? static_cast<float>(i) / n : (n > 1 ? static_cast<float>(i) / (n - 1) : 0.0f);
    char name[32];
    std::snprintf(name, sizeof name, "%s%0*d", c.range.name.c_str(), c.range.digits, i + 1);
    frames[f].name = name;
    frames[f].pose = c.motion(t);
  }
  return frames;
}

Pose Keys(const std::vector<Pose>& keys, float t, bool cycle, float turn) {
  const int n = static_cast<int>(keys.size());
  if (n == 1) return keys[0];
  const int segments = cycle ? n : n - 1;
  float x = t * segments;
  int seg = static_cast<int>(std::floor(x));
  if (seg >= segments) seg = segments - 1;
  if (seg < 0) seg = 0;
  const float f = x - seg;
  auto key = [&](int i) -> Pose {
    if (!cycle) return keys[std::clamp(i, 0, n - 1)];
    Pose k = keys[((i % n) + n) % n];
    k.root_rot.y += turn * static_cast<float>((i < 0 ? i - n + 1 : i) / n);
    return k;
  };
  const Pose p0 = key(seg - 1), p1 = key(seg), p2 = key(seg + 1), p3 = key(seg + 2);
  const float f2 = f * f, f3 = f2 * f;
  const float w0 = 0.5f * (-f + 2 * f2 - f3), w1 = 0.5f * (2 - 5 * f2 + 3 * f3);
  const float w2 = 0.5f * (f + 4 * f2 - 3 * f3), w3 = 0.5f * (-f2 + f3);
  Pose r = Add(Add(Add(Scaled(p1, w1), Scaled(p0, w0)), Scaled(p2, w2)), Scaled(p3, w3));
  const Pose& near = f < 0.5f ? p1 : p2;
  r.ik = near.ik;
  r.ground = near.ground;
  return r;
}

float Envelope(float t, float edge) { return Smooth(0, edge, t) * Smooth(1, 1 - edge, t); }

Pose Relaxed(float elbow, float arm_out) {
  Pose p;
  p.ik = true;
  p.root_pos.y = -0.6f;
  Set(p, kUpperArmR, 4, 0, arm_out);
  Set(p, kUpperArmL, 4, 0, arm_out);
  Set(p, kForeArmR, elbow, 0, 0);
  Set(p, kForeArmL, elbow, 0, 0);
  p.foot[0] = {0.6f, 0, 0};
  p.foot[1] = {-0.6f, 0, 0};
  return p;
}

// ---- the shared motions

namespace {

Pose Base(const Style& s) {
  Pose p = s.relaxed;
  p.foot[0].x = s.stance - 1.0f;
  p.foot[1].x = -(s.stance - 1.0f);
  return p;
}

void Arms(Pose& p, float pitch_r, float roll_r, float elbow_r, float pitch_l, float roll_l, float elbow_l) {
  Set(p, kUpperArmR, pitch_r, 0, roll_r);
  Set(p, kForeArmR, elbow_r);
  Set(p, kUpperArmL, pitch_l, 0, roll_l);
  Set(p, kForeArmL, elbow_l);
}

// A bounce on the knees and a nod, added to a pose.
void Bounce(Pose& p, float d, float amount) {
  p.root_pos.y -= 1.8f * amount * d;
  p.bone[kHead].x -= 6 * amount * d;
  p.bone[kSpine].x -= 3 * amount * d;
}

}  // namespace

Motion StandMotion(const Style& s) {
  // A groove on the spot: four dips of the knees and two shifts of the weight
  // per cycle, the free foot tapping, the arms pumping in turn.
  return [s](float t) {
    Pose p = Base(s);
    const float d = Dip(t, 4), w = Wave(t, 2);
    Bounce(p, d, s.bounce * 1.6f);
    p.root_pos.x += 2.0f * s.sway * w;
    p.bone[kPelvis].z = -7 * s.sway * w;
    p.bone[kSpine].z = 4 * s.sway * w;
    p.bone[kChest].z = 3 * s.sway * w;
    p.bone[kChest].y = 10 * s.sway * w;
    p.bone[kHead].z = -5 * w;
    p.foot[1].y = 1.4f * std::max(0.0f, w) * std::max(0.0f, w);
    p.foot[0].y = 1.4f * std::max(0.0f, -w) * std::max(0.0f, -w);
    const float a = s.arms;
    Arms(p, 18 + 30 * a * w, 14, 80 + 25 * a * d, 18 - 30 * a * w, 14, 80 + 25 * a * d);
    Set(p, kHandR, -15 * d);
    Set(p, kHandL, -15 * d);
    return p;
  };
}

Motion RunMotion(const Style& s) {
  return [s](float t) {
    Pose p = Base(s);
    p.ik = false;
    const float w = Wave(t, 1);
    Set(p, kThighR, 42 * w, 0, 3);
    Set(p, kThighL, -42 * w, 0, 3);
    Set(p, kShinR, -(12 + 70 * Dip(t, 1, -0.45f)));
    Set(p, kShinL, -(12 + 70 * Dip(t, 1, 0.05f)));
    Set(p, kFootR, 10 * w);
    Set(p, kFootL, -10 * w);
    Arms(p, -38 * w * s.arms, 10, 85, 38 * w * s.arms, 10, 85);
    p.bone[kSpine].x = -12;
    p.bone[kChest].y = 10 * w;
    p.bone[kPelvis].y = -6 * w;
    p.bone[kHead].x = 8;
    p.lift = 1.6f * Dip(t, 2, 0.25f);
    return p;
  };
}

Motion AttackMotion(const Style& s) {
  Pose guard = Base(s);
  guard.root_pos.y -= 1.6f;
  guard.foot[0].z += 2.2f;
  guard.foot[1].z -= 2.2f;
  Arms(guard, 45, 22, 120, 45, 22, 120);
  guard.bone[kSpine].x = -6;
  Pose jab = guard;
  Arms(jab, 88, 4, 6, 40, 25, 125);
  jab.bone[kChest].y = 24;
  jab.bone[kSpine].y = 6;
  jab.root_pos.z -= 0.8f;
  jab.root_pos.y -= 0.6f;
  Pose cross = Mirrored(jab);
  cross.foot = guard.foot;
  Pose guard2 = guard;
  guard2.root_pos.y -= 0.8f * s.bounce;
  return [=](float t) { return Keys({guard, jab, guard2, cross}, t, true); };
}

Motion PainMotion(const Style& s, int which) {
  const Pose rest = Base(s);
  Pose hit = rest, mid = rest;
  if (which == 1) {  // struck in the chest: thrown back
    hit.bone[kChest].x = 18;
    hit.bone[kSpine].x = 10;
    hit.bone[kHead].x = 22;
    hit.root_pos.z += 1.5f;
    Arms(hit, 50, 35, 30, 50, 35, 30);
  } else if (which == 2) {  // struck in the stomach: doubled up
    hit.bone[kSpine].x = -28;
    hit.bone[kChest].x = -12;
    hit.bone[kHead].x = -8;
    hit.root_pos.y -= 2.5f;
    Arms(hit, 40, -10, 95, 40, -10, 95);
  } else {  // struck from the side
    hit.bone[kSpine].z = 16;
    hit.bone[kChest].z = 10;
    hit.bone[kHead].z = 24;
    hit.root_pos.x -= 1.5f;
    Arms(hit, 10, 60, 40, 20, 20, 60);
  }
  mid = Lerp(rest, hit, 0.55f);
  return [=](float t) { return Keys({rest, hit, mid, Lerp(rest, hit, 0.1f)}, t, false); };
}

namespace {

// The dances on the beat (jump, flip, salute, wave, point) are played as the
// kinds' tables say: a kick restarts the range on its first key frame, or,
// when it lands on a key-frame step, cuts to its hit frame; while the beat
// lasts the range loops, and after it the figure plays on to the last frame
// and holds it. With a loud kick the beat lasts half a beat or more, so the
// next kick may find the figure anywhere after the hit frame. The move
// itself therefore lies between the first and the hit frame, from the
// stance back to it, and from there to the last frame the figure only bobs
// on its knees about the stance: wherever a kick lands, it lands on the
// stance, and every kick brings one whole move.
struct MoveAt {
  bool moving;  // between the first and the hit frame; else settling to the last
  float u;      // 0 .. 1 through that part, in whole key frames
};

MoveAt SplitAt(float t, int frames, int hit) {
  const int i = static_cast<int>(std::lround(t * frames)) % frames;
  if (i <= hit) return {true, hit > 0 ? static_cast<float>(i) / hit : 1.0f};
  return {false, static_cast<float>(i - hit) / static_cast<float>(frames - 1 - hit)};
}

// The stance with the bob of the settling part.
Pose Settling(const Style& s, float u) {
  Pose p = Base(s);
  Bounce(p, 0.35f * Dip(u, 1), s.bounce);
  return p;
}

// Hit frames within the ranges, as the beat dancers' tables place them.
constexpr int kJumpHit = 5;    // 66 .. 71, hit 71
constexpr int kFlipHit = 5;    // 72 .. 83, hit 77
constexpr int kSaluteHit = 5;  // 84 .. 94, hit 89
constexpr int kWaveHit = 6;    // 112 .. 122, hit 118
constexpr int kPointHit = 4;   // 123 .. 134, hit 127

}  // namespace

// A tucked somersault backwards from the stance, by key frame: the spring,
// over the top, round, and down on the feet in a crouch a frame before the
// stance again, so that a kick that cuts the move short finds the figure
// upright.
Pose Somersault(const Style& s, int key) {
  struct Key {
    float turn, lift, tuck;
  };
  static constexpr Key kKeys[] = {{0, 0, 0}, {70, 7, 0.9f}, {180, 12, 1}, {290, 8, 1}, {360, 0, 0}, {360, 0, 0}};
  constexpr int kLanding = 4;
  Pose p = Base(s);
  if (key <= 0 || key >= 5) return p;
  if (key == kLanding) {
    p.root_pos.y -= 4.0f;
    p.bone[kSpine].x = -14;
    p.bone[kHead].x = 8;
    Arms(p, 50, 15, 30, 50, 15, 30);
    return p;
  }
  const Key& k = kKeys[key];
  p.ik = false;
  p.root_rot.x = k.turn;
  p.lift = k.lift;
  Set(p, kThighR, 110 * k.tuck, 0, 8);
  Set(p, kThighL, 110 * k.tuck, 0, 8);
  Set(p, kShinR, -125 * k.tuck);
  Set(p, kShinL, -125 * k.tuck);
  Arms(p, 70, 20, 80, 70, 20, 80);
  p.bone[kSpine].x = -20 * k.tuck;
  p.bone[kHead].x = -15 * k.tuck;
  return p;
}

Motion JumpMotion(const Style& s) {
  // From the stance: crouch, spring, tuck at the top, land, and stand.
  const Pose stance = Base(s);
  Pose crouch = stance;
  crouch.root_pos.y -= 4.5f;
  crouch.bone[kSpine].x = -18;
  crouch.bone[kHead].x = 10;
  Arms(crouch, -40, 12, 30, -40, 12, 30);
  Pose up = stance;
  up.lift = 3;
  Arms(up, 160, 14, 10, 160, 14, 10);
  up.bone[kFootR].x = -30;
  up.bone[kFootL].x = -30;
  Pose apex = stance;
  apex.lift = 10.5f;
  apex.foot[0].y += 6.5f, apex.foot[1].y += 6.5f;
  apex.foot[0].z -= 1, apex.foot[1].z -= 1;
  Arms(apex, 120, 45, 35, 120, 45, 35);
  Pose land = stance;
  land.root_pos.y -= 3.5f;
  land.bone[kSpine].x = -12;
  Arms(land, 35, 30, 40, 35, 30, 40);
  constexpr int kFrames = 6;
  return [=](float t) {
    const MoveAt m = SplitAt(t, kFrames, kJumpHit);
    return m.moving ? Keys({stance, crouch, up, apex, land, stance}, m.u, false) : Settling(s, m.u);
  };
}

Motion FlipMotion(const Style& s) {
  // A somersault from the first frame to the hit frame.
  constexpr int kFrames = 12;
  return [s](float t) {
    const MoveAt m = SplitAt(t, kFrames, kFlipHit);
    return m.moving ? Somersault(s, static_cast<int>(std::lround(m.u * kFlipHit))) : Settling(s, m.u);
  };
}

Motion SaluteMotion(const Style& s) {
  // The right hand to the brow and down again, the left to the hip.
  constexpr int kFrames = 11;
  return [s](float t) {
    const MoveAt m = SplitAt(t, kFrames, kSaluteHit);
    if (!m.moving) return Settling(s, m.u);
    Pose p = Base(s);
    const float e = Dip(m.u, 1);
    Bounce(p, Dip(m.u, 2), s.bounce);
    p.root_pos.x += 0.6f * Wave(m.u, 1) * s.sway;
    Set(p, kUpperArmR, Mix(4, 40, e), Mix(0, -30, e), Mix(6, 75, e));
    Set(p, kForeArmR, Mix(15, 135, e), 0, Mix(0, 20, e));
    Set(p, kHandR, 0, 0, Mix(0, -20, e));
    Set(p, kUpperArmL, Mix(4, -10, e), 0, Mix(6, 40, e));
    Set(p, kForeArmL, Mix(15, 95, e), Mix(0, -70, e), 0);
    p.bone[kChest].x = Mix(0, 6, e);
    p.bone[kHead].x = Mix(0, 4, e);
    return p;
  };
}

Motion TauntMotion(const Style& s) {
  return [s](float t) {
    Pose p = Base(s);
    const float w = Wave(t, 2), d = Dip(t, 4);
    Bounce(p, d, s.bounce);
    p.root_pos.x += 1.6f * w * s.sway;
    p.bone[kPelvis].z = -7 * w * s.sway;
    p.bone[kPelvis].y = 10 * w * s.sway;
    p.bone[kSpine].z = 5 * w;
    p.bone[kChest].z = 3 * w;
    p.bone[kHead].z = -6 * w;
    p.bone[kChest].x = 6;
    // Both hands beckon: come on.
    const float b = Dip(t, 4, 0.25f);
    Arms(p, 45, 18, 40 + 70 * b, 45, 18, 40 + 70 * b);
    Set(p, kHandR, 40 * b);
    Set(p, kHandL, 40 * b);
    return p;
  };
}

Motion WaveMotion(const Style& s) {
  // The right arm up, a wave of the hand, and down again.
  constexpr int kFrames = 11;
  return [s](float t) {
    const MoveAt m = SplitAt(t, kFrames, kWaveHit);
    if (!m.moving) return Settling(s, m.u);
    Pose p = Base(s);
    const float e = Dip(m.u, 1), w = Wave(m.u, 2);
    Bounce(p, Dip(m.u, 2), s.bounce);
    p.root_pos.x += 0.9f * Wave(m.u, 1) * s.sway;
    p.bone[kPelvis].z = -3 * Wave(m.u, 1);
    Set(p, kUpperArmR, Mix(4, 10, e), 0, Mix(6, 155, e));
    Set(p, kForeArmR, Mix(15, 25, e), 0, 30 * w * e);
    Set(p, kHandR, 0, 0, 15 * w * e);
    Set(p, kUpperArmL, Mix(4, 8, e), 0, Mix(6, 22, e));
    Set(p, kForeArmL, Mix(15, 50, e), 0, 0);
    p.bone[kChest].z = -5 * e;
    p.bone[kHead].z = -8 * e;
    p.bone[kHead].x = 6 * e;
    return p;
  };
}

Motion PointMotion(const Style& s) {
  // Up to the sky with a nod, down and across with a dip of the knees, and
  // back to the stance.
  const Pose stance = Base(s);
  Pose up = stance;
  Set(up, kUpperArmR, 20, 0, 140);
  Set(up, kForeArmR, 0);
  Set(up, kUpperArmL, -12, 0, 40);
  Set(up, kForeArmL, 100, -60, 0);
  up.root_pos.x -= 1.4f * s.sway;
  up.bone[kPelvis].z = 7 * s.sway;
  up.bone[kChest].z = -5;
  up.bone[kHead].x = 14;
  up.bone[kHead].y = -12;
  Pose down = up;
  Set(down, kUpperArmR, 35, 0, -22);
  Set(down, kForeArmR, 5);
  down.root_pos.x = -up.root_pos.x;
  down.root_pos.y -= 1.2f * s.bounce;
  down.bone[kPelvis].z = -up.bone[kPelvis].z;
  down.bone[kChest].z = 5;
  down.bone[kHead].x = -14;
  down.bone[kHead].y = 12;
  constexpr int kFrames = 12;
  return [=](float t) {
    const MoveAt m = SplitAt(t, kFrames, kPointHit);
    return m.moving ? Keys({stance, up, down, stance}, m.u, false) : Settling(s, m.u);
  };
}

namespace {
Pose Crouch(const Style& s) {
  Pose p = Base(s);
  p.root_pos.y -= 8.5f;
  p.foot[0].z -= 1.5f;
  p.foot[1].z += 1.5f;
  p.bone[kSpine].x = -22;
  p.bone[kChest].x = -6;
  p.bone[kHead].x = 22;
  Arms(p, 45, 18, 55, 45, 18, 55);
  return p;
}
}  // namespace

Motion CrouchStandMotion(const Style& s) {
  return [s](float t) {
    Pose p = Crouch(s);
    p.root_pos.y -= 0.5f * Dip(t, 1);
    p.bone[kHead].y = 15 * Wave(t, 1);
    return p;
  };
}

Motion CrouchWalkMotion(const Style& s) {
  return [s](float t) {
    Pose p = Crouch(s);
    const float w = Wave(t, 1);
    p.foot[0].z = -3.5f * w;
    p.foot[1].z = 3.5f * w;
    p.foot[0].y = 2.0f * std::max(0.0f, Wave(t, 1, 0.25f));
    p.foot[1].y = 2.0f * std::max(0.0f, -Wave(t, 1, 0.25f));
    p.root_pos.y += 0.4f * Dip(t, 2);
    Arms(p, 45 - 20 * w, 18, 55, 45 + 20 * w, 18, 55);
    return p;
  };
}

Motion CrouchAttackMotion(const Style& s) {
  Pose a = Crouch(s);
  Arms(a, 50, 20, 115, 50, 20, 115);
  Pose b = a;
  Arms(b, 85, 5, 5, 50, 20, 115);
  b.bone[kChest].y = 20;
  Pose c = Mirrored(b);
  c.foot = a.foot;
  return [=](float t) { return Keys({a, b, a, c}, t * 0.999f, true); };
}

Motion CrouchPainMotion(const Style& s) {
  Pose a = Crouch(s);
  Pose b = a;
  b.bone[kChest].x = 14;
  b.bone[kHead].x = 35;
  Arms(b, 70, 40, 30, 70, 40, 30);
  return [=](float t) { return Keys({a, b, Lerp(a, b, 0.4f), a}, t, false); };
}

Motion CrouchDeathMotion(const Style& s) {
  Pose a = Crouch(s);
  Pose b = a;
  b.ik = false;
  b.root_rot.x = -45;
  Set(b, kThighR, 70), Set(b, kThighL, 70), Set(b, kShinR, -100), Set(b, kShinL, -100);
  Arms(b, 100, 30, 40, 100, 30, 40);
  Pose c = b;
  c.root_rot.x = -88;
  Set(c, kThighR, 10), Set(c, kThighL, 14), Set(c, kShinR, -20), Set(c, kShinL, -30);
  Arms(c, 160, 40, 10, 150, 50, 10);
  c.bone[kHead].x = 20;
  return [=](float t) { return Keys({a, b, c, c}, t, false); };
}

Motion DeathMotion(const Style& s, int which) {
  Pose a = Base(s);
  Pose b = a, c = a, d = a;
  b.ik = c.ik = d.ik = false;
  if (which == 1) {  // thrown onto the back
    b.root_rot.x = 30;
    b.root_pos.z += 3;
    Arms(b, 80, 60, 20, 80, 60, 20);
    b.bone[kHead].x = 30;
    Set(b, kThighR, 30), Set(b, kShinR, -40);
    c = b;
    c.root_rot.x = 70;
    c.root_pos.z += 5;
    Arms(c, 150, 70, 10, 150, 70, 10);
    Set(c, kThighL, 25), Set(c, kShinL, -30);
    d = c;
    d.root_rot.x = 90;
    d.root_pos.z += 6;
    Arms(d, 170, 80, 10, 165, 60, 20);
    Set(d, kThighR, 10), Set(d, kShinR, -20), Set(d, kThighL, 0), Set(d, kShinL, -5);
    d.bone[kHead].x = 10;
    d.bone[kHead].y = 30;
  } else if (which == 2) {  // folding forward onto the face
    b.root_pos.y -= 4;
    b.bone[kSpine].x = -30;
    Set(b, kThighR, 40), Set(b, kShinR, -80), Set(b, kThighL, 40), Set(b, kShinL, -80);
    Arms(b, 40, 20, 60, 40, 20, 60);
    c = b;
    c.root_rot.x = -50;
    Set(c, kThighR, 60), Set(c, kShinR, -100), Set(c, kThighL, 50), Set(c, kShinL, -90);
    Arms(c, 110, 30, 30, 110, 30, 30);
    d = c;
    d.root_rot.x = -90;
    d.bone[kSpine].x = 0;
    Set(d, kThighR, 0), Set(d, kShinR, -10), Set(d, kThighL, 8), Set(d, kShinL, -20);
    Arms(d, 170, 40, 10, 160, 50, 20);
    d.bone[kHead].y = -60;
    d.bone[kHead].x = 10;
  } else {  // a spin and a fall on the side
    b.root_rot.y = 90;
    b.bone[kSpine].z = 12;
    Arms(b, 20, 80, 20, 20, 80, 20);
    c = b;
    c.root_rot.y = 160;
    c.root_rot.z = 40;
    Set(c, kThighR, 30), Set(c, kShinR, -60);
    d = c;
    d.root_rot.y = 200;
    d.root_rot.z = 88;
    Set(d, kThighR, 40), Set(d, kShinR, -70), Set(d, kThighL, 10), Set(d, kShinL, -30);
    Arms(d, 80, 20, 60, 20, 100, 10);
  }
  return [=](float t) { return Keys({a, b, c, d, d}, t, false); };
}

Motion WalkMotion(const Style& s) {
  return [s](float t) {
    Pose p = Base(s);
    const float w = Wave(t, 1);
    p.foot[0].z = -4.0f * w * s.stance / 1.6f;
    p.foot[1].z = 4.0f * w * s.stance / 1.6f;
    p.foot[0].y = 2.2f * std::max(0.0f, Wave(t, 1, 0.25f));
    p.foot[1].y = 2.2f * std::max(0.0f, -Wave(t, 1, 0.25f));
    p.root_pos.y -= 0.3f + 0.6f * Dip(t, 2);
    p.bone[kPelvis].y = -8 * w;
    p.bone[kPelvis].z = 4 * Wave(t, 1, 0.25f) * s.sway;
    p.bone[kChest].y = 10 * w;
    Arms(p, -28 * w * s.arms, 10, 25, 28 * w * s.arms, 10, 25);
    return p;
  };
}

std::vector<Clip> PlayerClips(const Style& s) {
  std::vector<Clip> c;
  const auto& r = PlayerRanges();
  auto range = [&](const char* name) {
    for (const Range& x : r)
      if (x.name == name) return x;
    return r[0];
  };
  c.push_back({range("stand"), StandMotion(s)});
  c.push_back({range("run"), RunMotion(s)});
  c.push_back({range("attack"), AttackMotion(s)});
  c.push_back({range("pain1"), PainMotion(s, 1), false});
  c.push_back({range("pain2"), PainMotion(s, 2), false});
  c.push_back({range("pain3"), PainMotion(s, 3), false});
  c.push_back({range("jump"), JumpMotion(s)});
  c.push_back({range("flip"), FlipMotion(s)});
  c.push_back({range("salute"), SaluteMotion(s)});
  c.push_back({range("taunt"), TauntMotion(s)});
  c.push_back({range("wave"), WaveMotion(s)});
  c.push_back({range("point"), PointMotion(s)});
  c.push_back({range("crstnd"), CrouchStandMotion(s)});
  c.push_back({range("crwalk"), CrouchWalkMotion(s)});
  c.push_back({range("crattak"), CrouchAttackMotion(s)});
  c.push_back({range("crpain"), CrouchPainMotion(s), false});
  c.push_back({range("crdeath"), CrouchDeathMotion(s), false});
  c.push_back({range("death1"), DeathMotion(s, 1), false});
  c.push_back({range("death2"), DeathMotion(s, 2), false});
  c.push_back({range("death3"), DeathMotion(s, 3), false});
  return c;
}

void Override(std::vector<Clip>& clips, const std::vector<Clip>& with) {
  clips.insert(clips.end(), with.begin(), with.end());
}

}  // namespace gfx
