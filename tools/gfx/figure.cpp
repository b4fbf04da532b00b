// Shared pieces of the figure units.
#include "figure.h"

namespace gfx {

// Turns a rig, its clips and its skin painters into one finished figure, building the mesh once so
// that the model frames and every skin share it. Beside that, it looks up player ranges by name
// and gives painters noise to texture with.
Figure Assemble(const std::string& label, const std::string& model_path, const std::string& skin_name,
                const Rig& rig, const std::vector<Clip>& clips, const std::vector<Skin>& skins,
                const std::vector<Range>& ranges) {
  Figure f;
  f.label = label;
  f.model_path = model_path;
  const RigMesh mesh = BuildMesh(rig);
  f.model = BuildModel(rig, mesh, Sample(clips), skin_name);
  for (const Skin& s : skins) {
    f.skin_paths.push_back(s.path);
    f.skins.push_back(PaintSkin(rig, mesh, s.painter, s.background));
  }
  f.ranges = ranges;
  return f;
}

Range RangeNamed(const char* name) {
  for (const Range& r : PlayerRanges())
    if (r.name == name) return r;
  // A name not in the table yields its first range instead of an error, so the table needs at
  // least one entry.
  return PlayerRanges()[0];
}

std::vector<Range> TableRanges(std::initializer_list<const char*> names) {
  std::vector<Range> out;
  for (const char* n : names) out.push_back(RangeNamed(n));
  return out;
}

float Grain(Vec3 p, float scale, std::uint32_t seed) {
  // Averaging noise over three planes makes the grain vary along every axis.
  const float a = Noise(p.x * scale + 17.1f, p.y * scale, seed);
  const float b = Noise(p.z * scale - 3.7f, p.y * scale + 5.3f, seed + 7);
  const float c = Noise(p.x * scale + 1.3f, p.z * scale - 9.1f, seed + 13);
  return (a + b + c) / 3;
}

Col Fabric(Col c, Vec3 p, float amount, std::uint32_t seed) {
  // Centring the grain keeps the average brightness: amount 0.06 scales the colour by 0.94 to
  // 1.06.
  const float g = Grain(p, 3.0f, seed) - 0.5f;
  return c * (1 + amount * 2 * g);
}

}  // namespace gfx
