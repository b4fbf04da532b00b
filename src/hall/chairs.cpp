// The chairs: key frame 0 of their model for ever.
#include "hall/chairs.h"

#include <cstdint>

#include "entities/edict.h"

ChairKind g_chair = kChairAtLoad;

static constexpr std::uint32_t kChairFlags = kEdictSpawned | kEdictVisible;
static constexpr float kChairScale = 0.25f;

Edict* SpawnChair() {
  Edict* e = SpawnMD2Figure(g_chair.md2);
  if (!e) return nullptr;
  for (float& c : e->color) c = 1.0f;
  e->flags = kChairFlags;
  e->scale = kChairScale;
  e->on_draw = DrawMD2Edict;
  return e;
}
