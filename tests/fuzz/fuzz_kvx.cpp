// Fuzz target: the articulated-model reader, then a drawing from every Part,
// which must end whatever links the file made.
#include <cstddef>
#include <cstdint>

#include "assets/kvx.h"
#include "entities/kvx_draw.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "fuzz_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Install(data, size);
  ResetModelLibraries();
  SeedRandom(static_cast<std::uint32_t>(size));
  Edict edict{};
  LoadKVX("c:/Glimmerax/gfx/fuzz.kvx", &edict);
  DrawPart(&edict, edict.root_part);
  for (int i = 0; i < g_part_library.count; ++i)
    if (g_part_library[i].inuse) DrawPart(&edict, &g_part_library[i]);
  ResetModelLibraries();
  return 0;
}
