// World setup: empties the tables, seeds the generator, sets the toggles,
// samples the world time and spawns the cast in its fixed order.
#include "frame/world.h"

#include "assets/kvx.h"
#include "assets/md2.h"
#include "assets/skin.h"
#include "dancers/bobafett.h"
#include "dancers/ginny.h"
#include "dancers/jupiter.h"
#include "dancers/martian.h"
#include "dancers/ninja.h"
#include "dancers/slingshot.h"
#include "dancers/snork.h"
#include "dancers/zumlin.h"
#include "entities/direction.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "frame/beat.h"
#include "frame/compose.h"
#include "hall/chairs.h"
#include "hall/lift.h"
#include "hall/room.h"
#include "hall/speakers.h"
#include "hall/stage.h"
#include "overlays/font.h"
#include "platform/platform.h"
#include "shell/camera.h"
#include "shell/clock.h"
#include "shell/display.h"

// The troupe of five Snorks: costume, place and facing of each.
struct TroupePlace {
  int costume;
  float origin[3];
  float yaw;
};
static constexpr TroupePlace kTroupe[] = {
    {.costume = 3, .origin = {-133.2f, 7.0f, 10.0f}, .yaw = -90.0f},
    {.costume = 2, .origin = {-133.2f, 7.0f, -10.0f}, .yaw = -90.0f},
    {.costume = 1, .origin = {133.2f, 7.0f, 10.0f}, .yaw = 90.0f},
    {.costume = 3, .origin = {133.2f, 7.0f, -10.0f}, .yaw = 90.0f},
    {.costume = 4, .origin = {10.0f, 7.0f, -130.0f}, .yaw = 180.0f},
};
static constexpr int kTroupeSize = sizeof kTroupe / sizeof kTroupe[0];
static constexpr int kLoneSnorkCostume = 0;
// The four speakers in the corners, facing the middle. Only the first keeps
// its on_frame, which sets the woofer scale all four share.
struct SpeakerPlacement {
  float origin[3];
  float yaw;
  bool keeps_on_frame;
};
static constexpr SpeakerPlacement kSpeakerPlacements[] = {
    {{-141.987f, 0.0f, -138.787f}, 45.0f, true},
    {{-141.987f, 0.0f, 138.787f}, 135.0f, false},
    {{141.987f, 0.0f, -138.787f}, 315.0f, false},
    {{141.987f, 0.0f, 138.787f}, 225.0f, false},
};
static constexpr float kStagePieceOrigins[][3] = {
    {-133.2f, 0.0f, 0.0f},
    {133.2f, 0.0f, 0.0f},
    {0.0f, 0.0f, -130.0f},
    {-17.0f, 0.0f, -58.0f},
};
// Round the small stage piece that serves as their table.
static constexpr float kChairOrigins[][3] = {
    {-30.0f, 0.0f, -55.0f},
    {-10.0f, 0.0f, -55.0f},
    {-20.0f, 0.0f, -65.0f},
};

static void PlaceAt(Edict* e, const float origin[3]) {
  for (int a = 0; a < 3; ++a) e->origin[a] = origin[a];
}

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
  g_camera_edict = nullptr;
  g_next_stanza_time = 0;
  g_stanza_counter = 0;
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

  // The hall. A spawner that got no edict leaves its kept reference and its
  // placement empty, and setup goes on.
  g_kept.jupiter = SpawnJupiter();
  LoadRoomTextures();
  for (const SpeakerPlacement& p : kSpeakerPlacements) {
    Edict* speaker = SpawnSpeaker();
    if (!speaker) continue;
    PlaceAt(speaker, p.origin);
    speaker->angles[1] = p.yaw;
    if (!p.keeps_on_frame) speaker->on_frame = nullptr;
  }

  // The dancers of the stage.
  g_kept.bobafett = SpawnBobaFett();
  g_kept.lone_snork = SpawnSnork();
  if (g_kept.lone_snork) g_kept.lone_snork->skin = kLoneSnorkCostume;
  g_kept.slingshot = SpawnSlingShot();
  Edict* troupe[kTroupeSize];
  for (Edict*& snork : troupe) snork = SpawnSnork();
  for (int i = 0; i < kTroupeSize; ++i) {
    if (!troupe[i]) continue;
    troupe[i]->skin = kTroupe[i].costume;
    PlaceAt(troupe[i], kTroupe[i].origin);
    troupe[i]->angles[1] = kTroupe[i].yaw;
  }
  for (const auto& origin : kStagePieceOrigins)
    if (Edict* piece = SpawnStagePiece()) PlaceAt(piece, origin);

  // The rest of the cast; the Ninja takes the view until the first stanza,
  // which starts on the first tick after it.
  g_kept.martian = SpawnMartian();
  g_kept.ninja = SpawnNinja();
  g_kept.zumlin = SpawnZumlin();  // the lift, spawned after it, is read when its act runs
  g_kept.ginny = SpawnGinny();
  g_kept.picture_frame = SpawnFrame();
  g_kept.lift = SpawnLift();
  for (const auto& origin : kChairOrigins)
    if (Edict* chair = SpawnChair()) PlaceAt(chair, origin);
  // The first stanza starts on the first tick. A time of 0 would stop the
  // director, so a clock read as 0 starts it a millisecond later.
  g_next_stanza_time = WorldTimeIn(0);

  ApplyDefaultGLState();
}
