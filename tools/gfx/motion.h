// Animation: the player-model frame table, key-pose helpers and the motions
// that fill each range.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rig.h"

namespace gfx {

// A named range of key frames and how its frames are named ("stand01").
struct Range {
  std::string name;
  int first, last;
  int digits;  // width of the frame number in the names
};

// stand 0-39, run 40-45, attack 46-53, pain 54-65, jump 66-71, flip 72-83,
// salute 84-94, taunt 95-111, wave 112-122, point 123-134, crouch and death 135-197.
const std::vector<Range>& PlayerRanges();

// A motion gives the pose at phase t: 0 <= t < 1 for cycles (the frame after
// the last is the first again), 0 <= t <= 1 for moves that end elsewhere.
using Motion = std::function<Pose(float t)>;

struct Clip {
  Range range;
  Motion motion;
  bool cycle = true;
};

std::vector<FramePose> Sample(const std::vector<Clip>& clips);

// Smooth interpolation through key poses (Catmull-Rom), closed when cycle.
// `turn` is the yaw a cycle adds in all (360 for a routine with one full
// turn), so that the loop closes without turning back.
Pose Keys(const std::vector<Pose>& keys, float t, bool cycle, float turn = 0);

// Helpers for writing poses.
inline void Set(Pose& p, int bone, float pitch, float twist = 0, float roll = 0) { p.bone[bone] = {pitch, twist, roll}; }
inline float Wave(float t, float cycles, float phase = 0) { return std::sin(2 * 3.14159265358979f * (cycles * t + phase)); }
inline float Dip(float t, float cycles, float phase = 0) { return 0.5f - 0.5f * std::cos(2 * 3.14159265358979f * (cycles * t + phase)); }
// 0 at the ends of the range, 1 in its middle part (rises over `edge`).
float Envelope(float t, float edge);

// How a character moves: amounts that the shared motions scale.
struct Style {
  float bounce = 1;     // knee dips
  float arms = 1;       // arm swing
  float sway = 1;       // hips and shoulders
  float stance = 1.6f;  // half distance between the feet (added to the hips' width)
  Pose relaxed;         // the neutral pose the motions start from
};

Pose Relaxed(float elbow = 15, float arm_out = 6);

// The shared motions, by range name of the player table.
Motion StandMotion(const Style& s);
Motion RunMotion(const Style& s);
Motion AttackMotion(const Style& s);
Motion PainMotion(const Style& s, int which);
Motion JumpMotion(const Style& s);
Motion FlipMotion(const Style& s);
// The flip's key poses: 0 the stance, 1 to 3 the turn, 4 the landing
// crouch, 5 the stance again.
Pose Somersault(const Style& s, int key);
Motion SaluteMotion(const Style& s);
Motion TauntMotion(const Style& s);
Motion WaveMotion(const Style& s);
Motion PointMotion(const Style& s);
Motion CrouchStandMotion(const Style& s);
Motion CrouchWalkMotion(const Style& s);
Motion CrouchAttackMotion(const Style& s);
Motion CrouchPainMotion(const Style& s);
Motion CrouchDeathMotion(const Style& s);
Motion DeathMotion(const Style& s, int which);
Motion WalkMotion(const Style& s);

// Clips for the whole player table with the shared motions.
std::vector<Clip> PlayerClips(const Style& s);
// Replaces the clips covering [first, last] by the given ones.
void Override(std::vector<Clip>& clips, const std::vector<Clip>& with);

}  // namespace gfx
