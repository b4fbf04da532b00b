// Shared pieces of the figure units: assembling a figure from its rig,
// clips and painters, and the texture helpers painters use.
#pragma once

#include <string>
#include <vector>

#include "body.h"
#include "motion.h"
#include "pack.h"
#include "paint.h"
#include "rig.h"

namespace gfx {

struct Skin {
  std::string path;     // under gfx/
  Painter painter;
  Col background;
};

// Builds the mesh, samples the clips into frames and paints every skin.
Figure Assemble(const std::string& label, const std::string& model_path, const std::string& skin_name,
                const Rig& rig, const std::vector<Clip>& clips, const std::vector<Skin>& skins,
                const std::vector<Range>& ranges);

// Named ranges of the player table, for the preview.
std::vector<Range> TableRanges(std::initializer_list<const char*> names);
Range RangeNamed(const char* name);

// Texture helpers on rest positions.
float Grain(Vec3 p, float scale, std::uint32_t seed);  // 0..1, smooth 3D-ish noise
Col Fabric(Col c, Vec3 p, float amount = 0.06f, std::uint32_t seed = 1);
inline bool Is(const Surf& s, const char* tag) { return s.part->tag == tag; }
inline float Front(const Surf& s) { return -s.n.z; }  // 1 facing forward

}  // namespace gfx
