// The Snork: a small round-headed swimmer with a tube on its head and
// flippers, in five costumes on one texture layout.
#include "figure.h"

namespace gfx {

namespace {

// Builds the Snork figure from one set of body measurements that drives both mesh and paint.
// MakeSnork makes the rig from kBody and hands it on with painters made by Wear. Given a surface
// point, such a painter first asks PaintCreature for the bare parts and, when that declines, the
// costume function. Painters choose by the part's tag, then by position relative to kBody, with
// the front at negative z.
const Col kSkin = Hex(0xf2b23c);

// Heights fall from the head to the ankles, and the painters measure from them: Disco's belt spans
// waist_y - 1.4 to waist_y - 0.4, here -7.8 to -6.8. Moving a joint therefore moves the clothes
// with it.
Body SnorkBody() {
  Body b;
  b.ankle_y = -21.6f, b.knee_y = -16.2f, b.hip_y = -10.6f;
  b.hip_x = 2.3f;
  b.waist_y = -6.4f, b.chest_y = -2.6f, b.neck_y = 3.6f, b.head_y = 4.4f;
  b.shoulder_x = 4.6f, b.shoulder_y = 2.2f, b.elbow_y = -3.0f, b.wrist_y = -7.6f;
  b.head_r = 6.6f, b.head_b = 6.4f, b.head_h = 13.6f;
  b.neck_r = 1.9f;
  b.hips_a = 3.7f, b.hips_b = 3.0f, b.waist_a = 3.5f, b.waist_b = 2.9f;
  b.chest_a = 4.0f, b.chest_b = 3.2f, b.shoulder_a = 4.6f, b.shoulder_b = 2.7f;
  b.thigh_r = 1.8f, b.knee_r = 1.3f, b.calf_r = 1.45f, b.ankle_r = 1.0f;
  b.upper_r = 1.25f, b.elbow_r = 1.05f, b.forearm_r = 1.1f, b.wrist_r = 0.85f;
  b.hand_len = 2.6f, b.hand_w = 1.15f, b.hand_t = 0.7f;
  b.foot_len = 8.2f, b.foot_w = 2.2f, b.foot_h = 1.3f;  // flippers
  return b;
}

const Body kBody = SnorkBody();
// Must stay below kBody: namespace-scope objects in one file are initialised from top to bottom,
// and this one reads kBody.
const Vec3 kHeadCentre = HeadCentre(kBody);

Rig SnorkRig() {
  Rig rig;
  AddBody(rig, kBody);
  // The tube: up from the crown, bending back, with a flared mouth.
  Loft t;
  // PaintCreature finds the part by this tag; a tag it doesn't know falls through to the costume
  // and gets painted by that.
  t.tag = "tube";
  t.bone = kHead;
  // The root lies 2.6 below the top of the head, at 4.4 + 13.6 - 2.6 = 15.4, so the tube starts
  // inside the skull.
  t.origin = {0, kBody.head_y + kBody.head_h - 2.6f, 1.6f};
  t.sides = 7;
  t.rings = {{0, 1.2f, 1.2f},          {3.2f, 1.0f, 1.0f, 0, -0.2f}, {6.0f, 0.95f, 0.95f, 0, -1.0f},
             {8.0f, 1.0f, 1.0f, 0, -2.4f}, {9.0f, 1.5f, 1.5f, 0, -3.3f},  {9.6f, 1.6f, 1.6f, 0, -3.8f}};
  rig.Add(t);
  rig.Add(Blob("snout", kHead, {0, kBody.head_y + 4.6f, -5.7f}, 2.2f, 1.8f, 1.9f, 8, 5));
  return rig;
}

// The creature itself: head with its face, snout, tube, hands, flippers.
bool PaintCreature(const Surf& s, Paint& out) {
  // True means out has been filled in; false leaves it untouched and passes the point on to the
  // costume.
  const Vec3 p = s.p;
  if (Is(s, "head")) {
    const Vec3 d = Unit(p - kHeadCentre);
    for (float side : {1.0f, -1.0f}) {
      const Vec3 eye = Unit({0.27f * side, 0.28f, -0.92f});
      const float a = Dot(d, eye);
      // Eyes are cones around a direction from the head's centre: a cosine above 0.975 is within
      // about 13 degrees. This test must precede the wider 0.968 one, which would otherwise cover
      // the eye with its dark rim.
      if (a > 0.975f) {
        const Vec3 pupil = Unit({0.245f * side, 0.25f, -0.935f});
        out = {Dot(d, pupil) > 0.994f ? Hex(0x101018) : Grey(0.97f), 0.8f};
        if (Dot(d, pupil) > 0.9985f) out.c = Grey(1);
        return true;
      }
      if (a > 0.968f) {
        out = {Hex(0x302010), 0};
        return true;
      }
    }
    // The smile under the snout.
    const float mouth_y = kBody.head_y + 2.2f;
    // The curve is lowest at y 6.6 in the middle and rises by 0.06 x^2, about 0.4 at the corners.
    // Without the Front test the same x and y would also draw a mouth on the back of the head.
    if (Front(s) > 0.75f && std::fabs(p.y - (mouth_y + 0.06f * p.x * p.x)) < 0.3f && std::fabs(p.x) < 2.6f) {
      out = {Hex(0x702010), 0};
      return true;
    }
    out = {kSkin * (0.96f + 0.08f * Grain(p, 1.2f, 2)), 0.3f};
    // Rosy cheeks.
    for (float side : {1.0f, -1.0f})
      if (Dot(d, Unit({0.62f * side, 0.0f, -0.78f})) > 0.985f) out.c = Mix(out.c, Hex(0xff7050), 0.4f);
    return true;
  }
  if (Is(s, "snout")) {
    out = {kSkin * 1.04f, 0.5f};
    return true;
  }
  if (Is(s, "tube")) {
    const bool band = std::fabs(p.y - (kBody.head_y + kBody.head_h + 1.2f)) < 0.5f;
    out = {band ? Hex(0x2060d0) : kSkin * 0.97f, 0.4f};
    return true;
  }
  if (Is(s, "hand") || Is(s, "neck")) {
    out = {kSkin, 0.3f};
    return true;
  }
  if (Is(s, "foot")) {
    // Flippers: darker webbing lines.
    const bool web = std::fabs(std::sin(p.x * 3.5f)) < 0.12f && p.z < -1.0f;
    out = {web ? Hex(0x1a7a50) : Hex(0x28a868), 0.4f};
    return true;
  }
  return false;
}

// Positive x gives positive angles, pi / 2 at the side, and the value jumps from pi to -pi at the
// back.
float Around(const Vec3& p) { return std::atan2(p.x, -p.z); }  // 0 at the front

// The outfits on the body parts.
using Outfit = Paint (*)(const Surf&);

Paint Disco(const Surf& s) {
  const Vec3 p = s.p;
  const Col white = Fabric(Hex(0xf4efe4), p, 0.04f), black = Hex(0x18141c);
  if (Is(s, "chest") || Is(s, "belly")) {
    // White jacket open over a black shirt, a gold chain.
    const float open = 0.9f + 0.35f * (kBody.neck_y + 1.0f - p.y);
    // The opening's half-width is 0.55 * open and grows downwards, from about 0.7 at the neck to
    // 2.6 at the waist.
    if (Front(s) > 0.3f && std::fabs(p.x) < std::max(0.4f, open * 0.55f) && p.y > kBody.waist_y) {
      // The chain hangs lowest at y 1.4 and climbs by 0.25 x^2. It is tested inside the opening,
      // so the jacket cuts it off at the sides.
      const float chain = std::fabs(p.y - (kBody.neck_y - 2.2f + 0.25f * p.x * p.x));
      if (chain < 0.22f && std::fabs(p.x) < 2.0f) return {Hex(0xf0c040), 0.9f};
      return {Hex(0xe8a070) * 0.9f, 0.2f};  // bare chest in the open collar
    }
    if (Front(s) > 0.2f && std::fabs(std::fabs(p.x) - std::max(0.4f, open * 0.55f)) < 0.5f) return {Grey(0.82f), 0.4f};
    return {white, 0.3f};
  }
  if (Is(s, "hips")) return {p.y > kBody.waist_y - 1.4f && p.y < kBody.waist_y - 0.4f ? black : white, 0.3f};
  if (Is(s, "thigh") || Is(s, "upperarm") || Is(s, "forearm")) return {white, 0.3f};
  // Five light and dark folds go round, with brightness from 0.85 to 1.05.
  if (Is(s, "shin")) return {white * (0.95f + 0.1f * std::sin(Around(p) * 5)), 0.3f};  // flares
  return {white, 0.2f};
}

Paint Tuxedo(const Surf& s) {
  const Vec3 p = s.p;
  const Col black = Fabric(Hex(0x17161d), p, 0.05f), satin = Hex(0x2c2a36);
  if (Is(s, "chest") || Is(s, "belly")) {
    // Depth below the collar, held at zero above it so that the shirt front never gets narrower
    // than 0.5 each side.
    const float v = std::max(0.0f, kBody.neck_y + 1.0f - p.y);
    if (Front(s) > 0.3f && std::fabs(p.x) < 0.5f + 0.32f * v && p.y > kBody.waist_y + 0.5f) {
      if (p.y > kBody.neck_y - 0.9f && std::fabs(p.x) < 1.9f) return {Hex(0xc01020), 0.5f};  // bow tie
      // Studs repeat every 1 / 0.7, about 1.4 units of height, and are 0.2 / 0.7, about 0.3, tall.
      const bool stud = std::fabs(p.x) < 0.25f && Fract(p.y * 0.7f) < 0.2f;
      return {stud ? Grey(0.15f) : Grey(0.95f), 0.3f};
    }
    // The shirt has already returned, so what remains here beside it is a strip 0.9 wide that
    // follows its slanting edge.
    if (Front(s) > 0.2f && std::fabs(p.x) < 1.4f + 0.32f * v) return {satin, 0.9f};  // lapels
    return {black, 0.4f};
  }
  if (Is(s, "thigh") || Is(s, "shin")) {
    const bool stripe = std::fabs(std::fabs(p.x) - (kBody.hip_x + 1.6f)) < 0.35f;  // satin side stripes
    return {stripe ? satin : black, stripe ? 0.9f : 0.3f};
  }
  if (Is(s, "hips")) return {black, 0.3f};
  if (Is(s, "forearm") && p.y < kBody.wrist_y + 1.0f) return {Grey(0.95f), 0.3f};  // cuffs
  return {black, 0.4f};
}

Paint DukeS(const Surf& s) {
  const Vec3 p = s.p;
  const Col denim = Fabric(Hex(0x3a5a98), p, 0.12f, 7);
  if (Is(s, "chest") || Is(s, "belly") || Is(s, "upperarm")) {
    // Red plaid flannel.
    const float gx = Fract((Around(p) * 3.0f + 10) * 1.0f), gy = Fract(p.y * 0.45f);
    // Each band adds half the dark colour, so l is 0 on plain red, 0.5 on a single band and 1
    // where two cross, which makes the plaid.
    const float l = (gx < 0.3f ? 0.5f : 0) + (gy < 0.3f ? 0.5f : 0);
    Col c = Mix(Hex(0xb82420), Hex(0x301010), l);
    if (Front(s) > 0.85f && std::fabs(p.x) < 0.2f) c = Grey(0.9f);  // buttons line
    return {Fabric(c, p, 0.05f), 0.2f};
  }
  if (Is(s, "forearm")) return {p.y > kBody.elbow_y - 1.5f ? Hex(0xb82420) : kSkin, 0.3f};  // rolled sleeves
  if (Is(s, "hips")) {
    if (p.y > kBody.waist_y - 1.6f && p.y < kBody.waist_y - 0.2f) {
      if (Front(s) > 0.85f && std::fabs(p.x) < 1.3f) return {Hex(0xf0c040), 1.0f};  // buckle
      return {Hex(0x6a3e1c), 0.3f};
    }
    return {denim, 0.2f};
  }
  // Around turns about the body's middle and not the leg's, so the seam lies where z is near 0: at
  // x = 4.1 it reaches about 0.33 to either side.
  if (Is(s, "thigh")) return {std::fabs(Around(p) - kPi * 0.5f * (p.x > 0 ? 1 : -1)) < 0.08f ? Hex(0xd0a040) : denim, 0.2f};
  if (Is(s, "shin")) return {p.y < kBody.knee_y - 1.5f ? Hex(0x7a4a22) * (0.95f + 0.1f * Grain(p, 2, 8)) : denim, 0.4f};
  return {denim, 0.2f};
}

Paint Harryit(const Surf& s) {
  const Vec3 p = s.p;
  const Col pink = Fabric(Hex(0xf06aa8), p, 0.04f);
  auto dots = [&](Col c) {
    const float a = Around(p) * 2.6f, y = p.y * 0.55f;
    // Odd rows shift by half a cell to stagger the dots. Below zero the remainder is -1, but a
    // shift of -0.5 gives the same pattern as +0.5 because cells repeat every 1.
    const float dx = Fract(a + (static_cast<int>(std::floor(y)) % 2) * 0.5f) - 0.5f, dy = Fract(y) - 0.5f;
    return dx * dx + dy * dy < 0.05f ? Grey(0.97f) : c;
  };
  if (Is(s, "chest") || Is(s, "belly") || Is(s, "hips")) {
    if (Is(s, "belly") && p.y < kBody.waist_y + 0.8f && p.y > kBody.waist_y - 0.4f) return {Hex(0xffffff), 0.4f};  // sash
    return {dots(pink), 0.3f};
  }
  if (Is(s, "thigh")) return {p.y > kBody.hip_y - 3.5f ? dots(pink) : kSkin, 0.3f};  // the skirt
  if (Is(s, "upperarm")) return {p.y > kBody.shoulder_y - 2.5f ? dots(pink) : kSkin, 0.3f};  // puff sleeves
  if (Is(s, "shin")) return {p.y < kBody.ankle_y + 3.0f ? Grey(0.95f) : kSkin, 0.3f};  // socks
  return {kSkin, 0.3f};
}

Paint MrPants(const Surf& s) {
  const Vec3 p = s.p;
  auto stripes = [&]() {
    // The 0.25 puts angle 0 in the middle of the red half, so a red stripe is centred on the
    // front.
    const bool red = Fract(Around(p) * 2.0f + 0.25f) < 0.5f;
    return Fabric(red ? Hex(0xd83020) : Hex(0xf0d040), p, 0.05f);
  };
  if (Is(s, "chest")) {
    // Bare chest with braces over the shoulders.
    const bool brace = std::fabs(std::fabs(p.x) - 2.0f) < 0.45f;
    // There is no Front test, so the braces at |x| from 1.55 to 2.45 run down the back as well.
    return {brace ? Hex(0x208040) : kSkin * 0.97f, brace ? 0.5f : 0.3f};
  }
  if (Is(s, "belly")) return {p.y > kBody.waist_y + 2.0f ? kSkin : stripes(), 0.3f};  // high waisted
  if (Is(s, "hips") || Is(s, "thigh") || Is(s, "shin")) return {stripes(), 0.3f};
  return {kSkin, 0.3f};
}

// The creature goes first, so a costume needs no case for head, hands or feet, and its final
// return only meets parts PaintCreature declined.
Painter Wear(Outfit outfit) {
  return [outfit](const Surf& s) {
    Paint p;
    if (PaintCreature(s, p)) return p;
    return outfit(s);
  };
}

// The Snorks dance with a springy bounce.
Style SnorkStyle() {
  Style s;
  s.relaxed = Relaxed(25, 10);
  s.bounce = 1.4f;
  s.arms = 1.2f;
  s.sway = 1.1f;
  s.stance = 1.3f;
  return s;
}

}  // namespace

// The costumes share this one rig, so a change of shape shows in all of them.
Figure MakeSnork() {
  const Rig rig = SnorkRig();
  std::vector<Clip> clips = PlayerClips(SnorkStyle());
  const Col bg = Hex(0x303030);
  return Assemble("Snork", "Snork/tris.md2", "Disco.tga", rig, clips,
                  {{"Snork/Disco.tga", Wear(Disco), bg},
                   {"Snork/Tuxedo.tga", Wear(Tuxedo), bg},
                   {"Snork/DukeS.tga", Wear(DukeS), bg},
                   {"Snork/Harryit.tga", Wear(Harryit), bg},
                   {"Snork/MrPants.tga", Wear(MrPants), bg}},
                  TableRanges({"stand", "attack", "jump", "flip", "taunt", "run", "wave", "salute", "point", "pain1",
                               "crstnd", "death1"}));
}

}  // namespace gfx
