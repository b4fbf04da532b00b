// World setup: empties the tables, seeds the generator, sets the toggles,
// samples the world time and spawns the cast in its fixed order.
#include "frame/world.h"

#include "entities/edict.h"
#include "entities/random.h"
#include "frame/beat.h"
#include "frame/compose.h"
#include "platform/platform.h"
#include "shell/display.h"
#include "shell/plugin.h"

KeptEdicts g_kept;

static void ResetWorldTables() {
  ResetEdictLists();
  for (float& v : g_view_origin) v = 0.0f;
  for (float& v : g_view_angles) v = 0.0f;
  g_kept = KeptEdicts{};
  g_world_time = 0;
  g_animation_phase = 0.0f;
  g_beat_level = 0.0f;
}

void SetupWorld() {
  SeedRandom(plat::Platform().millis());
  ResetWorldTables();
  g_display_flags = kInitialDisplayFlags;
  g_overlay_flags = kInitialOverlayFlags;
  g_world_time = plat::Platform().millis();
  ApplyDefaultGLState();
}
