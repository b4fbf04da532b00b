// World setup: empties the tables, seeds the generator, sets the toggles,
// samples the world time and spawns the cast in its fixed order.
#include "frame/world.h"

#include "assets/kvx.h"
#include "assets/md2.h"
#include "assets/skin.h"
#include "dancers/bobafett.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "frame/beat.h"
#include "frame/compose.h"
#include "hall/room.h"
#include "overlays/font.h"
#include "platform/platform.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/display.h"

static void ResetWorldTables() {
  ResetSkinLibrary();
  ResetCMD2Library();
  ResetModelLibraries();
  ResetEdictLists();
  ResetTextureNameCounter();  // and with it every kind's texture cache
  for (float& v : g_view_origin) v = 0.0f;
  for (float& v : g_view_angles) v = 0.0f;
  for (float& c : g_disco_colour) c = 0.0f;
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
  LoadFont("c:/Glimmerax/gfx/conchars.tga");  // first: the font gets texture name 0
  g_world_time = plat::Platform().millis();

  // The hall.
  LoadRoomTextures();

  // The dancers of the stage. A spawner that got no edict leaves its kept
  // reference and its placement empty, and setup goes on.
  g_kept.bobafett = SpawnBobaFett();

  ApplyDefaultGLState();
}
