// World setup: what it resets and what it keeps, the slot order and count of
// what it spawns, the kept edicts, and a second Init of the loaded library
// drawing the same picture as the first.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/kvx.h"
#include "assets/md2.h"
#include "assets/skin.h"
#include "dancers/bobafett.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "fake_platform.h"
#include "frame/beat.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "glrec.h"
#include "saved_globals.h"
#include "hall/room.h"
#include "shell/display.h"
#include "shell/plugin.h"
#include "shell/settings.h"
#include "world_art.h"

namespace {

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    module_ = GetModule(0);
    g_bobafett = kBobaFettAtLoad;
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
  g_texture_name_counter = 77;
  for (int a = 0; a < 3; ++a) {
    g_view_origin[a] = 5.0f;
    g_view_angles[a] = 6.0f;
    g_disco_colour[a] = 0.5f;
  }
  g_world_time = 123;
  g_animation_phase = 0.5f;
  g_beat_level = 1.2f;
  g_display_flags = 0x1FF;
  g_overlay_flags = 0x6;
  Edict stale{};
  g_kept.ninja = &stale;

  fake_->clock = 40000;
  SetupWorld();

  EXPECT_EQ(g_effects.count, 0);
  EXPECT_EQ(FindSkin("c:/old.tga"), -1);
  EXPECT_EQ(FindCMD2("c:/old.md2"), -1);
  EXPECT_EQ(FindModel("old"), -1);
  EXPECT_EQ(g_part_count, 0);
  EXPECT_EQ(g_model_count, 0);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(g_view_origin[a], 0.0f);
    EXPECT_EQ(g_view_angles[a], 0.0f);
    EXPECT_EQ(g_disco_colour[a], 0.0f);
  }
  EXPECT_EQ(g_world_time, 40000u);
  EXPECT_EQ(g_animation_phase, 0.0f);
  EXPECT_EQ(g_beat_level, 0.0f);
  EXPECT_EQ(g_display_flags, 0x7Eu);
  EXPECT_EQ(g_overlay_flags, 0x2u);
  EXPECT_EQ(g_kept.ninja, nullptr);
  // Texture names from 0: the four room textures, then BobaFett's skin.
  EXPECT_EQ(g_chrome_texture, 2);
  EXPECT_EQ(g_texture_name_counter, 5);
  ASSERT_NE(g_kept.bobafett, nullptr);
  EXPECT_EQ(g_kept.bobafett->texture, 4u);
  // The generator is seeded with the clock, and nothing has drawn from it yet.
  SeedRandom(40000);
  const int expected = Random();
  SetupWorld();
  EXPECT_EQ(Random(), expected);
  EXPECT_TRUE(fake_->boxes.empty());
}

TEST_F(WorldTest, SpawnsTheCastThatExistsInItsSlotOrder) {
  fake_->clock = 7000;
  SetupWorld();
  ASSERT_EQ(g_edicts.count, 1);
  const Edict& boba = g_edicts.slots[0];
  EXPECT_EQ(g_kept.bobafett, &boba);
  EXPECT_EQ(boba.on_timer, &BobaFettNextSequence);
  // The world time was sampled before the spawn: his first timer counts from it.
  EXPECT_EQ(boba.timer_at, 7050u);
  EXPECT_EQ(g_kept.jupiter, nullptr);
  EXPECT_EQ(g_kept.ninja, nullptr);
  EXPECT_EQ(g_kept.ginny, nullptr);
  // The room's textures come before his.
  const auto images = glrec::CallsNamed("glTexImage2D");
  ASSERT_EQ(images.size(), 5u);
  const glrec::Texture* skin = glrec::TextureImage(4);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->pixels[2], world_art::kBobaFettColour.b);
  // The default state comes last.
  const auto names = glrec::CallNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "glClear");
}

TEST_F(WorldTest, ASecondInitKeepsTheKindsAndTheCycleButNotTheirTextureNames) {
  fake_->clock = 1000;
  ASSERT_EQ(Init(module_), 0);
  // The run dances, flies the camera and turns the light.
  g_bobafett.current_sequence = 2;
  g_bobafett.beat_state = -1;
  g_bobafett.rock_direction = -1;
  g_bobafett.camera_distance = 21.5f;
  BobaFettOrbitView(g_kept.bobafett);
  const BobaFettKind danced = g_bobafett;
  g_disco_cycle = {0.3f, 0.4f, 0.5f, -0.07f, 0.03f, -0.04f};
  g_disco_light_angle = 88.0f;
  g_working_level = 0.7f;
  g_fade_value = 0.25f;
  const int first_texture = static_cast<int>(g_kept.bobafett->texture);
  // Left as it is, the cache would name the disco light of the next context.
  g_bobafett.md2.texture_cache = 3;
  Quit(module_);

  glrec::Reset();
  fake_->clock = 90000;
  ASSERT_EQ(Init(module_), 0);
  EXPECT_TRUE(fake_->boxes.empty());
  ASSERT_EQ(g_edicts.count, 1);
  Edict* boba = g_kept.bobafett;
  ASSERT_NE(boba, nullptr);
  // Uploaded again under the same name of the new context, and attached anew.
  EXPECT_EQ(static_cast<int>(boba->texture), first_texture);
  EXPECT_EQ(g_bobafett.md2.texture_cache, first_texture);
  EXPECT_EQ(boba->skin, 0);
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
  // He spawns on the first frame of the sequence he was in.
  EXPECT_EQ(boba->frame, 71);
  EXPECT_EQ(g_disco_cycle.red, 0.3f);
  EXPECT_EQ(g_disco_cycle.blue_step, -0.04f);
  EXPECT_EQ(g_disco_light_angle, 88.0f);
  EXPECT_EQ(g_working_level, 0.7f);
  EXPECT_EQ(g_fade_value, 0.25f);
  for (float c : g_disco_colour) EXPECT_EQ(c, 0.0f);
  Quit(module_);
}

// What one frame drew: per vertex its place, texture coordinates, colour and
// the picture of the texture it was drawn with.
struct Drawn {
  std::vector<glrec::Vertex> vertices;
  std::vector<std::vector<std::uint8_t>> images;
};

Drawn FirstFrame(VisModule* module, std::uint32_t clock) {
  Drawn drawn;
  glrec::Reset();
  fake::Get().clock = clock;
  if (Init(module) != 0) return drawn;
  g_fade_value = 0.0f;
  g_disco_light_angle = 10.0f;
  g_disco_cycle = {0.2f, 0.6f, 1.0f, 0.07f, 0.03f, -0.04f};
  g_working_level = 0.45f;
  Render(module);
  for (const glrec::Vertex& v : glrec::Vertices()) {
    drawn.vertices.push_back(v);
    const glrec::Texture* t = glrec::TextureImage(v.texture);
    drawn.images.push_back(t ? t->pixels : std::vector<std::uint8_t>{});
  }
  Quit(module);
  return drawn;
}

TEST_F(WorldTest, TheSecondRunDrawsTheSamePictureAsTheFirst) {
  const Drawn first = FirstFrame(module_, 5000);
  const Drawn second = FirstFrame(module_, 60000);
  EXPECT_TRUE(fake_->boxes.empty());
  // The room, BobaFett's triangle, then the sound overlay.
  ASSERT_GT(first.vertices.size(), 36u + 3u);
  ASSERT_EQ(second.vertices.size(), first.vertices.size());
  EXPECT_EQ(first.vertices[36].primitive, static_cast<GLenum>(GL_TRIANGLES));
  for (std::size_t i = 0; i < first.vertices.size(); ++i) {
    SCOPED_TRACE(i);
    const glrec::Vertex& a = first.vertices[i];
    const glrec::Vertex& b = second.vertices[i];
    if (i < 39) {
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
