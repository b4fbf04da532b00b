// The gfx pack: every file the plug-in opens, made from code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "kvx_encode.h"
#include "md2_encode.h"
#include "motion.h"

namespace gfx {

struct PackFile {
  std::string path;  // under gfx/, in the letter case the plug-in's code writes
  std::vector<std::uint8_t> bytes;
};

// An MD2 figure or prop with its skins, as the preview shows it.
struct Figure {
  std::string label;
  std::string model_path;
  Md2Model model;
  std::vector<std::string> skin_paths;
  std::vector<Image> skins;
  std::vector<Range> ranges;  // the named ranges to show
  float view_yaw = 0;         // the preview looks from this much further round
};

struct Pack {
  std::vector<PackFile> files;
  std::vector<Figure> figures;
  std::vector<KvxPart> ginny;
};

Pack MakePack();

// The figures and props, one function each.
Figure MakeBobaFett();
Figure MakeSnork();
Figure MakeJupiter();
Figure MakeMartian();
Figure MakeNinja();
Figure MakeSlingShot();
Figure MakeZumlin();
Figure MakeChair();
Figure MakeFrame();
std::vector<KvxPart> MakeGinny();

// The pictures of the hall.
Image MakeFloor();
Image MakeWall();
Image MakeDiscoLight();
Image MakeSmoke();
Image MakeWood();
Image MakeLiftPlate();
Image MakeSpeakerBox();
Image MakeSpeakerFront();
Image MakeWoofer();
Image MakeConsole();
Image MakeFlower();
Image MakeFont(const std::string& font_path);

// The font the pack is rasterised from (DejaVu, installed with fonts-dejavu-core).
std::string FontPath(bool bold);

}  // namespace gfx
