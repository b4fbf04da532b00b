// The two edict tables: allocation by first free slot, freeing by slot,
// and the high-water counts the passes walk up to.
#include "entities/edict.h"

#include <cstring>

#include "shell/fatal.h"

EdictList g_edicts;
EdictList g_effects;

static Edict* AllocFrom(EdictList& list) {
  for (int i = 0; i < kMaxEdicts; ++i) {
    Edict* e = &list.slots[i];
    if (e->inuse) continue;
    std::memset(static_cast<void*>(e), 0, sizeof(Edict));
    e->inuse = 1;
    if (i >= list.count) list.count = i + 1;
    return e;
  }
  ReportFatalError("Edict Allocation Failure: Edict List is full, please free more edicts.\n");
  return nullptr;
}

// Only a slot of the list is given back; any other pointer changes nothing.
static void FreeFrom(EdictList& list, Edict* edict) {
  for (int i = 0; i < kMaxEdicts; ++i) {
    if (&list.slots[i] == edict) {
      list.slots[i].inuse = 0;
      return;
    }
  }
}

Edict* AllocEdict() { return AllocFrom(g_edicts); }
void FreeEdict(Edict* edict) { FreeFrom(g_edicts, edict); }
Edict* AllocEffect() { return AllocFrom(g_effects); }
void FreeEffect(Edict* edict) { FreeFrom(g_effects, edict); }

void ResetEdictLists() {
  std::memset(static_cast<void*>(&g_edicts), 0, sizeof(g_edicts));
  std::memset(static_cast<void*>(&g_effects), 0, sizeof(g_effects));
}
