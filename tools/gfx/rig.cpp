// The figure rig.
#include "rig.h"

#include <algorithm>
#include <cmath>

#include "paint.h"

namespace gfx {

// Turns a rig of bones and ringed body parts into a textured, animated model. BuildMesh packs the
// parts' texture areas into the skin and emits vertices, texture coordinates and triangles in the
// rest pose; BuildModel poses those vertices once per frame through PoseVertices, and PaintSkin
// colours the packed areas. Both later steps need the same rig that built the mesh, because
// vert_part and rects are indexed by part number. The pose helpers blend and mirror plain values
// and know nothing of the mesh. Parents stand before their children in the bone order, which lets
// a single forward pass solve the skeleton.
const int kBoneParent[kBoneCount] = {
    -1,                                      // pelvis
    kPelvis,     kSpine,    kChest, kNeck,   // spine, chest, neck, head
    kChest,      kUpperArmR, kForeArmR,      // right arm
    kChest,      kUpperArmL, kForeArmL,      // left arm
    kPelvis,     kThighR,   kShinR,          // right leg
    kPelvis,     kThighL,   kShinL,          // left leg
};

bool IsLeftBone(int b) { return (b >= kUpperArmL && b <= kHandL) || (b >= kThighL && b <= kFootL); }

// Works by the enum's layout: the right and left limbs are runs of three bones, one straight after
// the other, so the partner is 3 away. kUpperArmR is 5 and gives 8, kUpperArmL. Middle bones
// return themselves, which Mirrored uses to recognise them. Reordering the enum breaks this.
int MirrorBone(int b) {
  if (b >= kUpperArmR && b <= kHandR) return b + 3;
  if (b >= kUpperArmL && b <= kHandL) return b - 3;
  if (b >= kThighR && b <= kFootR) return b + 3;
  if (b >= kThighL && b <= kFootL) return b - 3;
  return b;
}

// ---- poses

Pose Lerp(const Pose& a, const Pose& b, float t) {
  // The copy settles what is not blended: ik and ground come from a, whatever t is. Angles are
  // mixed number by number with no wrap at 360, so going from 350 to 10 turns back through 180.
  Pose r = a;
  r.root_pos = LerpV(a.root_pos, b.root_pos, t);
  r.root_rot = LerpV(a.root_rot, b.root_rot, t);
  for (int i = 0; i < kBoneCount; ++i) r.bone[i] = LerpV(a.bone[i], b.bone[i], t);
  for (int i = 0; i < 2; ++i) r.foot[i] = LerpV(a.foot[i], b.foot[i], t);
  r.lift = Mix(a.lift, b.lift, t);
  for (int i = 0; i < kChannels; ++i) r.channel[i] = Mix(a.channel[i], b.channel[i], t);
  return r;
}

// The flags of d are ignored; ik and ground stay as in a, so a additive pose cannot switch the way
// the legs are solved.
Pose Add(const Pose& a, const Pose& d) {
  Pose r = a;
  r.root_pos += d.root_pos;
  r.root_rot += d.root_rot;
  for (int i = 0; i < kBoneCount; ++i) r.bone[i] += d.bone[i];
  for (int i = 0; i < 2; ++i) r.foot[i] += d.foot[i];
  r.lift += d.lift;
  for (int i = 0; i < kChannels; ++i) r.channel[i] += d.channel[i];
  return r;
}

Pose Scaled(const Pose& d, float s) {
  Pose r = d;
  r.root_pos = d.root_pos * s;
  r.root_rot = d.root_rot * s;
  for (int i = 0; i < kBoneCount; ++i) r.bone[i] = d.bone[i] * s;
  for (int i = 0; i < 2; ++i) r.foot[i] = d.foot[i] * s;
  r.lift = d.lift * s;
  for (int i = 0; i < kChannels; ++i) r.channel[i] = d.channel[i] * s;
  return r;
}

Pose Mirrored(const Pose& p) {
  // Lift, channels and both flags have no side and pass through unchanged.
  Pose r = p;
  // A reflection in the plane x = 0 flips sideways offsets, yaw and roll, but leaves pitch alone.
  r.root_pos.x = -p.root_pos.x;
  r.root_rot.y = -p.root_rot.y;
  r.root_rot.z = -p.root_rot.z;
  for (int i = 0; i < kBoneCount; ++i) {
    // Read from p, not r: by the time a left bone is reached, its right partner in r has already
    // been overwritten.
    const Vec3 a = p.bone[MirrorBone(i)];
    // Angles of side bones are already mirrored by convention; the middle
    // bones turn and roll the other way.
    r.bone[i] = MirrorBone(i) == i ? Vec3{a.x, -a.y, -a.z} : a;
  }
  // The ankle offsets are plain positions, not mirrored by convention like the bone angles, so
  // they swap sides and also change the sign of x.
  r.foot[0] = {-p.foot[1].x, p.foot[1].y, p.foot[1].z};
  r.foot[1] = {-p.foot[0].x, p.foot[0].y, p.foot[0].z};
  return r;
}

// ---- lofts

Loft MirroredLoft(const Loft& l, int share_with) {
  Loft m = l;
  m.origin.x = -l.origin.x;
  m.axis.x = -l.axis.x;
  m.front.x = -l.front.x;
  // Toggled rather than set, so mirroring a mirrored part gives back the original handedness.
  // LoftFrame needs the flag because the cross product of two reflected vectors points opposite to
  // the reflected side.
  m.mirror = !l.mirror;
  m.bone = MirrorBone(l.bone);
  m.uv_share = share_with;
  return m;
}

namespace {

struct Frame3 {
  Vec3 a, f, s;  // axis, front, side
};

Frame3 LoftFrame(const Loft& l) {
  const Vec3 a = Unit(l.axis);
  // Removes the part of front that runs along the axis, so a roughly given front still yields a
  // right-angled frame. Front must not be parallel to the axis, or no direction is left.
  Vec3 f = l.front - a * Dot(l.front, a);
  f = Unit(f);
  // Side: right-handed for an upright part facing front (side = +x), and
  // mirrored parts get the mirrored side, so shared textures mirror too.
  Vec3 s = CrossV(f, a);
  return {a, f, l.mirror ? -s : s};
}

float Superellipse(float c, float n) {
  // The power is taken of the absolute value and the sign put back afterwards, since a negative
  // base with a fractional exponent gives NaN. With n = 2 the value is unchanged; with n = 4, 0.25
  // becomes 0.5, which pushes the outline towards the corners.
  const float m = std::pow(std::fabs(c), 2.0f / n);
  return c < 0 ? -m : m;
}

// Smooth surface point of a loft at (u, ring position k + t).
Vec3 RingPoint(const Loft& l, const Frame3& fr, const Ring& r, float u) {
  // u runs once around from the back: 0 is the back, 0.25 the side, 0.5 the front. The texture
  // seam therefore lies at the back.
  const float cs = Superellipse(std::sin(2 * kPi * u), l.square);
  const float cf = Superellipse(-std::cos(2 * kPi * u), l.square);
  return l.origin + fr.a * r.s + fr.s * (r.os + r.a * cs) + fr.f * (r.of + r.b * cf);
}

Vec3 AxisPoint(const Loft& l, const Frame3& fr, const Ring& r) { return l.origin + fr.a * r.s + fr.s * r.os + fr.f * r.of; }

// Both radii must vanish. A ring with just one zero radius is a flat line and still gets its full
// set of vertices.
bool IsPole(const Ring& r) { return r.a <= 0 && r.b <= 0; }

// Gives each ring its v by the distance travelled along the surface, so texels are not stretched
// where rings are far apart. Equal rings at s = 0, 2 and 10 get 0, 0.2 and 1. If all rings
// coincide the values stay 0, avoiding a division by zero.
std::vector<float> RingV(const Loft& l) {
  std::vector<float> v(l.rings.size(), 0.0f);
  float total = 0;
  for (std::size_t k = 1; k < l.rings.size(); ++k) {
    const Ring &p = l.rings[k - 1], &q = l.rings[k];
    const float ds = q.s - p.s, dr = 0.5f * (q.a + q.b - p.a - p.b), dofs = std::hypot(q.os - p.os, q.of - p.of);
    total += std::sqrt(ds * ds + dr * dr + dofs * dofs);
    v[k] = total;
  }
  if (total > 0)
    for (float& x : v) x /= total;
  return v;
}

float Perimeter(const Loft& l) {
  float best = 0;
  // The usual root-mean-square estimate of an ellipse's circumference, taken at the widest ring:
  // radii 3 and 4 give about 22.2. Narrower rings get more texels than they need.
  for (const Ring& r : l.rings) best = std::max(best, 2 * kPi * std::sqrt(0.5f * (r.a * r.a + r.b * r.b)));
  return best;
}

float ProfileLength(const Loft& l) {
  float total = 0;
  for (std::size_t k = 1; k < l.rings.size(); ++k) {
    const Ring &p = l.rings[k - 1], &q = l.rings[k];
    const float ds = q.s - p.s, dr = 0.5f * (q.a + q.b - p.a - p.b);
    total += std::sqrt(ds * ds + dr * dr);
  }
  return total;
}

// Texels kept free on each side of an area. RectSt maps u and v inside them and PaintSkin fills
// them with the edge colours; both must use the same value.
constexpr int kMargin = 2;
constexpr float kHiddenScale = 0.15f;

// Shelf packing of the parts' texture areas at a given texel density.
bool Pack(const Rig& rig, float density, int w, int h, std::vector<Rect>& rects) {
  const int n = static_cast<int>(rig.parts.size());
  rects.assign(n, Rect{});
  std::vector<int> order;
  for (int i = 0; i < n; ++i) {
    const Loft& l = rig.parts[i];
    if (l.uv_share >= 0) continue;
    const float d = density * l.density;
    // A picture's texture lies flat over its end cap: its area has the cap's proportions.
    const float across = l.planar ? 2 * l.rings.back().a : Perimeter(l);
    const float along = l.planar ? 2 * l.rings.back().b : ProfileLength(l);
    // The minimum sizes leave an interior of 4 by 2 texels after the margins, so a tiny part does
    // not make PaintSkin divide by zero.
    rects[i].w = std::max(8, static_cast<int>(std::ceil(across * d)) + 2 * kMargin);
    rects[i].h = std::max(6, static_cast<int>(std::ceil(along * d)) + 2 * kMargin);
    // An area too wide for the skin is squeezed to its full width, so height alone decides whether
    // the packing fits.
    if (rects[i].w > w) rects[i].w = w;
    order.push_back(i);
  }
  // Tallest first, so the first area on a shelf sets its height and little is wasted. The stable
  // sort keeps equal heights in part order, which makes the layout repeatable.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rects[a].h > rects[b].h; });
  int x = 0, y = 0, shelf = 0;
  for (int i : order) {
    // With a width of 256, areas 100, 100 and 80 wide put the third on a new shelf, as 280 would
    // overrun.
    if (x + rects[i].w > w) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    rects[i].x = x;
    rects[i].y = y;
    x += rects[i].w;
    shelf = std::max(shelf, rects[i].h);
  }
  if (y + shelf > h) return false;
  // Sharing parts take their rectangle last, once the areas they point to have been placed.
  for (int i = 0; i < n; ++i)
    if (rig.parts[i].uv_share >= 0) rects[i] = rects[rig.parts[i].uv_share];
  return true;
}

std::array<float, 2> RectSt(const Rect& r, float u, float v) {
  return {r.x + kMargin + u * (r.w - 2 * kMargin), r.y + kMargin + v * (r.h - 2 * kMargin)};
}

}  // namespace

RigMesh BuildMesh(const Rig& rig, int skin_w, int skin_h) {
  RigMesh m;
  m.skin_w = skin_w, m.skin_h = skin_h;
  // The largest density at which everything fits.
  float lo = 0.1f, hi = 20.0f;
  // Bisection: lo moves to densities that packed, hi to ones that did not. Forty halvings exhaust
  // float precision.
  for (int it = 0; it < 40; ++it) {
    const float mid = 0.5f * (lo + hi);
    std::vector<Rect> r;
    if (Pack(rig, mid, skin_w, skin_h, r)) lo = mid;
    else hi = mid;
  }
  // Packed again at lo, because the last trial may have been one that failed.
  Pack(rig, lo, skin_w, skin_h, m.rects);

  for (int pi = 0; pi < static_cast<int>(rig.parts.size()); ++pi) {
    const Loft& l = rig.parts[pi];
    const Frame3 fr = LoftFrame(l);
    const Rect& rect = m.rects[pi];
    const int n = l.sides;
    const std::vector<float> rv = RingV(l);
    // Marks where this part's triangles begin, so the planar step rewrites no other part's
    // corners.
    const std::size_t first_tri = m.tris.size();
    // Vertices and texture coordinates of each ring.
    std::vector<std::vector<int>> vi(l.rings.size()), si(l.rings.size());
    for (std::size_t k = 0; k < l.rings.size(); ++k) {
      const Ring& r = l.rings[k];
      if (IsPole(r)) {
        // A pole is one shared vertex but has a texture coordinate per side, in the middle of that
        // side's strip, so the fan's triangles do not all lean towards one u.
        vi[k].push_back(static_cast<int>(m.rest.size()));
        m.rest.push_back(AxisPoint(l, fr, r));
        m.vert_part.push_back(pi);
        for (int j = 0; j < n; ++j) {
          si[k].push_back(static_cast<int>(m.st.size()));
          m.st.push_back(RectSt(rect, (j + 0.5f) / n, rv[k]));
        }
        continue;
      }
      for (int j = 0; j < n; ++j) {
        vi[k].push_back(static_cast<int>(m.rest.size()));
        m.rest.push_back(RingPoint(l, fr, r, static_cast<float>(j) / n));
        m.vert_part.push_back(pi);
      }
      // One more coordinate than vertices: the last side ends at u = 1, although its vertex is the
      // first one again at u = 0. Without it that side would squeeze the whole texture in
      // backwards.
      for (int j = 0; j <= n; ++j) {
        si[k].push_back(static_cast<int>(m.st.size()));
        m.st.push_back(RectSt(rect, static_cast<float>(j) / n, rv[k]));
      }
    }
    // Triangles, turned so that they run counter-clockwise seen from outside.
    auto tri = [&](int v0, int s0, int v1, int s1, int v2, int s2, Vec3 outward) {
      const Vec3 a = m.rest[v0], b = m.rest[v1], c = m.rest[v2];
      const Vec3 nrm = CrossV(b - a, c - a);
      // Slivers of no area have no usable normal to orient by, so they are dropped.
      if (Length(nrm) < 1e-9f) return;
      // Vertices and texture indices swap together, otherwise the texture would come loose from
      // its corners.
      if (Dot(nrm, outward) < 0) std::swap(v1, v2), std::swap(s1, s2);
      m.tris.push_back({{v0, v1, v2}, {s0, s1, s2}});
    };
    for (std::size_t k = 0; k + 1 < l.rings.size(); ++k) {
      const bool p0 = IsPole(l.rings[k]), p1 = IsPole(l.rings[k + 1]);
      // Two neighbouring poles enclose no surface.
      if (p0 && p1) continue;
      const Vec3 mid = (AxisPoint(l, fr, l.rings[k]) + AxisPoint(l, fr, l.rings[k + 1])) * 0.5f;
      for (int j = 0; j < n; ++j) {
        const int j1 = (j + 1) % n;
        if (p0 || p1) {
          const int pk = p0 ? static_cast<int>(k) : static_cast<int>(k + 1);
          const int rk = p0 ? static_cast<int>(k + 1) : static_cast<int>(k);
          const Vec3 cen = (m.rest[vi[rk][j]] + m.rest[vi[rk][j1]] + m.rest[vi[pk][0]]) * (1.0f / 3);
          // The vertex index wraps through j1 while the texture index runs on to j + 1, the extra
          // seam column.
          tri(vi[pk][0], si[pk][j], vi[rk][j], si[rk][j], vi[rk][j1], si[rk][j + 1], cen - mid);
          continue;
        }
        const Vec3 c = (m.rest[vi[k][j]] + m.rest[vi[k][j1]] + m.rest[vi[k + 1][j]] + m.rest[vi[k + 1][j1]]) * 0.25f;
        // The outward hint: away from the axis, or along it where the ring narrows to it.
        Vec3 out = c - mid;
        if (Length(out) < 1e-4f) out = fr.a;
        tri(vi[k][j], si[k][j], vi[k][j1], si[k][j + 1], vi[k + 1][j1], si[k + 1][j + 1], out);
        tri(vi[k][j], si[k][j], vi[k + 1][j1], si[k + 1][j + 1], vi[k + 1][j], si[k + 1][j], out);
      }
    }
    // Caps.
    for (int end = 0; end < 2; ++end) {
      const std::size_t k = end == 0 ? 0 : l.rings.size() - 1;
      if ((end == 0 && !l.cap0) || (end == 1 && !l.cap1) || IsPole(l.rings[k])) continue;
      const int c = static_cast<int>(m.rest.size());
      m.rest.push_back(AxisPoint(l, fr, l.rings[k]));
      m.vert_part.push_back(pi);
      const int cs = static_cast<int>(m.st.size());
      // The cap's centre and rim all lie on the end ring's row of the texture, so a cap shows that
      // row's colours and takes no area of its own.
      m.st.push_back(RectSt(rect, 0.5f, rv[k]));
      const Vec3 out = end == 0 ? -fr.a : fr.a;
      for (int j = 0; j < n; ++j) tri(c, cs, vi[k][j], si[k][j], vi[k][(j + 1) % n], si[k][j + 1], out);
    }
    if (l.planar) {
      // Every corner takes the flat projection of its vertex over the end ring.
      const Ring& e = l.rings.back();
      const Vec3 centre = AxisPoint(l, fr, e);
      for (std::size_t t = first_tri; t < m.tris.size(); ++t)
        for (int k = 0; k < 3; ++k) {
          const Vec3 d = m.rest[m.tris[t].vert[k]] - centre;
          // The end ring's radius maps to the edge of the picture: -a gives u = 0, the centre 0.5
          // and +a 1. Vertices further out are clamped to the border. The last ring must have both
          // radii above zero.
          const float u = Clamp01(0.5f + 0.5f * Dot(d, fr.s) / e.a), v = Clamp01(0.5f + 0.5f * Dot(d, fr.f) / e.b);
          // New coordinates are appended for each corner instead of changing the shared ones in
          // place.
          m.tris[t].st[k] = static_cast<int>(m.st.size());
          m.st.push_back(RectSt(rect, u, v));
        }
    }
  }
  return m;
}

// ---- posing

namespace {

struct Bones {
  std::array<Mat3, kBoneCount> r;
  std::array<Vec3, kBoneCount> t;
};

// Two-bone inverse kinematics: fixes the ankle, then finds the knee. It reads the solved pelvis
// rotation and hip position, so it must run after the forward pass in PoseBones, whose leg results
// it replaces.
void SolveLeg(const Rig& rig, const Pose& pose, Bones& b, int thigh, int side) {
  const int shin = thigh + 1, foot = thigh + 2;
  const float l1 = Length(rig.joint[shin] - rig.joint[thigh]);
  const float l2 = Length(rig.joint[foot] - rig.joint[shin]);
  const Mat3 heading = RotY(pose.root_rot.y);
  const Vec3 hip = b.t[thigh];
  // The target turns with the yaw but ignores root_pos, pitch and roll. That keeps the feet
  // planted while the pelvis sinks or leans, and the knees take up the difference.
  Vec3 target = heading * (rig.joint[foot] + pose.foot[side]);
  Vec3 d = target - hip;
  float len = Length(d);
  // The length is held just short of straight and clear of fully folded, where the triangle
  // degenerates. Two bones of 10 allow 1 to 19.99.
  const float reach = (l1 + l2) * 0.9995f;
  const float least = std::fabs(l1 - l2) + 0.05f * (l1 + l2);
  const Vec3 dir = Unit(d);
  if (len > reach) len = reach;
  if (len < least) len = least;
  target = hip + dir * len;
  // The knee points along the pelvis' front, a little outwards.
  const float outward = side == 0 ? 1.0f : -1.0f;
  Vec3 pole = b.r[kPelvis] * Vec3{0.15f * outward, 0, -1};
  // Made perpendicular to the hip-ankle line, so the knee can be placed by two independent
  // distances.
  pole = Unit(pole - dir * Dot(pole, dir));
  // The law of cosines gives the angle at the hip. Bones of 10 and a span of 16 give ca = 0.8 and
  // sa = 0.6, so the knee sits 8 along the line and 6 in front of it.
  const float ca = std::clamp((l1 * l1 + len * len - l2 * l2) / (2 * l1 * len), -1.0f, 1.0f);
  const float sa = std::sqrt(std::max(0.0f, 1 - ca * ca));
  const Vec3 knee = hip + dir * (l1 * ca) + pole * (l1 * sa);
  auto frame = [&](Vec3 from, Vec3 to) {
    // The y column points up the bone, from child to parent, so a leg hanging straight down with
    // its knee forward gets the identity, matching the rest pose.
    const Vec3 y = Unit(from - to);
    const Vec3 x = Unit(CrossV(pole, y));
    return Mat3::FromCols(x, y, CrossV(x, y));
  };
  b.r[thigh] = frame(hip, knee);
  b.r[shin] = frame(knee, target);
  b.t[shin] = knee;
  const Vec3 fa = pose.bone[foot];
  // The foot takes its rotation from the heading and not from the shin, so the sole stays level
  // however the knee bends. The twist angle is not used here.
  b.r[foot] = heading * RotX(fa.x) * RotZ(side == 0 ? fa.z : -fa.z);
  b.t[foot] = target;
}

Bones PoseBones(const Rig& rig, const Pose& pose) {
  Bones b;
  for (int i = 0; i < kBoneCount; ++i) {
    Vec3 ang = pose.bone[i];
    if (IsLeftBone(i)) ang.y = -ang.y, ang.z = -ang.z;
    // The rightmost rotation acts first: twist about the bone, then pitch, then roll.
    const Mat3 local = RotZ(ang.z) * RotX(ang.x) * RotY(ang.y);
    const int p = kBoneParent[i];
    if (p < 0) {
      // Yaw is applied last, so pitch and roll are relative to the figure's own heading, the same
      // heading SolveLeg uses.
      const Mat3 root = RotY(pose.root_rot.y) * RotX(pose.root_rot.x) * RotZ(pose.root_rot.z);
      b.r[i] = root * local;
      b.t[i] = rig.joint[i] + pose.root_pos;
    } else {
      b.r[i] = b.r[p] * local;
      // The rest offset between the joints is carried along by the parent's rotation, which keeps
      // bone lengths constant.
      b.t[i] = b.t[p] + b.r[p] * (rig.joint[i] - rig.joint[p]);
    }
  }
  if (pose.ik) {
    SolveLeg(rig, pose, b, kThighR, 0);
    SolveLeg(rig, pose, b, kThighL, 1);
  }
  return b;
}

}  // namespace

std::array<Vec3, kBoneCount> PoseJoints(const Rig& rig, const Pose& pose) { return PoseBones(rig, pose).t; }

std::vector<Vec3> PoseVertices(const Rig& rig, const RigMesh& mesh, const Pose& pose) {
  const Bones b = PoseBones(rig, pose);
  std::vector<Vec3> out(mesh.rest.size());
  float lowest = 1e9f;
  for (std::size_t i = 0; i < mesh.rest.size(); ++i) {
    const Loft& l = rig.parts[mesh.vert_part[i]];
    Vec3 p = mesh.rest[i];
    // A part's channel shrinks it towards its origin, never to nothing, so
    // no triangle collapses; hidden parts sit inside others.
    if (l.channel >= 0) p = l.origin + (p - l.origin) * std::max(kHiddenScale, pose.channel[l.channel]);
    // Each vertex follows a single bone rigidly: taken relative to the rest joint, rotated, then
    // moved to the posed joint.
    const Vec3 v = b.r[l.bone] * (p - rig.joint[l.bone]) + b.t[l.bone];
    out[i] = v;
    if (l.grounds) lowest = std::min(lowest, v.y);
  }
  // If no part counts for the ground, lowest keeps its huge start value and the figure is not
  // moved.
  if (pose.ground && lowest < 1e8f) {
    // A lowest point at -20 with no lift moves everything down by 4. This also cancels root_pos.y
    // in a grounded pose without ik; with ik it still shows as knee bend.
    const float dy = kFloor + pose.lift - lowest;
    for (Vec3& v : out) v.y += dy;
  }
  return out;
}

Md2Model BuildModel(const Rig& rig, const RigMesh& mesh, const std::vector<FramePose>& frames,
                    const std::string& skin_name) {
  Md2Model model;
  model.skin_name = skin_name;
  model.skin_width = mesh.skin_w;
  model.skin_height = mesh.skin_h;
  for (const auto& st : mesh.st)
    model.st.push_back({static_cast<int>(std::lround(st[0])), static_cast<int>(std::lround(st[1]))});
  // The reader's decoding mirrors (its x is file y): triangles that run
  // counter-clockwise in rig space run clockwise in the file, as MD2 wants.
  model.tris = mesh.tris;
  for (const FramePose& f : frames) {
    Md2Frame frame;
    frame.name = f.name;
    // PoseVertices keeps the order of mesh.rest, so one triangle list serves all frames. ToFile is
    // a reflection: (1, 2, 3) becomes (-3, 1, 2).
    for (const Vec3& v : PoseVertices(rig, mesh, f.pose)) frame.verts.push_back(ToFile(v));
    model.frames.push_back(std::move(frame));
  }
  return model;
}

// ---- painting

Image PaintSkin(const Rig& rig, const RigMesh& mesh, const Painter& painter, Col background) {
  Image img(mesh.skin_w, mesh.skin_h);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.Set(x, y, ToRgba(background));
  const Vec3 light = Unit({0.45f, 0.8f, -0.55f});
  // Halfway between the light and a viewer straight in front of the figure, for the highlight.
  const Vec3 half = Unit(light + Vec3{0, 0, -1});
  for (int pi = 0; pi < static_cast<int>(rig.parts.size()); ++pi) {
    const Loft& l = rig.parts[pi];
    // The part it shares with paints this area; painting it again would overwrite that with the
    // mirrored side's positions.
    if (l.uv_share >= 0) continue;
    const Frame3 fr = LoftFrame(l);
    const Rect& r = mesh.rects[pi];
    const std::vector<float> rv = RingV(l);
    auto surface = [&](float u, float v) {
      // Finds the pair of rings around v. k stops at the last but one, so k + 1 stays valid; the
      // part needs at least two rings.
      std::size_t k = 0;
      while (k + 2 < l.rings.size() && v > rv[k + 1]) ++k;
      const float span = rv[k + 1] - rv[k];
      const float t = span > 0 ? Clamp01((v - rv[k]) / span) : 0;
      const Ring &a = l.rings[k], &b = l.rings[k + 1];
      const Vec3 pa = IsPole(a) ? AxisPoint(l, fr, a) : RingPoint(l, fr, a, u);
      const Vec3 pb = IsPole(b) ? AxisPoint(l, fr, b) : RingPoint(l, fr, b, u);
      return LerpV(pa, pb, t);
    };
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        // Pixels in the margin fall outside 0 to 1 and are clamped, so they repeat the nearest
        // edge colour.
        const float u = Clamp01((x + 0.5f - r.x - kMargin) / (r.w - 2 * kMargin));
        const float v = Clamp01((y + 0.5f - r.y - kMargin) / (r.h - 2 * kMargin));
        if (l.planar) {
          const Ring& e = l.rings.back();
          // The inverse of BuildMesh's flat projection, so the painter gets the point that will
          // show this pixel. A picture keeps its colours unlit.
          const Vec3 p = AxisPoint(l, fr, e) + fr.s * (e.a * (2 * u - 1)) + fr.f * (e.b * (2 * v - 1));
          const Paint paint = painter(Surf{&l, pi, u, v, p, fr.a});
          img.Set(x, y, ToRgba(paint.c));
          continue;
        }
        const Vec3 p = surface(u, v);
        const float du = 0.01f, dv = 0.01f;
        // Differences across the point give the two surface tangents; at the ends of the range
        // they become one-sided.
        const Vec3 pu = surface(std::min(1.0f, u + du), v) - surface(std::max(0.0f, u - du), v);
        const Vec3 pv = surface(u, std::min(1.0f, v + dv)) - surface(u, std::max(0.0f, v - dv));
        Vec3 n = CrossV(pu, pv);
        Vec3 radial = p - (l.origin + fr.a * Dot(p - l.origin, fr.a));
        // At a pole all u meet in one point, so the cross product vanishes and the direction away
        // from the axis, or the axis itself, stands in.
        if (Length(n) < 1e-6f) n = Length(radial) > 1e-6f ? radial : (v < 0.5f ? -fr.a : fr.a);
        n = Unit(n);
        // Outward: away from the axis, or along the axis at the ends.
        if (Length(radial) > 1e-4f ? Dot(n, radial) < 0 : Dot(n, v < 0.5f ? -fr.a : fr.a) < 0) n = -n;
        const Surf s{&l, pi, u, v, p, n};
        const Paint paint = painter(s);
        Col c = paint.c;
        if (!paint.glow) {
          const float diffuse = std::max(0.0f, Dot(n, light));
          const float under = Clamp01(-n.y) * 0.15f;
          // Brightness runs from 0.35 for a surface facing straight down to 1.12 for one facing
          // the light. The glint is added as grey, so highlights are not tinted by the paint.
          const float lit = 0.5f + 0.62f * diffuse - under;
          const float glint = paint.shine * std::pow(std::max(0.0f, Dot(n, half)), 14.0f);
          c = c * lit + Grey(glint);
        }
        img.Set(x, y, ToRgba(c));
      }
  }
  return img;
}

}  // namespace gfx
