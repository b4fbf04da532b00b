// The figure rig: a skeleton of seventeen bones, body parts as low-poly lofts
// fixed to the bones, poses, and the build of an MD2 model and its skin.
//
// Rig space is the plug-in's model space after decoding: x to the figure's
// right, y up, z backwards; the figure faces -z, its soles at y = -24. The
// writer turns it into MD2 file space (x forward, z up).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "geom.h"
#include "image.h"
#include "md2_encode.h"

namespace gfx {

enum Bone : int {
  kPelvis,
  kSpine,
  kChest,
  kNeck,
  kHead,
  kUpperArmR,
  kForeArmR,
  kHandR,
  kUpperArmL,
  kForeArmL,
  kHandL,
  kThighR,
  kShinR,
  kFootR,
  kThighL,
  kShinL,
  kFootL,
  kBoneCount
};

extern const int kBoneParent[kBoneCount];
bool IsLeftBone(int bone);
int MirrorBone(int bone);

constexpr float kFloor = -24.0f;
constexpr int kChannels = 4;

// One key pose. Bone angles are degrees: x pitch (a hanging limb swings
// forward for positive values), y twist, z roll (a right limb lifts outwards
// for positive values); left bones take y and z mirrored, so one set of
// numbers means the same move on either side.
struct Pose {
  Vec3 root_pos{};                  // offset of the pelvis from its rest place
  Vec3 root_rot{};                  // whole body about the pelvis: pitch, yaw, roll
  std::array<Vec3, kBoneCount> bone{};
  std::array<Vec3, 2> foot{};       // with ik: ankle offsets from rest (right, left)
  bool ik = false;                  // place the feet by foot[] instead of the leg angles
  bool ground = true;               // move the figure so its lowest point is at floor + lift
  float lift = 0;
  std::array<float, kChannels> channel{};  // free values for parts that grow or vanish
};

Pose Lerp(const Pose& a, const Pose& b, float t);
Pose Add(const Pose& a, const Pose& d);     // angles and offsets of d added to a
Pose Scaled(const Pose& d, float s);        // every value of an additive pose times s
Pose Mirrored(const Pose& p);               // the same move on the other side

struct Ring {
  float s = 0;          // distance along the axis
  float a = 0, b = 0;   // radius sideways and towards the front
  float os = 0, of = 0; // centre offset sideways and towards the front
};

// A body part: rings along an axis, fixed to one bone.
struct Loft {
  std::string tag;      // what the painter calls it
  int bone = kPelvis;
  Vec3 origin{};        // rest position of ring s = 0
  Vec3 axis{0, 1, 0};
  Vec3 front{0, 0, -1}; // u = 0.5 faces this way, u = 0.25 the side (front x axis)
  std::vector<Ring> rings;
  int sides = 8;
  float square = 2;     // superellipse exponent: 2 round, larger boxier
  bool cap0 = true, cap1 = true;
  int channel = -1;     // scaled about its origin by pose.channel[channel]
  bool grounds = true;  // counts for the lowest point
  int uv_share = -1;    // index of an earlier part whose texture area it shares (mirrored)
  float density = 1;    // texture detail relative to the other parts
  bool mirror = false;  // the side points the other way (mirror image of a part)
  bool planar = false;  // the texture lies flat over the end cap (a picture), u along the side, v along the front
};

Loft MirroredLoft(const Loft& l, int share_with);

struct Rig {
  std::array<Vec3, kBoneCount> joint{};  // rest positions
  std::vector<Loft> parts;
  int Add(const Loft& l) {
    parts.push_back(l);
    return static_cast<int>(parts.size()) - 1;
  }
  // Adds the part and its mirror image on the left side, sharing its texture.
  void AddPair(const Loft& right) {
    const int i = Add(right);
    Add(MirroredLoft(parts[i], i));
  }
};

// A point of a part's surface in the rest pose, as the painter sees it.
struct Surf {
  const Loft* part;
  int index;    // index of the part
  float u, v;   // around (0.5 front) and along (0 at ring 0)
  Vec3 p;       // rest position
  Vec3 n;       // outward normal
};

struct Paint {
  Col c;
  float shine = 0;   // strength of a baked highlight
  bool glow = false; // unlit
};
using Painter = std::function<Paint(const Surf&)>;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The mesh of a rig: vertices with their bones, texture coordinates, triangles.
struct RigMesh {
  std::vector<Vec3> rest;
  std::vector<int> vert_part;
  std::vector<std::array<float, 2>> st;  // skin pixels, fractional
  std::vector<Md2Triangle> tris;
  std::vector<Rect> rects;               // per part
  int skin_w = 256, skin_h = 256;
};

RigMesh BuildMesh(const Rig& rig, int skin_w = 256, int skin_h = 256);

// Vertex positions (rig space) of a pose.
std::vector<Vec3> PoseVertices(const Rig& rig, const RigMesh& mesh, const Pose& pose);
// Joint positions of a pose, before the move to the floor.
std::array<Vec3, kBoneCount> PoseJoints(const Rig& rig, const Pose& pose);

struct FramePose {
  std::string name;
  Pose pose;
};

// The model: rig space turned into file space (x forward, y left... as the
// reader decodes it: its x from file y, its y from file z, its z from -file x).
Md2Model BuildModel(const Rig& rig, const RigMesh& mesh, const std::vector<FramePose>& frames,
                    const std::string& skin_name);

// The skin: every part's area painted through the painter, lit from the upper
// front, with the areas' margins filled so filtering shows no seams.
Image PaintSkin(const Rig& rig, const RigMesh& mesh, const Painter& painter, Col background);

// Rig space to file space and back.
inline Vec3 ToFile(Vec3 p) { return {-p.z, p.x, p.y}; }

}  // namespace gfx
