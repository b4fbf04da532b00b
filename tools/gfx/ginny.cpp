// Ginny: a jointed dancing figure of rigid pieces for the articulated-model
// file, about 100 units tall, posed mid-dance: the left arm curved overhead,
// the right held out to the side (the joint the beat bends), in a flared dress.
//
// She is drawn untextured and unlit, each triangle adding a tenth of the
// disco colour to what lies behind it. So that she reads as a glowing figure
// and not a faint tint, every piece is a few nested shells, each a little
// inflated along its normals and facing both ways: the middle of a limb adds
// the colour six times over, its edge once or twice, a glow that fades out.
#include <array>
#include <map>
#include <tuple>

#include "figure.h"

namespace gfx {

namespace {

constexpr float kScale = 1.8f;
// How far each shell stands out from the surface, in rig units (the thinnest
// limbs are about 1 across).
constexpr std::array<float, 3> kShells = {0.0f, 0.6f, 1.2f};

struct PieceDesc {
  const char* name;
  int bone;
  const char* mesh;     // shared by the legs, which are mirror images of each other
  const char* brother;  // nullptr for none
  Vec3 min, max;        // about x, about z, about y
};

// File order: fathers first; the chest's children are the neck, the left arm
// and the right arm, so the right arm is child 2 of child 0 of child 0 of the root.
const PieceDesc kParts[] = {
    {"hips", kPelvis, "hips", nullptr, {-3, -4, -5}, {3, 4, 5}},
    {"waist", kSpine, "waist", nullptr, {-4, -6, -6}, {4, 6, 6}},
    {"chest", kChest, "chest", nullptr, {-3, -5, -5}, {3, 5, 5}},
    {"neck", kNeck, "neck", nullptr, {-4, -6, -6}, {4, 6, 6}},
    {"head", kHead, "head", nullptr, {-8, -10, -10}, {8, 10, 10}},
    {"l_arm", kUpperArmL, "l_arm", nullptr, {-12, -12, -12}, {12, 12, 12}},
    {"l_forearm", kForeArmL, "l_forearm", nullptr, {-18, -15, -18}, {18, 15, 18}},
    {"l_hand", kHandL, "l_hand", nullptr, {-20, -15, -20}, {20, 15, 20}},
    {"r_arm", kUpperArmR, "r_arm", nullptr, {-5, -10, -15}, {25, 10, 5}},
    {"r_forearm", kForeArmR, "r_forearm", nullptr, {-18, -15, -18}, {18, 15, 18}},
    {"r_hand", kHandR, "r_hand", nullptr, {-20, -15, -20}, {20, 15, 20}},
    {"r_thigh", kThighR, "thigh", nullptr, {-5, -4, -5}, {5, 4, 5}},
    {"r_shin", kShinR, "shin", nullptr, {-6, -3, -4}, {6, 3, 4}},
    {"r_foot", kFootR, "foot", nullptr, {-10, -5, -5}, {10, 5, 5}},
    {"l_thigh", kThighL, "thigh", "r_thigh", {-5, -4, -5}, {5, 4, 5}},
    {"l_shin", kShinL, "shin", "r_shin", {-6, -3, -4}, {6, 3, 4}},
    {"l_foot", kFootL, "foot", nullptr, {-10, -5, -5}, {10, 5, 5}},
};

// Rig space to the file's: x to the viewer's right, y away from the viewer, z up.
Vec3 ToKvx(Vec3 p) { return Vec3{-p.x, p.z, p.y} * kScale; }

Rig GinnyRig() {
  Body b;
  b.shoulder_x = 5.6f;
  b.chest_a = 4.6f, b.chest_b = 3.2f, b.shoulder_a = 5.6f;
  b.waist_a = 3.2f, b.waist_b = 2.4f, b.hips_a = 4.8f, b.hips_b = 3.4f;
  b.thigh_r = 2.2f, b.knee_r = 1.5f, b.calf_r = 1.7f, b.ankle_r = 1.0f;
  b.upper_r = 1.25f, b.elbow_r = 1.0f, b.forearm_r = 1.05f, b.wrist_r = 0.8f;
  b.head_r = 3.6f, b.head_b = 3.9f, b.head_h = 7.8f;
  b.limb_sides = 6, b.body_sides = 8, b.head_sides = 8;
  Rig rig;
  AddBody(rig, b);
  // The dress flares from the waist to the knees.
  Loft skirt;
  skirt.tag = "skirt";
  skirt.bone = kPelvis;
  skirt.origin = {0, b.waist_y + 0.5f, 0};
  skirt.axis = {0, -1, 0};
  skirt.sides = 10;
  skirt.rings = {{0, 3.6f, 2.8f}, {5.0f, 5.4f, 4.0f}, {11.0f, 7.4f, 5.8f}, {15.0f, 8.6f, 6.8f}};
  skirt.cap0 = false;
  rig.Add(skirt);
  // A bun of hair and a ponytail.
  rig.Add(Blob("bun", kHead, {0, b.head_y + 7.0f, 2.6f}, 2.2f, 2.0f, 2.2f, 6, 4));
  rig.Add(Limb("ponytail", kHead, {0, b.head_y + 6.0f, 4.2f}, {0.6f, b.head_y - 1.5f, 6.0f}, {1.2f, 1.0f, 0.3f}, 5));
  return rig;
}

Pose GinnyPose() {
  Pose p;
  p.ground = false;
  Set(p, kUpperArmL, 10, 0, 160), Set(p, kForeArmL, 20, 0, -35), Set(p, kHandL, 0, 0, -20);
  Set(p, kUpperArmR, 10, 0, 80), Set(p, kForeArmR, 25, 0, 15), Set(p, kHandR, 0, 0, 15);
  p.bone[kHead].z = 8;
  p.bone[kHead].x = 6;
  p.bone[kChest].z = -3;
  return p;
}

}  // namespace

std::vector<KvxPart> MakeGinny() {
  const Rig rig = GinnyRig();
  const RigMesh mesh = BuildMesh(rig, 64, 64);
  const Pose pose = GinnyPose();
  const std::vector<Vec3> verts = PoseVertices(rig, mesh, pose);
  const auto joints = PoseJoints(rig, pose);

  // Vertex normals, summed over the triangles round each point of a part
  // (seams repeat a point), pointing away from the part's middle.
  using Key = std::tuple<int, long, long, long>;
  auto key = [&](int v) {
    const Vec3 p = verts[v];
    return Key{mesh.vert_part[v], std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)};
  };
  std::map<Key, Vec3> summed;
  std::map<int, Vec3> middle;
  std::map<int, int> count;
  for (const Md2Triangle& t : mesh.tris) {
    const Vec3 a = verts[t.vert[0]], b = verts[t.vert[1]], c = verts[t.vert[2]];
    const Vec3 n = CrossV(b - a, c - a);
    for (int k = 0; k < 3; ++k) summed[key(t.vert[k])] = summed[key(t.vert[k])] + n;
  }
  for (std::size_t v = 0; v < verts.size(); ++v) {
    middle[mesh.vert_part[v]] = middle[mesh.vert_part[v]] + verts[v];
    ++count[mesh.vert_part[v]];
  }
  float outward = 0;
  for (std::size_t v = 0; v < verts.size(); ++v) {
    const int part = mesh.vert_part[v];
    outward += Dot(summed[key(static_cast<int>(v))], verts[v] - middle[part] * (1.0f / count[part]));
  }
  const float sign = outward < 0 ? -1.0f : 1.0f;
  auto normal = [&](int v) { return Unit(summed[key(v)]) * sign; };

  std::map<int, std::vector<KvxTriangle>> by_bone;
  for (float shell : kShells)
    for (const Md2Triangle& t : mesh.tris) {
      const int bone = rig.parts[mesh.vert_part[t.vert[0]]].bone;
      KvxTriangle k;
      for (int c = 0; c < 3; ++c) {
        k.corner[c] = ToKvx(verts[t.vert[c]] + normal(t.vert[c]) * shell - joints[bone]);
        k.st[2 * c] = mesh.st[t.st[c]][0] / mesh.skin_w;
        k.st[2 * c + 1] = mesh.st[t.st[c]][1] / mesh.skin_h;
      }
      by_bone[bone].push_back(k);
      // The same triangle turned round: the far side of the shell shows too.
      std::swap(k.corner[1], k.corner[2]);
      std::swap(k.st[2], k.st[4]);
      std::swap(k.st[3], k.st[5]);
      by_bone[bone].push_back(k);
    }

  std::vector<KvxPart> parts;
  std::map<int, std::string> name_of;
  for (const PieceDesc& s : kParts) name_of[s.bone] = s.name;
  for (const PieceDesc& s : kParts) {
    KvxPart p;
    p.name = s.name;
    const int father = kBoneParent[s.bone];
    if (father >= 0) p.father = name_of[father];
    if (s.brother) p.brother = s.brother;
    p.offset = father >= 0 ? ToKvx(joints[s.bone] - joints[father]) : Vec3{};
    p.rotation_min = s.min;
    p.rotation_max = s.max;
    p.mesh = s.mesh;
    p.tris = by_bone[s.bone];
    // Key tracks: the limits and a resting key, for tools that animate by them.
    KvxKey limits, rest, bent;
    limits.v = {s.min, s.max, Vec3{0, 0, 0}};
    rest.v = {Vec3{0, 0, 0}, p.offset, Vec3{1, 0, 0}};
    bent.v = {Vec3{20, 0, -10}, Vec3{0, 0, 0}, Vec3{0.5f, 0, 0}};
    p.tracks.push_back({limits, rest});
    if (s.bone == kUpperArmR) p.tracks.push_back({bent});
    parts.push_back(std::move(p));
  }
  return parts;
}

}  // namespace gfx
