// The cast in spawn order, with the places world setup gives its edicts.
#include "frame/cast.h"

#include <type_traits>

#include "dancers/bobafett.h"
#include "dancers/ginny.h"
#include "dancers/jupiter.h"
#include "dancers/martian.h"
#include "dancers/ninja.h"
#include "dancers/slingshot.h"
#include "dancers/snork.h"
#include "dancers/zumlin.h"
#include "entities/edict.h"
#include "entities/smoke.h"
#include "entities/vecmath.h"
#include "hall/chairs.h"
#include "hall/lift.h"
#include "hall/picture_frame.h"
#include "hall/room.h"
#include "hall/speakers.h"
#include "hall/stage.h"

namespace {

// Describes the whole cast as one constant table, handed out by Cast(). A row names the function
// that spawns a member, how many to spawn, an optional function that places each one by its index,
// and the kind's record with the function that resets it. The placement functions look the index
// up in the small arrays here, so a row's count and its array must agree. Rows without a spawn
// function have a count of 0 and contribute only loading, releasing or statics.
template <typename Kind>
constexpr KindStatics StaticsOf(Kind& record) {
  // The record is passed on as a bare address and size, which describes its state fully only if
  // its bytes can be copied as they are.
  static_assert(std::is_trivially_copyable_v<Kind>);
  return {&record, sizeof record};
}

// The record and its initial value are template arguments, so each pair yields a plain function
// without parameters that a row can store as a pointer. The assignment replaces the whole record;
// for smoke that also empties its texture cache.
template <auto& kind, const auto& at_load>
void AtLoad() {
  kind = at_load;
}

// The four speakers in the corners, facing the middle. Only the first keeps
// its on_frame, which sets the woofer scale all four share.
struct SpeakerPlacement {
  float origin[3];
  float yaw;
  bool keeps_on_frame;
};
// The yaw turns +z towards the middle: 45 degrees gives about (0.71, 0, 0.71), which leads inwards
// from the corner where x and z are both negative.
constexpr SpeakerPlacement kSpeakerPlacements[] = {
    {{-141.987f, 0.0f, -138.787f}, 45.0f, true},
    {{-141.987f, 0.0f, 138.787f}, 135.0f, false},
    {{141.987f, 0.0f, -138.787f}, 315.0f, false},
    {{141.987f, 0.0f, 138.787f}, 225.0f, false},
};
void PlaceSpeaker(Edict* e, int i) {
  const SpeakerPlacement& p = kSpeakerPlacements[i];
  VectorCopy(p.origin, e->origin);
  e->angles[1] = p.yaw;
  // Cleared after the spawn function has run. The think dispatch skips an edict without on_frame,
  // so the shared woofer scale is set by one speaker per update rather than four.
  if (!p.keeps_on_frame) e->on_frame = nullptr;
}

constexpr int kLoneSnorkCostume = 0;
// The index is unused; it is there so that the function fits the same place pointer as the others.
// Position and facing stay as SpawnSnork left them.
void DressLoneSnork(Edict* e, int) { e->skin = kLoneSnorkCostume; }

// The troupe of five Snorks: costume, place and facing of each.
struct TroupePlace {
  int costume;
  float origin[3];
  float yaw;
};
// The yaw turns the forward direction (0, 0, -1) towards the middle, the opposite axis to the
// speakers: -90 at x = -133.2 gives (1, 0, 0). The places lie 7 above the origins of the first
// three stage pieces and 10 to the side, so moving one of those pieces means moving its Snorks
// too.
constexpr TroupePlace kTroupe[] = {
    {.costume = 3, .origin = {-133.2f, 7.0f, 10.0f}, .yaw = -90.0f},
    {.costume = 2, .origin = {-133.2f, 7.0f, -10.0f}, .yaw = -90.0f},
    {.costume = 1, .origin = {133.2f, 7.0f, 10.0f}, .yaw = 90.0f},
    {.costume = 3, .origin = {133.2f, 7.0f, -10.0f}, .yaw = 90.0f},
    {.costume = 4, .origin = {10.0f, 7.0f, -130.0f}, .yaw = 180.0f},
};
// Overrides what SpawnSnork set for the lone Snork and the troupe alike. The index must stay below
// 5, the number of places above, as there is no range check.
void PlaceTroupe(Edict* e, int i) {
  e->skin = kTroupe[i].costume;
  VectorCopy(kTroupe[i].origin, e->origin);
  e->angles[1] = kTroupe[i].yaw;
}

// The first three carry the troupe; the fourth is the table among the chairs. Adding a piece takes
// a new origin here and a higher count in its row.
constexpr float kStagePieceOrigins[][3] = {
    {-133.2f, 0.0f, 0.0f},
    {133.2f, 0.0f, 0.0f},
    {0.0f, 0.0f, -130.0f},
    {-17.0f, 0.0f, -58.0f},
};
// Sets the origin only, so a piece keeps the angles it was spawned with.
void PlaceStagePiece(Edict* e, int i) { VectorCopy(kStagePieceOrigins[i], e->origin); }

// Round the small stage piece that serves as their table.
constexpr float kChairOrigins[][3] = {
    {-30.0f, 0.0f, -55.0f},
    {-10.0f, 0.0f, -55.0f},
    {-20.0f, 0.0f, -65.0f},
};
// As with the stage pieces, the angles are left alone. The chairs' row has a count of 3 to match
// the origins.
void PlaceChair(Edict* e, int i) { VectorCopy(kChairOrigins[i], e->origin); }

// Takes the paths from the constant initial value, not from the live record, so the table does not
// depend on what a run has changed. It suits kinds with a single skin; the Snork row lists its
// five costumes by hand.
template <typename Kind>
constexpr CastArt FigureArt(const Kind& at_load) {
  return {at_load.md2.model_path, {at_load.md2.skin_path}};
}

// Zumlin comes before the lift: the lift, spawned after it, is read only when
// its act runs. The Ninja takes the view until the first stanza.
const CastMember kCast[] = {
    {.name = "Jupiter", .spawn = SpawnJupiter, .load = nullptr, .count = 1, .place = nullptr,
     .kept = &KeptEdicts::jupiter, .statics = StaticsOf(g_jupiter),
     .at_load = AtLoad<g_jupiter, kJupiterAtLoad>, .release = nullptr, .art = FigureArt(kJupiterAtLoad)},
    {.name = "room", .spawn = nullptr, .load = LoadRoomTextures, .count = 0, .place = nullptr, .kept = nullptr,
     .statics = {}, .at_load = nullptr, .release = ReleaseRoomTextures,
     .art = {}},
    {.name = "speakers", .spawn = SpawnSpeaker, .load = nullptr, .count = 4, .place = PlaceSpeaker,
     .kept = nullptr, .statics = StaticsOf(g_speaker),
     .at_load = AtLoad<g_speaker, kSpeakerAtLoad>, .release = ReleaseSpeakerImages, .art = {}},
    {.name = "BobaFett", .spawn = SpawnBobaFett, .load = nullptr, .count = 1, .place = nullptr,
     .kept = &KeptEdicts::bobafett, .statics = StaticsOf(g_bobafett),
     .at_load = AtLoad<g_bobafett, kBobaFettAtLoad>, .release = nullptr, .art = FigureArt(kBobaFettAtLoad)},
    {.name = "the lone Snork", .spawn = SpawnSnork, .load = nullptr, .count = 1, .place = DressLoneSnork,
     .kept = &KeptEdicts::lone_snork, .statics = StaticsOf(g_snork),
     .at_load = AtLoad<g_snork, kSnorkAtLoad>, .release = nullptr,
     .art = {kSnorkAtLoad.md2.model_path,
             {kSnorkCostumePaths[0], kSnorkCostumePaths[1], kSnorkCostumePaths[2], kSnorkCostumePaths[3],
              kSnorkCostumePaths[4]}}},
    {.name = "SlingShot", .spawn = SpawnSlingShot, .load = nullptr, .count = 1, .place = nullptr,
     .kept = &KeptEdicts::slingshot, .statics = StaticsOf(g_slingshot),
     .at_load = AtLoad<g_slingshot, kSlingShotAtLoad>, .release = nullptr, .art = FigureArt(kSlingShotAtLoad)},
    {.name = "the Snork troupe", .spawn = SpawnSnork, .load = nullptr, .count = 5, .place = PlaceTroupe,
     .kept = nullptr, .statics = {}, .at_load = nullptr, .release = nullptr,
     .art = {}},
    {.name = "stage pieces", .spawn = SpawnStagePiece, .load = nullptr, .count = 4, .place = PlaceStagePiece,
     .kept = nullptr, .statics = StaticsOf(g_stage_piece),
     .at_load = AtLoad<g_stage_piece, kStagePieceAtLoad>, .release = nullptr, .art = {}},
    {.name = "Martian", .spawn = SpawnMartian, .load = nullptr, .count = 1, .place = nullptr,
     .kept = &KeptEdicts::martian, .statics = StaticsOf(g_martian),
     .at_load = AtLoad<g_martian, kMartianAtLoad>, .release = nullptr, .art = FigureArt(kMartianAtLoad)},
    {.name = "Ninja", .spawn = SpawnNinja, .load = nullptr, .count = 1, .place = nullptr,
     .kept = &KeptEdicts::ninja, .statics = StaticsOf(g_ninja),
     .at_load = AtLoad<g_ninja, kNinjaAtLoad>, .release = nullptr, .art = FigureArt(kNinjaAtLoad)},
    {.name = "Zumlin", .spawn = SpawnZumlin, .load = nullptr, .count = 1, .place = nullptr,
     .kept = &KeptEdicts::zumlin, .statics = StaticsOf(g_zumlin),
     .at_load = AtLoad<g_zumlin, kZumlinAtLoad>, .release = nullptr, .art = FigureArt(kZumlinAtLoad)},
    {.name = "Ginny", .spawn = SpawnGinny, .load = nullptr, .count = 1, .place = nullptr,
     .kept = &KeptEdicts::ginny, .statics = {}, .at_load = nullptr, .release = nullptr,
     .art = {}},
    {.name = "picture frame", .spawn = SpawnFrame, .load = nullptr, .count = 1, .place = nullptr,
     .kept = &KeptEdicts::picture_frame, .statics = StaticsOf(g_picture_frame),
     .at_load = AtLoad<g_picture_frame, kPictureFrameAtLoad>, .release = nullptr,
     .art = FigureArt(kPictureFrameAtLoad)},
    {.name = "centre lift", .spawn = SpawnLift, .load = nullptr, .count = 1, .place = nullptr,
     .kept = &KeptEdicts::lift, .statics = StaticsOf(g_lift),
     .at_load = AtLoad<g_lift, kLiftAtLoad>, .release = nullptr, .art = {}},
    {.name = "chairs", .spawn = SpawnChair, .load = nullptr, .count = 3, .place = PlaceChair, .kept = nullptr,
     .statics = StaticsOf(g_chair),
     .at_load = AtLoad<g_chair, kChairAtLoad>, .release = nullptr, .art = FigureArt(kChairAtLoad)},
    // Spawned by the dancers while the show runs, not by world setup.
    {.name = "smoke puffs", .spawn = nullptr, .load = nullptr, .count = 0, .place = nullptr, .kept = nullptr,
     .statics = StaticsOf(g_smoke), .at_load = AtLoad<g_smoke, kSmokeAtLoad>, .release = nullptr, .art = {}},
};

}  // namespace

// The span refers to the static table and copies nothing, so it stays valid for the whole run. Its
// order is the spawn order, which makes moving a row a change in behaviour.
std::span<const CastMember> Cast() { return kCast; }
