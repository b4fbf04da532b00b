// The presses of the key table.
#include "overlays/keys.h"

#include "entities/edict.h"
#include "shell/level.h"

// The flag presses work on the bits of the row they are handed, so keys share a function and
// differ in data; FindKey supplies the row for a key code.
void PostQuit(const KeyRow&) { plat::Platform().post_quit(); }

void FlipDisplayFlags(const KeyRow& row) { g_level.display_flags ^= row.bits; }

void FlipOverlayFlags(const KeyRow& row) { g_level.overlay_flags ^= row.bits; }

void SwitchDisplayFlags(const KeyRow& row) {
  // One bit of bits is enough to count as set; for F4 the console and the clear colour change
  // places.
  if (g_level.display_flags & row.bits) {
    g_level.display_flags &= ~row.bits;
    g_level.display_flags |= row.other_bits;
  } else {
    g_level.display_flags &= ~row.other_bits;
    g_level.display_flags |= row.bits;
  }
}

void FlipArticulatedDancer(const KeyRow&) {
  if (g_level.kept.ginny) g_level.kept.ginny->flags ^= kEdictVisible;
}

const KeyRow* FindKey(unsigned virtual_key) {
  for (const KeyRow& row : kKeys)
    if (row.virtual_key == virtual_key) return &row;
  return nullptr;
}
