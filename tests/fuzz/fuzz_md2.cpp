// Fuzz target: the MD2 reader, then the drawing with frame numbers taken from
// the input, in and out of the model's range.
#include <cstddef>
#include <cstdint>

#include "assets/md2.h"
#include "entities/md2_draw.h"
#include "assets/skin.h"
#include "entities/edict.h"
#include "fuzz_platform.h"
#include "shell/plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Install(data, size);
  CMD2 model;
  if (model.LoadMD2("c:/Glimmerax/gfx/fuzz.md2") != 1) return 0;
  Skin skin{};
  skin.width = 256;
  skin.height = 128;
  AttachSkin(&model, &skin);

  // The last bytes of the input pick the edict's frames.
  auto pick = [&](std::size_t back) { return size > back ? static_cast<std::int8_t>(data[size - 1 - back]) : 0; };
  Edict edict{};
  edict.model = &model;
  edict.frame = pick(0);
  edict.next_frame = pick(1);
  edict.end_frame = pick(2);
  edict.loop_frame = pick(3);
  for (float phase : {0.5f, 1.0f, 1.0f, 0.5f}) {
    g_level.animation_phase = phase;
    DrawCMD2(&edict);
    DrawCMD2Shadow(&edict);
  }
  g_level.animation_phase = 0.0f;
  return 0;
}
