// The props: a bistro chair (feet at file z = 0) and the picture frame,
// which hangs flat on the back wall with its painting facing into the hall
// when its spawner turns it by 90 degrees.
#include "figure.h"

namespace gfx {

namespace {

const Col kChrome = Grey(0.8f), kCushion = Hex(0xb0182c);

// A prop stands where it was built, in one pose; `floor` puts its lowest
// point at that height instead.
std::vector<Clip> Still(const char* name, bool on_floor = false, float floor = 0) {
  Pose p;
  p.ground = on_floor;
  p.lift = floor - kFloor;
  return {{{name, 0, 0, 1}, [p](float) { return p; }, false}};
}

Paint PaintChair(const Surf& s) {
  const Vec3 p = s.p;
  if (Is(s, "cushion") || Is(s, "pad")) {
    const float tuft = std::cos(p.x * 0.8f) * std::cos((p.z + p.y) * 0.8f);
    return {Fabric(kCushion, p, 0.08f) * (0.9f + 0.1f * tuft), 0.4f};
  }
  return {kChrome * (0.9f + 0.2f * std::sin(p.y * 0.7f + p.x)), 1.0f};
}

Rig ChairRig() {
  Rig rig;
  // Legs, a little splayed.
  for (float sx : {1.0f, -1.0f})
    for (float sz : {1.0f, -1.0f}) {
      const Vec3 top = {6.6f * sx, 16.5f, 6.6f * sz}, foot = {7.6f * sx, 0.0f, 7.6f * sz};
      rig.Add(Limb("leg", kPelvis, foot, top, {0.55f, 0.6f}, 6));
    }
  // Ring under the seat.
  rig.Add(Block("rail", kPelvis, {0, 15.6f, 0}, {0, 1, 0}, {0, 0, -1}, 1.2f, 7.4f, 7.4f, 8, 12));
  // Seat cushion.
  Loft seat = Block("cushion", kPelvis, {0, 16.6f, 0}, {0, 1, 0}, {0, 0, -1}, 2.6f, 8.2f, 8.2f, 5, 12);
  seat.rings = {{0, 8.2f, 8.2f}, {1.6f, 8.4f, 8.4f}, {2.6f, 7.4f, 7.4f}};
  rig.Add(seat);
  // Back: two posts and a padded rest.
  for (float sx : {1.0f, -1.0f}) rig.Add(Limb("post", kPelvis, {6.4f * sx, 17.0f, 7.2f}, {6.6f * sx, 37.0f, 9.0f}, {0.55f, 0.5f}, 6));
  Loft pad = Block("pad", kPelvis, {0, 27.0f, 8.3f}, Unit({0, 1, 0.09f}), {0, 0, -1}, 9.0f, 7.6f, 1.2f, 4, 10);
  rig.Add(pad);
  return rig;
}

// The painting in the frame: a moonlit bay under a violet sky, in dabs of paint.
Col Painting(float u, float v) {
  const float n = Fbm(u * 9, v * 9, 81, 4);
  const float dab = Noise(u * 60, v * 60, 82) - 0.5f;
  Col c;
  const float horizon = 0.58f;
  const float hills = horizon - 0.12f * (0.5f + 0.5f * std::sin(u * 7 + 1)) * Smooth(0.0f, 0.4f, std::fabs(u - 0.5f));
  if (v < hills) {
    c = Mix(Hex(0x1a1448), Hex(0x9a4a8a), std::pow(v / horizon, 1.6f));
    const float mx = u - 0.7f, my = v - 0.22f;
    const float moon = std::sqrt(mx * mx + my * my * 1.0f);
    if (moon < 0.075f) c = Mix(Hex(0xfff8d8), Hex(0xf0d890), moon / 0.075f);
    else c = c + Hex(0x604a30) * (0.35f * Smooth(0.2f, 0.075f, moon));
    if (Rand01(static_cast<std::uint32_t>(u * 400), static_cast<std::uint32_t>(v * 300), 83) > 0.996f) c = Grey(0.95f);
  } else if (v < horizon) {
    c = Mix(Hex(0x201838), Hex(0x3a2a50), n);  // hills
  } else {
    // The bay, the moon's path on the water.
    c = Mix(Hex(0x2a2a6a), Hex(0x0c0c28), (v - horizon) / (1 - horizon));
    const float path = Smooth(0.08f, 0.0f, std::fabs(u - 0.7f) - 0.02f * (v - horizon) * 8);
    if (Fract(v * 60 + n * 3) < 0.45f) c = c + Hex(0xe0d0a0) * (0.7f * path);
  }
  return c * (1 + 0.25f * dab);
}

Paint PaintFrame(const Surf& s) {
  if (Is(s, "picture")) {
    Col c = Painting(s.u, s.v);
    // The canvas' edge under the moulding.
    const float e = std::min(std::min(s.u, 1 - s.u), std::min(s.v, 1 - s.v));
    if (e < 0.02f) c = Hex(0x2a1c10);
    return {c, 0, true};
  }
  // Gilded moulding with a worn, ornate relief.
  const Vec3 p = s.p;
  const float orn = 0.5f + 0.5f * std::sin((p.y + p.z) * 2.2f) * std::sin((p.y - p.z) * 2.2f);
  return {Mix(Hex(0x8a5a18), Hex(0xe8c060), orn * 0.6f + 0.4f * Grain(p, 2, 84)), 0.9f};
}

Rig FrameRig() {
  Rig rig;
  // The picture faces -x in this space (into the hall once turned), its back
  // 0.1 units in front of the wall and its face 0.1 behind the frame's origin:
  // the spectrum bars and their pane stand 0.36 and 0.56 in front of the
  // origin, inside the moulding. u runs along +z, v downwards.
  Loft pic;
  pic.tag = "picture";
  pic.bone = kPelvis;
  pic.origin = {0.3f, 0, 0};
  pic.axis = {-1, 0, 0};
  pic.front = {0, -1, 0};
  pic.mirror = true;
  pic.sides = 8;
  pic.square = 40;
  pic.planar = true;
  pic.cap0 = false;
  pic.rings = {{0, 18.0f, 13.0f}, {0.2f, 18.0f, 13.0f}};
  pic.density = 3;
  rig.Add(pic);
  // The moulding: four bars.
  const float w = 18.0f, h = 13.0f, bar = 1.8f;
  auto add = [&](Vec3 from, Vec3 to, Vec3 front) {
    Loft l = Block("moulding", kPelvis, from, Unit(to - from), front, Length(to - from), bar, 1.4f, 3, 8);
    rig.Add(l);
  };
  add({-1.1f, h + bar * 0.8f, -w - bar * 1.6f}, {-1.1f, h + bar * 0.8f, w + bar * 1.6f}, {-1, 0, 0});
  add({-1.1f, -h - bar * 0.8f, -w - bar * 1.6f}, {-1.1f, -h - bar * 0.8f, w + bar * 1.6f}, {-1, 0, 0});
  add({-1.1f, -h - bar * 0.8f, w + bar * 0.8f}, {-1.1f, h + bar * 0.8f, w + bar * 0.8f}, {-1, 0, 0});
  add({-1.1f, -h - bar * 0.8f, -w - bar * 0.8f}, {-1.1f, h + bar * 0.8f, -w - bar * 0.8f}, {-1, 0, 0});
  return rig;
}

}  // namespace

Figure MakeChair() {
  return Assemble("Chair", "Chair/tris.md2", "chair0.tga", ChairRig(), Still("chair", true, 0),
                  {{"Chair/chair0.tga", PaintChair, Grey(0.6f)}}, {{"chair", 0, 0, 1}});
}

Figure MakeFrame() {
  // The frame's camera shows the painting over about 40 % of the picture's
  // rows: its skin is large enough for a 1080-row picture.
  constexpr int kSkinWidth = 1024, kSkinHeight = 512;
  const Rig rig = FrameRig();
  const RigMesh mesh = BuildMesh(rig, kSkinWidth, kSkinHeight);
  Figure f;
  f.label = "Frame";
  f.model_path = "Frame/tris.md2";
  f.model = BuildModel(rig, mesh, Sample(Still("frame")), "frame0.tga");
  f.skin_paths = {"Frame/frame0.tga"};
  f.skins = {PaintSkin(rig, mesh, PaintFrame, Hex(0x8a5a18))};
  f.ranges = {{"frame", 0, 0, 1}};
  f.view_yaw = -90;  // its picture faces the side its spawner turns to the hall
  return f;
}

}  // namespace gfx
