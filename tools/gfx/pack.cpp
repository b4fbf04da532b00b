// The gfx pack: every file the plug-in opens, in the letter case its code writes.
#include "pack.h"

#include "tga_encode.h"

namespace gfx {

std::string FontPath(bool bold) {
  return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
              : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

namespace {

void AddTga(Pack& p, const std::string& path, const Image& img, TgaType type, int bits) {
  p.files.push_back({path, EncodeTGA(img, type, bits)});
}

}  // namespace

Pack MakePack() {
  Pack p;
  constexpr TgaType kRaw = TgaType::kUncompressed, kRle = TgaType::kRle;

  // The room, the overlays and the hall's pieces.
  AddTga(p, "floor7.tga", MakeFloor(), kRle, 24);
  AddTga(p, "wall.tga", MakeWall(), kRaw, 24);
  AddTga(p, "discolight.tga", MakeDiscoLight(), kRle, 24);
  AddTga(p, "smoke0.tga", MakeSmoke(), kRaw, 32);
  AddTga(p, "wood.tga", MakeWood(), kRaw, 24);
  AddTga(p, "floor2.tga", MakeLiftPlate(), kRle, 24);
  AddTga(p, "Speaker/box.tga", MakeSpeakerBox(), kRle, 24);
  AddTga(p, "Speaker/boxfront.tga", MakeSpeakerFront(), kRaw, 24);
  AddTga(p, "Speaker/sub.tga", MakeWoofer(), kRle, 32);
  AddTga(p, "conchars.tga", MakeFont(FontPath(true)), kRle, 24);
  AddTga(p, "console.tga", MakeConsole(), kRle, 24);  // its sky runs in rows of one colour
  AddTga(p, "flower.tga", MakeFlower(), kRle, 32);

  // The figures and props with their skins.
  p.figures.push_back(MakeBobaFett());
  p.figures.push_back(MakeSnork());
  p.figures.push_back(MakeJupiter());
  p.figures.push_back(MakeMartian());
  p.figures.push_back(MakeNinja());
  p.figures.push_back(MakeSlingShot());
  p.figures.push_back(MakeZumlin());
  p.figures.push_back(MakeChair());
  p.figures.push_back(MakeFrame());
  int n = 0;
  for (const Figure& f : p.figures) {
    p.files.push_back({f.model_path, EncodeMD2(f.model)});
    for (std::size_t s = 0; s < f.skins.size(); ++s) {
      // Skins alternate between the two types and depths, so the pack holds all four.
      const TgaType type = (n % 2) ? kRle : kRaw;
      const int bits = (n % 4) < 2 ? 24 : 32;
      AddTga(p, f.skin_paths[s], f.skins[s], type, bits);
      ++n;
    }
  }

  p.ginny = MakeGinny();
  p.files.push_back({"ginny.kvx", EncodeKVX(p.ginny)});
  return p;
}

}  // namespace gfx
