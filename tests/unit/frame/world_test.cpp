// World setup: what it resets and what it keeps, the slot order, places,
// costumes and count of what it spawns, the kept edicts, the one speaker that
// pumps all four woofers, and a second Init of the loaded library drawing the same
// picture as the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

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
#include "entities/draw.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "fake_platform.h"
#include "frame/beat.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "glrec.h"
#include "hall/lift.h"
#include "hall/picture_frame.h"
#include "hall/room.h"
#include "hall/speakers.h"
#include "hall/stage.h"
#include "overlays/font.h"
#include "saved_globals.h"
#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"
#include "world_art.h"

namespace {

// What world setup spawns of the cast so far, and the textures it makes.
constexpr int kCastThatExists = 26;
constexpr int kTexturesOfTheWorld = 25;

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    module_ = GetModule(0);
    ReturnToLoad();
  }
  void TearDown() override { ResetEdictLists(); }

  support::SavedGlobals saved_;
  fake::State* fake_ = nullptr;
  VisModule* module_ = nullptr;
};

TEST_F(WorldTest, ResetsTheRunsTablesAndValues) {
  // Leftovers of an earlier run.
  for (int i = 0; i < 5; ++i) AllocEdict();
  AllocEffect();
  SpawnSkin("c:/old.tga", new Skin());
  SpawnCMD2("c:/old.md2", new CMD2());
  SpawnModel("old", new Model());
  ASSERT_NE(SpawnPart(), nullptr);
  g_level.texture_name_counter = 77;
  for (int a = 0; a < 3; ++a) {
    g_level.view_origin[a] = 5.0f;
    g_level.view_angles[a] = 6.0f;
    g_level.disco_colour[a] = 0.5f;
  }
  g_level.world_time = 123;
  g_level.animation_phase = 0.5f;
  g_level.beat_level = 1.2f;
  g_level.display_flags = 0x1FF;
  g_level.overlay_flags = 0x6;
  Edict stale{};
  g_level.kept.ninja = &stale;
  g_level.camera_edict = &stale;
  g_level.stanza_counter = 6;
  g_level.next_stanza_time = 5;

  fake_->clock = 40000;
  SetupWorld();

  EXPECT_EQ(g_effects.count, 0);
  EXPECT_EQ(FindSkin("c:/old.tga"), -1);
  EXPECT_EQ(FindCMD2("c:/old.md2"), -1);
  EXPECT_EQ(FindModel("old"), -1);
  // Only Ginny's hierarchy is left in the articulated libraries.
  EXPECT_EQ(g_part_library.count, static_cast<int>(world_art::GinnyParts().size()));
  EXPECT_EQ(g_model_library.count, 1);
  EXPECT_EQ(g_part_library[0].name, "Hips");
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(g_level.view_origin[a], 0.0f);
    EXPECT_EQ(g_level.view_angles[a], 0.0f);
    EXPECT_EQ(g_level.disco_colour[a], 0.0f);
  }
  EXPECT_EQ(g_level.world_time, 40000u);
  EXPECT_EQ(g_level.animation_phase, 0.0f);
  EXPECT_EQ(g_level.beat_level, 0.0f);
  EXPECT_EQ(g_level.display_flags, 0x7Eu);
  EXPECT_EQ(g_level.overlay_flags, 0x2u);
  // The Ninja has the view until the first stanza, which starts on the
  // first tick.
  ASSERT_NE(g_level.kept.ninja, nullptr);
  EXPECT_NE(g_level.kept.ninja, &stale);
  EXPECT_EQ(g_level.camera_edict, g_level.kept.ninja);
  EXPECT_EQ(g_level.stanza_counter, 0);
  EXPECT_EQ(g_level.next_stanza_time, 40000u);
  // Texture names from 0: the font's three pictures, Jupiter's skin, the
  // four room textures, the speakers' three, then BobaFett's skin and the
  // rest in the order of the spawns.
  EXPECT_EQ(g_font_texture.gl_name, 0);
  EXPECT_EQ(g_console_texture.gl_name, 1);
  EXPECT_EQ(g_flower_texture.gl_name, 2);
  ASSERT_NE(g_level.kept.jupiter, nullptr);
  EXPECT_EQ(g_level.kept.jupiter->texture, 3u);
  EXPECT_EQ(g_level.chrome_texture, 6);
  EXPECT_EQ(g_level.texture_name_counter, kTexturesOfTheWorld);
  ASSERT_NE(g_level.kept.bobafett, nullptr);
  EXPECT_EQ(g_level.kept.bobafett->texture, 11u);
  // The generator is seeded with the clock, and nothing has drawn from it yet.
  SeedRandom(40000);
  const int expected = Random();
  SetupWorld();
  EXPECT_EQ(Random(), expected);
  EXPECT_TRUE(fake_->boxes.empty());
}

// The world time is sampled once, after the font's three files are read and
// before the cast's: with a clock that gains 100 ms at each file opened it is
// the setup's clock + 300, and BobaFett's first timer, 50 ms on, counts from it.
TEST_F(WorldTest, TheWorldTimeIsSampledAfterTheFontAndBeforeTheCast) {
  fake_->clock = 7000;
  fake_->clock_per_open = 100;
  SetupWorld();
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(g_level.world_time, 7300u);
  EXPECT_EQ(g_level.next_stanza_time, 7300u);
  ASSERT_NE(g_level.kept.bobafett, nullptr);
  EXPECT_EQ(g_level.kept.bobafett->timer_at, 7350u);
  EXPECT_GT(fake_->clock, 7300u + 100u) << "the cast's files are opened after the sample";
}

// What one slot of the edict list holds after world setup.
struct Slot {
  const char* who;
  void (*on_draw)(Edict*);
  std::array<float, 3> origin;
  float yaw;
};

TEST_F(WorldTest, SpawnsTheCastThatExistsInItsSlotOrder) {
  fake_->clock = 7000;
  g_jupiter.follow_yaw = 300.0f;  // turned by an earlier run
  g_martian.orbit_yaw = 400.0f;
  SetupWorld();
  EXPECT_TRUE(fake_->boxes.empty());
  const Slot slots[] = {
      {"Jupiter", DrawMD2EdictWithShadow, {g_edicts.slots[0].origin[0], 7, g_edicts.slots[0].origin[2]},
       g_edicts.slots[0].angles[1]},
      {"speaker 1", DrawSpeaker, {-141.987f, 0, -138.787f}, 45},
      {"speaker 2", DrawSpeaker, {-141.987f, 0, 138.787f}, 135},
      {"speaker 3", DrawSpeaker, {141.987f, 0, -138.787f}, 315},
      {"speaker 4", DrawSpeaker, {141.987f, 0, 138.787f}, 225},
      {"BobaFett", DrawMD2Edict, {-142, 19, 140}, g_edicts.slots[5].angles[1]},
      {"the lone Snork", DrawSnork, {-15, 7, -70}, 180},
      {"SlingShot", DrawMD2Edict, {-142, 19, -140}, g_edicts.slots[7].angles[1]},
      {"troupe 1", DrawSnork, {-133.2f, 7, 10}, -90},
      {"troupe 2", DrawSnork, {-133.2f, 7, -10}, -90},
      {"troupe 3", DrawSnork, {133.2f, 7, 10}, 90},
      {"troupe 4", DrawSnork, {133.2f, 7, -10}, 90},
      {"troupe 5", DrawSnork, {10, 7, -130}, 180},
      {"stage piece 1", DrawStagePiece, {-133.2f, 0, 0}, 0},
      {"stage piece 2", DrawStagePiece, {133.2f, 0, 0}, 0},
      {"stage piece 3", DrawStagePiece, {0, 0, -130}, 0},
      {"stage piece 4", DrawStagePiece, {-17, 0, -58}, 0},
      {"Martian", g_edicts.slots[17].on_draw, {g_edicts.slots[17].origin[0], g_edicts.slots[17].origin[1],
                                               g_edicts.slots[17].origin[2]}, g_edicts.slots[17].angles[1]},
      {"Ninja", DrawMD2Edict, {142, 19, -140}, 90},
      {"Zumlin", nullptr, {0, -17, 0}, 0},
      {"Ginny", DrawGinny, {0, 0, -100}, 0},
      {"picture frame", DrawMD2Edict, {0, 24, -159.6f}, 90},
      {"centre lift", DrawLift, {0, -24, 0}, 0},
      {"chair 1", DrawMD2Edict, {-30, 0, -55}, 0},
      {"chair 2", DrawMD2Edict, {-10, 0, -55}, 0},
      {"chair 3", DrawMD2Edict, {-20, 0, -65}, 0},
  };
  ASSERT_EQ(g_edicts.count, static_cast<int>(std::size(slots)));
  for (int i = 0; i < g_edicts.count; ++i) {
    SCOPED_TRACE(slots[i].who);
    const Edict& e = g_edicts.slots[i];
    EXPECT_EQ(e.inuse, 1);
    EXPECT_EQ(e.on_draw, slots[i].on_draw);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(e.origin[a], slots[i].origin[a]) << a;
    EXPECT_EQ(e.angles[1], slots[i].yaw);
  }
  // Only the first speaker sets the woofer scale.
  EXPECT_EQ(g_edicts.slots[1].on_frame, &UpdateWoofer);
  for (int i : {2, 3, 4}) EXPECT_EQ(g_edicts.slots[i].on_frame, nullptr) << i;
  // The kept edicts that exist.
  EXPECT_EQ(g_level.kept.jupiter, &g_edicts.slots[0]);
  EXPECT_EQ(g_level.kept.jupiter->on_timer, &JupiterSetOff);
  EXPECT_EQ(g_jupiter.follow_yaw, 180.0f);
  EXPECT_EQ(g_level.kept.martian, &g_edicts.slots[17]);
  EXPECT_EQ(g_level.kept.martian->on_frame, &MartianGlow);
  EXPECT_EQ(g_martian.orbit_yaw, 400.0f);  // no world setup turns it back
  const Edict& boba = g_edicts.slots[5];
  EXPECT_EQ(g_level.kept.bobafett, &boba);
  EXPECT_EQ(boba.on_timer, &BobaFettNextSequence);
  EXPECT_EQ(g_level.kept.lone_snork, &g_edicts.slots[6]);
  EXPECT_EQ(g_level.kept.slingshot, &g_edicts.slots[7]);
  EXPECT_EQ(g_level.kept.ninja, &g_edicts.slots[18]);
  EXPECT_EQ(g_level.camera_edict, g_level.kept.ninja);
  EXPECT_EQ(g_level.kept.ninja->timer_at, 12000u);
  // Zumlin stands on the lift, 7 above it, with no timer: the director
  // starts it.
  EXPECT_EQ(g_level.kept.zumlin, &g_edicts.slots[19]);
  EXPECT_EQ(g_level.kept.zumlin->timer_at, 0u);
  EXPECT_EQ(g_level.kept.zumlin->on_timer, &ZumlinRise);
  EXPECT_EQ(g_level.kept.ginny, &g_edicts.slots[20]);
  EXPECT_EQ(g_level.kept.picture_frame, &g_edicts.slots[21]);
  EXPECT_EQ(g_level.kept.picture_frame->on_view, &FrameSweepView);
  EXPECT_EQ(g_level.kept.lift, &g_edicts.slots[22]);
  EXPECT_EQ(g_level.kept.lift->origin[1] + 7.0f, g_level.kept.zumlin->origin[1]);
  // The world time was sampled before the spawns: their first timers count from it.
  EXPECT_EQ(boba.timer_at, 7050u);
  EXPECT_EQ(g_level.kept.lone_snork->timer_at, 12000u);
  EXPECT_EQ(g_level.kept.jupiter->timer_at, 17500u);
  EXPECT_EQ(g_level.kept.martian->timer_at, 12000u);
  // The costumes: the lone Snork wears 0, the troupe 3, 2, 1, 3, 4, all in
  // the lone Snork's texture.
  const int costumes[] = {0, 3, 2, 1, 3, 4};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Edict& e = g_edicts.slots[i == 0 ? 6 : 7 + i];
    EXPECT_EQ(e.skin, costumes[i]);
    EXPECT_EQ(e.texture, g_level.kept.lone_snork->texture);
  }
  // The textures in the order of their spawns, each its own picture.
  const auto images = glrec::CallsNamed("glTexImage2D");
  ASSERT_EQ(images.size(), static_cast<std::size_t>(kTexturesOfTheWorld));
  struct Named {
    int name;
    world_art::Rgba colour;
  };
  const Named named[] = {
      {3, world_art::kJupiterColour},           {8, world_art::kSpeakerFrontColour},
      {10, world_art::kSpeakerBoxColour},       {11, world_art::kBobaFettColour},
      {12, world_art::kSnorkCostumeColours[0]}, {13, world_art::kSnorkCostumeColours[1]},
      {14, world_art::kSnorkCostumeColours[2]}, {15, world_art::kSnorkCostumeColours[3]},
      {16, world_art::kSnorkCostumeColours[4]}, {17, world_art::kSlingShotColour},
      {18, world_art::kWoodColour},             {19, world_art::kMartianColour},
      {20, world_art::kNinjaColour},            {21, world_art::kZumlinColour},
      {22, world_art::kFrameColour},            {23, world_art::kLiftColour},
      {24, world_art::kChairColour},
  };
  for (const Named& n : named) {
    SCOPED_TRACE(n.name);
    const glrec::Texture* t = glrec::TextureImage(n.name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixels[0], n.colour.r);
    EXPECT_EQ(t->pixels[1], n.colour.g);
    EXPECT_EQ(t->pixels[2], n.colour.b);
  }
  EXPECT_EQ(CachedTexture(g_speaker.woofer_texture), 9);
  EXPECT_EQ(g_edicts.slots[1].texture, 10u);
  for (int i = 13; i < 17; ++i) EXPECT_EQ(g_edicts.slots[i].texture, 18u) << i;
  EXPECT_EQ(g_level.kept.ninja->texture, 20u);
  EXPECT_EQ(g_level.kept.zumlin->texture, 21u);
  EXPECT_EQ(g_level.kept.lift->texture, 23u);
  for (int i = 23; i < 26; ++i) EXPECT_EQ(g_edicts.slots[i].texture, 24u) << i;
  // The default state comes last.
  const auto names = glrec::CallNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "glClear");
}

// A timer is none at 0: setting up the world at a clock as far below its
// wrap as a first timer's delay must arm that timer all the same.
TEST_F(WorldTest, AClockJustBelowTheWrapArmsTheFirstTimersAsAnyOther) {
  const auto armed = [] {
    std::vector<int> slots;
    for (int i = 0; i < g_edicts.count; ++i)
      if (g_edicts.slots[i].timer_at != 0) slots.push_back(i);
    return slots;
  };
  fake_->clock = 20000;
  SetupWorld();
  const std::vector<int> usual = armed();
  ASSERT_FALSE(usual.empty());
  // BobaFett's first delay, the Snorks', SlingShot's, the Martian's and the
  // Ninja's, Jupiter's.
  for (std::uint32_t delay : {50u, 5000u, 10500u}) {
    SCOPED_TRACE(delay);
    fake_->clock = 0u - delay;
    SetupWorld();
    EXPECT_EQ(armed(), usual);
    EXPECT_NE(g_level.next_stanza_time, 0u);
  }
}

TEST_F(WorldTest, TheFirstSpeakerPumpsTheWoofersOfAllFour) {
  fake_->clock = 2000;
  ASSERT_EQ(Init(module_), 0);
  EXPECT_EQ(g_speaker.woofer_scale, 0.0f);  // no frame yet
  module_->spectrum_data[0][0] = 255;
  module_->spectrum_data[0][1] = 255;
  g_level.camera_edict = nullptr;  // the free camera, level, so the discs' widths lie in x and z
  glrec::Reset();
  Render(module_);
  // The beat level of the hit, 2 - 0.1, gives the largest woofer.
  EXPECT_FLOAT_EQ(g_level.beat_level, 1.9f);
  EXPECT_FLOAT_EQ(g_speaker.woofer_scale, 0.3f);
  // Each speaker draws its woofer at that scale: 15 local units times 0.3,
  // times the speaker's 0.4, either side of its middle.
  const int woofer = CachedTexture(g_speaker.woofer_texture);
  std::vector<glrec::Vertex> discs;
  for (const glrec::Vertex& v : glrec::Vertices())
    if (v.texture == woofer) discs.push_back(v);
  ASSERT_EQ(discs.size(), 16u);
  for (std::size_t k = 0; k < discs.size(); k += 4) {
    SCOPED_TRACE(k);
    const auto& a = discs[k].eye;
    const auto& d = discs[k + 3].eye;
    const double width = std::sqrt((a[0] - d[0]) * (a[0] - d[0]) + (a[2] - d[2]) * (a[2] - d[2]));
    EXPECT_NEAR(width, 2 * 15 * 0.3 * 0.4, 1e-3);
  }
  Quit(module_);
}

TEST_F(WorldTest, LoadsTheFontFirstAndItsPicturesBeforeTheRoom) {
  SetupWorld();
  EXPECT_TRUE(fake_->boxes.empty());
  const std::vector<std::string> first = {"c:/Glimmerax/gfx/conchars.tga", "c:/Glimmerax/gfx/console.tga",
                                          "c:/Glimmerax/gfx/flower.tga", "c:/Glimmerax/gfx/Jupiter/tris.md2"};
  ASSERT_GE(fake_->opened_paths.size(), first.size());
  EXPECT_EQ(std::vector<std::string>(fake_->opened_paths.begin(), fake_->opened_paths.begin() + 4), first);

  // Each picture under its name, alpha and wrap: the font's alpha is its
  // brightness and it is clamped; the backdrop keeps its alpha and both
  // console pictures repeat.
  struct Upload {
    int name;
    world_art::Rgba colour;  // of the first pixel
    GLint wrap;
  };
  const Upload uploads[] = {{0, {0, 0, 0, 0}, GL_CLAMP},
                            {1, world_art::kConsoleColour, GL_REPEAT},
                            {2, {250, 120, 200, (250 + 120 + 200) / 3}, GL_REPEAT}};
  for (const Upload& u : uploads) {
    SCOPED_TRACE(u.name);
    const glrec::Texture* t = glrec::TextureImage(u.name);
    ASSERT_NE(t, nullptr);
    ASSERT_GE(t->pixels.size(), 4u);
    EXPECT_EQ(t->pixels[0], u.colour.r);
    EXPECT_EQ(t->pixels[1], u.colour.g);
    EXPECT_EQ(t->pixels[2], u.colour.b);
    EXPECT_EQ(t->pixels[3], u.colour.a);
    EXPECT_NE(std::find(t->parameters.begin(), t->parameters.end(), std::pair<GLenum, double>(GL_TEXTURE_WRAP_S, u.wrap)),
              t->parameters.end());
  }
  // The font's cells: its last pixel is code 255, white and opaque.
  const glrec::Texture* font = glrec::TextureImage(0);
  EXPECT_EQ(font->width, 16);
  EXPECT_EQ(font->pixels[font->pixels.size() - 1], 255);

  // Rows are unpacked byte by byte before the first picture is made.
  const auto names = glrec::CallNames();
  const auto store = std::find(names.begin(), names.end(), "glPixelStorei");
  const auto image = std::find(names.begin(), names.end(), "glTexImage2D");
  ASSERT_NE(store, names.end());
  EXPECT_LT(store, image);
  EXPECT_EQ(glrec::CallsNamed("glPixelStorei").at(0).args, (std::vector<double>{GL_UNPACK_ALIGNMENT, 1}));
}

TEST_F(WorldTest, EachMissingPictureOfTheFontIsReportedUnderItsOwnLabel) {
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"conchars.tga", "TGA LOAD: Font 'c:/Glimmerax/gfx/conchars.tga' could not be loaded.\n"},
      {"console.tga", "TGA LOAD: Console 'c:/Glimmerax/gfx/console.tga' could not be loaded.\n"},
      {"flower.tga", "TGA LOAD: Console-2 'c:/Glimmerax/gfx/flower.tga' could not be loaded.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The world's art without this one picture, while the root lives.
    const assetfiles::TempRoot root;
    world_art::WriteWorldArt(root);
    std::filesystem::remove(root.HostPath(c.file));
    g_persistent.report_guard = 0;
    fake_->boxes.clear();
    SetupWorld();
    ASSERT_EQ(fake_->boxes.size(), 1u);
    EXPECT_EQ(fake_->boxes[0].text, c.message);
    // Set-up went on: the names stay in their places.
    EXPECT_EQ(g_level.texture_name_counter, kTexturesOfTheWorld);
    ASSERT_NE(g_level.kept.bobafett, nullptr);
  }
}

TEST_F(WorldTest, ASecondInitKeepsTheKindsAndTheCycleButNotTheirTextureNames) {
  fake_->clock = 1000;
  ASSERT_EQ(Init(module_), 0);
  // The run dances, flies the camera and turns the light.
  g_bobafett.current_sequence = 2;
  g_bobafett.beat_state = -1;
  g_bobafett.rock_direction = -1;
  g_bobafett.camera_distance = 21.5f;
  BobaFettOrbitView(g_level.kept.bobafett);
  const BobaFettKind danced = g_bobafett;
  SnorkOrbitView(g_level.kept.lone_snork);
  g_snork.current_sequence = 4;
  for (int i = 0; i < 7; ++i) NinjaView(g_level.kept.ninja);
  const NinjaKind swung = g_ninja;
  for (int i = 0; i < 5; ++i) ZumlinRiseView(g_level.kept.zumlin);
  for (int i = 0; i < 3; ++i) ZumlinWalkView(g_level.kept.zumlin);
  for (int i = 0; i < 10; ++i) FrameSweepView(g_level.kept.picture_frame);
  const float swept = g_picture_frame.sweep_yaw;
  g_speaker.woofer_scale = 0.27f;
  const int first_lift = static_cast<int>(g_level.kept.lift->texture);
  g_persistent.disco_cycle = {0.3f, 0.4f, 0.5f, -0.07f, 0.03f, -0.04f};
  g_persistent.disco_light_angle = 88.0f;
  g_persistent.working_level = 0.7f;
  g_persistent.fade_value = 0.25f;
  const int first_texture = static_cast<int>(g_level.kept.bobafett->texture);
  // Left as it is, the cache would name the disco light of the next context.
  KeepTexture(g_bobafett.md2.texture_cache, 3);
  Quit(module_);

  glrec::Reset();
  fake_->clock = 90000;
  ASSERT_EQ(Init(module_), 0);
  EXPECT_TRUE(fake_->boxes.empty());
  ASSERT_EQ(g_edicts.count, kCastThatExists);
  Edict* boba = g_level.kept.bobafett;
  ASSERT_NE(boba, nullptr);
  // Uploaded again under the same name of the new context, and attached anew.
  EXPECT_EQ(static_cast<int>(boba->texture), first_texture);
  EXPECT_EQ(CachedTexture(g_bobafett.md2.texture_cache), first_texture);
  EXPECT_EQ(boba->skin, 2);  // after Jupiter's skin and the speaker box
  EXPECT_EQ(boba->skin, FindSkin("c:/Glimmerax/gfx/BobaFett/ESB_Fett.tga"));
  const glrec::Texture* skin = glrec::TextureImage(first_texture);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->pixels[2], world_art::kBobaFettColour.b);
  EXPECT_FLOAT_EQ(boba->model->triangles[0].st[2], 1.0f);
  // What the kinds and the room keep.
  EXPECT_EQ(g_bobafett.current_sequence, 2u);
  EXPECT_EQ(g_bobafett.beat_state, -1);
  EXPECT_EQ(g_bobafett.rock_direction, -1);
  EXPECT_EQ(g_bobafett.camera_distance, danced.camera_distance);
  EXPECT_EQ(g_bobafett.camera_yaw, danced.camera_yaw);
  EXPECT_TRUE(g_bobafett.orbit_started);
  EXPECT_EQ(g_picture_frame.sweep_yaw, swept);
  EXPECT_EQ(g_speaker.woofer_scale, 0.27f);
  EXPECT_FALSE(g_stage_piece.mesh_to_build);
  // The hall's textures are made again in the new context.
  EXPECT_EQ(static_cast<int>(g_level.kept.lift->texture), first_lift);
  EXPECT_EQ(CachedTexture(g_lift.texture_cache), first_lift);
  EXPECT_EQ(CachedTexture(g_speaker.front_texture), 8);
  EXPECT_EQ(glrec::Count("glTexImage2D"), kTexturesOfTheWorld);
  // He spawns on the first frame of the sequence he was in.
  EXPECT_EQ(boba->frame, 71);
  // The Snorks keep their orbit and sequence; the first Snork of the run
  // misses the Disco path in the emptied library and uploads all five
  // costumes into the new context again.
  EXPECT_EQ(g_snork.orbit_angle, 1);
  EXPECT_EQ(g_snork.current_sequence, 4u);
  ASSERT_NE(g_level.kept.lone_snork, nullptr);
  EXPECT_EQ(g_level.kept.lone_snork->frame, 66);
  // The Ninja's swing carries over; his skin is made again, and he has the
  // view of the new run.
  EXPECT_EQ(g_ninja.camera_yaw, swung.camera_yaw);
  EXPECT_EQ(g_ninja.camera_yaw_step, swung.camera_yaw_step);
  ASSERT_NE(g_level.kept.ninja, nullptr);
  EXPECT_EQ(g_level.camera_edict, g_level.kept.ninja);
  // Zumlin's cameras keep their angles; Zumlin waits under the floor again.
  EXPECT_EQ(g_zumlin.rise_view_angle, 5.0f);
  EXPECT_EQ(g_zumlin.walk_view_angle, 3.0f);
  ASSERT_NE(g_level.kept.zumlin, nullptr);
  EXPECT_EQ(g_level.kept.zumlin->on_timer, &ZumlinRise);
  EXPECT_EQ(g_level.kept.zumlin->origin[1], -17.0f);
  const glrec::Texture* ninja_skin = glrec::TextureImage(static_cast<int>(g_level.kept.ninja->texture));
  ASSERT_NE(ninja_skin, nullptr);
  EXPECT_EQ(ninja_skin->pixels[2], world_art::kNinjaColour.b);
  for (int c = 0; c < kSnorkCostumes; ++c) {
    EXPECT_EQ(g_snork.costume_textures[c], first_texture + 1 + c);
    const glrec::Texture* costume = glrec::TextureImage(first_texture + 1 + c);
    ASSERT_NE(costume, nullptr);
    EXPECT_EQ(costume->pixels[0], world_art::kSnorkCostumeColours[c].r);
  }
  EXPECT_EQ(g_persistent.disco_cycle.red, 0.3f);
  EXPECT_EQ(g_persistent.disco_cycle.blue_step, -0.04f);
  EXPECT_EQ(g_persistent.disco_light_angle, 88.0f);
  EXPECT_EQ(g_persistent.working_level, 0.7f);
  EXPECT_EQ(g_persistent.fade_value, 0.25f);
  for (float c : g_level.disco_colour) EXPECT_EQ(c, 0.0f);
  Quit(module_);
}

// What one frame drew: per vertex its place, texture coordinates, colour and
// the picture of the texture it was drawn with; and the room and the world
// pass drawn once more after it, which the frame's first vertices are.
struct Drawn {
  std::vector<glrec::Vertex> vertices;
  std::vector<std::vector<std::uint8_t>> images;
  std::vector<glrec::Vertex> hall;
  int bobafett_texture = -1;
};

Drawn FirstFrame(VisModule* module, std::uint32_t clock) {
  Drawn drawn;
  glrec::Reset();
  fake::Get().clock = clock;
  g_ninja = kNinjaAtLoad;  // his view of the first frame from the same swing
  if (Init(module) != 0) return drawn;
  g_persistent.fade_value = 0.0f;
  g_persistent.disco_light_angle = 10.0f;
  g_persistent.disco_cycle = {0.2f, 0.6f, 1.0f, 0.07f, 0.03f, -0.04f};
  g_persistent.working_level = 0.45f;
  Render(module);
  for (const glrec::Vertex& v : glrec::Vertices()) {
    drawn.vertices.push_back(v);
    const glrec::Texture* t = glrec::TextureImage(v.texture);
    drawn.images.push_back(t ? t->pixels : std::vector<std::uint8_t>{});
  }
  glrec::Reset();
  DrawRoom();
  DrawWorldEdicts();
  drawn.hall = glrec::Vertices();
  if (g_level.kept.bobafett) drawn.bobafett_texture = static_cast<int>(g_level.kept.bobafett->texture);
  Quit(module);
  return drawn;
}

TEST_F(WorldTest, TheSecondRunDrawsTheSamePictureAsTheFirst) {
  const Drawn first = FirstFrame(module_, 5000);
  const Drawn second = FirstFrame(module_, 60000);
  EXPECT_TRUE(fake_->boxes.empty());
  // The room, the hall's pieces and the cast, then the sound overlay.
  const std::size_t hall = first.hall.size();
  ASSERT_GT(first.vertices.size(), hall);
  ASSERT_EQ(second.vertices.size(), first.vertices.size());
  ASSERT_EQ(second.hall.size(), hall);
  for (std::size_t i = 0; i < hall; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first.vertices[i].object, first.hall[i].object);
    EXPECT_EQ(first.vertices[i].texture, first.hall[i].texture);
  }
  // BobaFett's triangle among them.
  const auto bobafett = std::find_if(first.vertices.begin(), first.vertices.begin() + static_cast<std::ptrdiff_t>(hall),
                                     [&](const glrec::Vertex& v) { return v.texture == first.bobafett_texture; });
  ASSERT_NE(bobafett, first.vertices.begin() + static_cast<std::ptrdiff_t>(hall));
  EXPECT_EQ(bobafett->primitive, static_cast<GLenum>(GL_TRIANGLES));
  for (std::size_t i = 0; i < first.vertices.size(); ++i) {
    SCOPED_TRACE(i);
    const glrec::Vertex& a = first.vertices[i];
    const glrec::Vertex& b = second.vertices[i];
    if (i < hall) {
      EXPECT_FALSE(first.images[i].empty());
    }
    EXPECT_EQ(first.images[i], second.images[i]);
    EXPECT_EQ(a.primitive, b.primitive);
    EXPECT_EQ(a.tex, b.tex);
    EXPECT_EQ(a.color, b.color);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a.eye[k], b.eye[k], 1e-9);
  }
}

}  // namespace
