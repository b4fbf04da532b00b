// World setup: empties the tables, seeds the generator, sets the toggles,
// samples the world time and spawns the cast row by row (frame/cast.h).
#include "frame/world.h"

#include "assets/kvx.h"
#include "assets/md2.h"
#include "assets/skin.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "frame/beat.h"
#include "frame/cast.h"
#include "frame/compose.h"
#include "overlays/font.h"
#include "platform/platform.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/display.h"
#include "shell/level.h"
#include "shell/persistent.h"

void ReleaseWorld() {
  ResetSkinLibrary();
  ResetCMD2Library();
  ResetModelLibraries();
  ResetEdictLists();
  ResetTextureNameCounter();  // and with it every kind's texture cache
  ReleaseFont();
  for (const CastMember& row : Cast())
    if (row.release) row.release();
  g_level = Level{};  // with the toggle words as world setup sets them
}

void ReturnToLoad() {
  ReleaseWorld();
  for (const CastMember& row : Cast())
    if (row.at_load) row.at_load();
  g_persistent = Persistent{};
}

void SetupWorld() {
  SeedRandom(plat::Platform().millis());
  ReleaseWorld();
  LoadFont("c:/Glimmerax/gfx/conchars.tga");  // first: the font gets texture name 0
  g_level.world_time = plat::Platform().millis();

  // The cast, row by row. A spawner that got no edict leaves its kept
  // reference and its place empty, and setup goes on.
  for (const CastMember& row : Cast()) {
    if (row.load) row.load();
    for (int i = 0; i < row.count; ++i) {
      Edict* e = row.spawn();
      if (row.kept && i == 0) g_level.kept.*row.kept = e;
      if (e && row.place) row.place(e, i);
    }
  }
  // The first stanza starts on the first tick. A time of 0 would stop the
  // director, so a clock read as 0 starts it a millisecond later.
  g_level.next_stanza_time = WorldTimeIn(0);

  ApplyDefaultGLState();
}
