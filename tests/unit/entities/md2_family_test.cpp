// The MD2 spawn procedure: the model shared by path, the skin through the
// kind's texture cache or the skin library or a new upload, each failure and
// its message, and the two shared draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/md2.h"
#include "assets/skin.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "entities/md2_family.h"
#include "fake_platform.h"
#include "glrec.h"
#include "saved_globals.h"
#include "shell/fatal.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"
#include "world_art.h"

namespace {

// The tests spawn figures from a kind, which names a model file, a skin file and an error format
// and carries a texture cache, then check the edict, the two libraries, the cache and the recorded
// GL calls. SetUp empties the edict tables, both libraries and the texture name counter, because a
// spawn reads and fills them. The first tests follow the skin through its routes: a new upload,
// the cached name, or an entry already in the library; the next ones take the failures in turn. A
// derived fixture spawns one figure, holds it on a single frame and clears the GL record, so that
// its tests see the calls of the shared draws alone.
constexpr const char* kModelPath = "c:/Glimmerax/gfx/BobaFett/tris.md2";
constexpr const char* kSkinPath = "c:/Glimmerax/gfx/BobaFett/ESB_Fett.tga";

class MD2FamilyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    ResetEdictLists();
    ResetSkinLibrary();
    ResetCMD2Library();
    ResetTextureNameCounter();
  }
  void TearDown() override {
    ResetEdictLists();
    ResetSkinLibrary();
    ResetCMD2Library();
    ResetTextureNameCounter();
  }

  // Compares whole strings with their case, so 0 means only that the file was not opened under
  // this exact spelling.
  int Opened(const std::string& path) const {
    return static_cast<int>(std::count(fake_->opened_paths.begin(), fake_->opened_paths.end(), path));
  }

  // Built anew for each test, so its texture cache starts empty. The %s of the format receives the
  // model path, as the message expected for an unreadable model shows.
  MD2Kind kind_ = {kModelPath, kSkinPath, "SpawnTester: Error reading Alias md2 '%s'", {}};
  support::SavedGlobals saved_;
  fake::State* fake_ = nullptr;
};

TEST_F(MD2FamilyTest, FirstSpawnReadsTheModelAndUploadsAndAttachesTheSkin) {
  // Starting at 3 makes the name telling: a 3 in the edict, the skin and the cache comes from the
  // counter, where a 0 could be a field nobody set.
  g_level.texture_name_counter = 3;
  Edict* e = SpawnMD2Figure(kind_);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(e->inuse, 1);
  EXPECT_EQ(g_edicts.count, 1);

  ASSERT_EQ(FindCMD2(kModelPath), 0);
  // The edict points at the library's own model, not at a copy, which is what lets later spawns
  // share it.
  ASSERT_EQ(e->model, g_cmd2_library[0].model);
  EXPECT_EQ(e->model->num_frames, world_art::kFigureFrames);

  ASSERT_EQ(FindSkin(kSkinPath), 0);
  EXPECT_EQ(e->skin, 0);
  EXPECT_EQ(e->texture, 3u);
  EXPECT_EQ(g_skin_library[0].skin->gl_name, 3);
  EXPECT_EQ(CachedTexture(kind_.texture_cache), 3);

  // Uploaded with alpha mode 255 (255 read becomes 254), clamped.
  const glrec::Texture* t = glrec::TextureImage(3);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->width, world_art::kFigureSkinSide);
  // TGA stores blue before red, so bytes 0 and 2 are the ones that a missed swap would exchange.
  EXPECT_EQ(t->pixels[0], world_art::kBobaFettColour.r);
  EXPECT_EQ(t->pixels[2], world_art::kBobaFettColour.b);
  EXPECT_EQ(t->pixels[3], 254);
  const std::vector<std::pair<GLenum, double>> wrap = {{GL_TEXTURE_WRAP_S, GL_CLAMP}, {GL_TEXTURE_WRAP_T, GL_CLAMP}};
  // Guards the begin() + 2 below. Only the first two parameters are compared, so the wrap modes
  // must be set first, S before T, while others may follow.
  ASSERT_GE(t->parameters.size(), 2u);
  EXPECT_EQ((std::vector<std::pair<GLenum, double>>(t->parameters.begin(), t->parameters.begin() + 2)), wrap);

  // The texture coordinates are fractions of the 8 x 8 skin.
  const MD2Triangle& tri = e->model->triangles[0];
  // Before a skin is attached st[2] is 8 skin pixels, and 8 / 8 gives the 1 expected here.
  const float st[6] = {0, 0, 1, 0, 0, 1};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(tri.st[k], st[k]) << k;

  // The default state is applied again after the upload.
  const auto names = glrec::CallNames();
  const auto upload = std::find(names.begin(), names.end(), "glTexImage2D");
  ASSERT_NE(upload, names.end());
  // The search starts at the upload, so a glBlendFunc issued before it does not count.
  EXPECT_NE(std::find(upload, names.end(), "glBlendFunc"), names.end());
  EXPECT_TRUE(glrec::Enabled(GL_CULL_FACE));
}

TEST_F(MD2FamilyTest, LaterSpawnsShareTheModelAndTheCachedTextureAndReadNothing) {
  Edict* first = SpawnMD2Figure(kind_);
  ASSERT_NE(first, nullptr);
  // Both counts are taken between the two spawns; unchanged afterwards, they show that the second
  // one opened no file and uploaded nothing.
  const std::size_t opened = fake_->opened_paths.size();
  const int uploads = glrec::Count("glTexImage2D");
  Edict* second = SpawnMD2Figure(kind_);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->model, first->model);
  EXPECT_EQ(second->texture, first->texture);
  EXPECT_EQ(second->skin, 0);  // as allocated
  EXPECT_EQ(fake_->opened_paths.size(), opened);
  EXPECT_EQ(glrec::Count("glTexImage2D"), uploads);
  EXPECT_EQ(g_skin_library.count, 1);
  EXPECT_EQ(g_cmd2_library.count, 1);
  // The coordinates were divided once only.
  EXPECT_FLOAT_EQ(first->model->triangles[0].st[2], 1.0f);
}

TEST_F(MD2FamilyTest, ACacheOfAnEarlierRunCountsAsEmpty) {
  Edict* first = SpawnMD2Figure(kind_);
  ASSERT_NE(first, nullptr);
  // Name 0 is a real texture name, so an empty cache has to be told by kNoTexture and not by zero.
  ASSERT_EQ(first->texture, 0u);
  // A new run: its own tables and names from 0, another picture under name 0.
  ResetEdictLists();
  // The resets leave kind_ alone, so its cache still holds name 0 from before them, which is the
  // stale state this test needs.
  ResetSkinLibrary();
  ResetCMD2Library();
  ResetTextureNameCounter();
  Skin* other = new Skin();
  // This upload takes name 0 again for a different picture. A spawn that believed the stale cache
  // would wear that picture and upload nothing; the right one uploads its own skin under the next
  // name, 1.
  ASSERT_EQ(Texture_Upload(other, 0, GL_CLAMP), 0);
  FreeSkin(other);
  const int uploads = glrec::Count("glTexImage2D");
  Edict* second = SpawnMD2Figure(kind_);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(glrec::Count("glTexImage2D"), uploads + 1);  // his skin, uploaded again
  EXPECT_EQ(second->texture, 1u);
  EXPECT_EQ(second->skin, 0);
  EXPECT_EQ(CachedTexture(kind_.texture_cache), 1);
  EXPECT_EQ(glrec::TextureImage(1)->pixels[2], world_art::kBobaFettColour.b);
}

TEST_F(MD2FamilyTest, ASkinAlreadyInTheLibraryIsTakenWithoutUploadOrCache) {
  Skin* other = new Skin();
  // Set by hand with no upload behind it, so a 42 in the edict can come only from this library
  // entry.
  other->gl_name = 42;
  // Takes index 0, so that the index 1 expected in the edict differs from the 0 of a freshly
  // zeroed slot.
  SpawnSkin("c:/Glimmerax/gfx/dummy.tga", new Skin());
  // Differs from kSkinPath in letter case only, so finding it shows that the lookup ignores case.
  ASSERT_EQ(SpawnSkin("C:/GLIMMERAX/gfx/bobafett/esb_fett.TGA", other), 1);
  Edict* e = SpawnMD2Figure(kind_);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->skin, 1);
  EXPECT_EQ(e->texture, 42u);
  EXPECT_EQ(kind_.texture_cache.name, kNoTexture);
  EXPECT_EQ(glrec::Count("glTexImage2D"), 0);
  EXPECT_EQ(Opened(kSkinPath), 0);
  EXPECT_FLOAT_EQ(e->model->triangles[0].st[2], 8.0f);  // not attached: still skin pixels
}

TEST_F(MD2FamilyTest, UnreadableFilesAreReportedAndTheSpawnGoesOn) {
  struct Case {
    const char* missing;
    const char* message;
  };
  const Case cases[] = {
      {"BobaFett/tris.md2", "SpawnTester: Error reading Alias md2 'c:/Glimmerax/gfx/BobaFett/tris.md2'"},
      {"BobaFett/ESB_Fett.tga", "TGA LOAD: Skin 'c:/Glimmerax/gfx/BobaFett/ESB_Fett.tga' could not be loaded.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    // Each case deletes a file, so each gets a complete set of its own, removed when the loop body
    // ends.
    const assetfiles::TempRoot art;  // "c:/Glimmerax/" while it lives
    world_art::WriteWorldArt(art);
    std::filesystem::remove(art.HostPath(c.missing));
    fake_ = &fake::Install();
    // The report of the case before has set the guard; left so, this case's message would not
    // reach the boxes.
    g_persistent.report_guard = 0;
    ResetSkinLibrary();
    ResetCMD2Library();
    ResetEdictLists();
    // The first case has filled the cache. Emptying it makes the second one go to the missing skin
    // file instead of reusing that texture name.
    kind_.texture_cache = {};

    Edict* e = SpawnMD2Figure(kind_);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(fake_->boxes.size(), 1u);
    EXPECT_EQ(fake_->boxes[0].text, c.message);
    EXPECT_EQ(fake_->boxes[0].caption, "Plug-In: ERROR");
    ASSERT_NE(e->model, nullptr);
    // The model is entered under its path even when its file could not be read, so the edict has a
    // model in both cases.
    EXPECT_EQ(FindCMD2(kModelPath), 0);
    EXPECT_EQ(e->skin, 0);
    EXPECT_NE(CachedTexture(kind_.texture_cache), kNoTexture);  // uploaded all the same
  }
}

TEST_F(MD2FamilyTest, AFullCMD2LibraryGivesNoEdictAndLeavesTheAllocatedOneInert) {
  // The paths are all different, so that each model takes a place of its own until the library is
  // full.
  for (int i = 0; i < kMaxCMD2s; ++i) SpawnCMD2(("c:/m" + std::to_string(i)).c_str(), new CMD2());
  EXPECT_EQ(SpawnMD2Figure(kind_), nullptr);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "SpawnCMD2: CMD2 library is full. Quitting.\n");
  // The edict is taken before the model is looked up, and the failed spawn does not give it back.
  // Slot 0 stays in use, but with no flags, model or draw procedure there is nothing in it to act
  // on.
  ASSERT_EQ(g_edicts.count, 1);
  const Edict& e = g_edicts.slots[0];
  EXPECT_EQ(e.inuse, 1);
  EXPECT_EQ(e.flags, 0u);
  EXPECT_EQ(e.model, nullptr);
  EXPECT_EQ(e.on_draw, nullptr);
  // The spawn ends at the model, so the skin is neither uploaded nor cached.
  EXPECT_EQ(glrec::Count("glTexImage2D"), 0);
  EXPECT_EQ(kind_.texture_cache.name, kNoTexture);
}

TEST_F(MD2FamilyTest, AFullEdictListGivesNoEdict) {
  for (int i = 0; i < kMaxEdicts; ++i) AllocEdict();
  EXPECT_EQ(SpawnMD2Figure(kind_), nullptr);
  // An empty model library and no opened path show that the edict is claimed first: without one,
  // the spawn stops before it touches a file.
  EXPECT_EQ(g_cmd2_library.count, 0);
  EXPECT_TRUE(fake_->opened_paths.empty());
}

TEST_F(MD2FamilyTest, AFullSkinLibraryIsReportedAndTheFigureIsNotDrawn) {
  for (int i = 0; i < kMaxSkins; ++i) SpawnSkin(("c:/s" + std::to_string(i)).c_str(), new Skin());
  Edict* e = SpawnMD2Figure(kind_);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(fake_->boxes.size(), 1u);
  EXPECT_EQ(fake_->boxes[0].text, "Maximum number of skins [256] reached. Engine resources are low. Shutting down.\n");
  // The library has no index to give, and -1 is the skin value at which the drawing skips a
  // figure, although its texture has been uploaded and cached.
  EXPECT_EQ(e->skin, -1);
  EXPECT_NE(CachedTexture(kind_.texture_cache), kNoTexture);
  EXPECT_FLOAT_EQ(e->model->triangles[0].st[2], 1.0f);  // attached all the same
}

class MD2FigureDrawTest : public MD2FamilyTest {
 protected:
  void SetUp() override {
    MD2FamilyTest::SetUp();
    figure_ = SpawnMD2Figure(kind_);
    ASSERT_NE(figure_, nullptr);
    // With frame, next and end all 5 and no loop, both sides of the blend are frame 5. The phase
    // of 0.5 then gives that frame itself and, being below 1, advances nothing.
    figure_->frame = figure_->next_frame = figure_->end_frame = 5;
    figure_->loop_frame = -1;
    g_level.animation_phase = 0.5f;
    // Must follow the spawn, whose upload calls would otherwise stand at the front of the record.
    glrec::Reset();
    // Matches no texture name, so the first draw of each test has to bind.
    g_persistent.last_bound_texture = -1;
  }
  Edict* figure_ = nullptr;
};

TEST_F(MD2FigureDrawTest, BindsOnlyANewTextureAndDrawsWithTheDepthTestOn) {
  figure_->texture = 9;
  DrawMD2Edict(figure_);
  EXPECT_EQ(g_persistent.last_bound_texture, 9);
  const auto names = glrec::CallNames();
  // The drawing reads the model-view and projection matrices to tell where the eye stands.
  const std::vector<std::string> order = {"glBindTexture", "glEnable", "glGetFloatv", "glGetFloatv", "glBegin",
                                          "glTexCoord2f"};
  // Guards the begin() + 6 below; order holds six names.
  ASSERT_GE(names.size(), order.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6), order);
  EXPECT_EQ(glrec::Calls()[1].args[0], GL_DEPTH_TEST);
  EXPECT_EQ(names.back(), "glDisable");
  EXPECT_EQ(glrec::Calls().back().args[0], GL_DEPTH_TEST);
  ASSERT_EQ(glrec::Vertices().size(), 3u);
  EXPECT_EQ(glrec::Vertices()[0].texture, 9);
  EXPECT_NEAR(glrec::Vertices()[0].object[2], -5.0, 1e-6);  // frame 5's first corner

  glrec::Reset();
  DrawMD2Edict(figure_);  // the same texture again: no bind
  // Clearing the GL record leaves last_bound_texture at 9, equal to the figure's texture, so the
  // bind is skipped.
  EXPECT_EQ(glrec::Count("glBindTexture"), 0);
  EXPECT_EQ(glrec::Vertices().size(), 3u);
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
}

TEST_F(MD2FigureDrawTest, WithShadowTurnsThirtyDegreesBetweenFigureAndShadow) {
  figure_->texture = 4;
  DrawMD2EdictWithShadow(figure_);
  const auto names = glrec::CallNames();
  const auto rotate = std::find(names.begin(), names.end(), "glRotatef");
  ASSERT_NE(rotate, names.end());
  // The names and the calls are listed in the same order, so the position found in one serves for
  // the other. The arguments are an angle of 30 degrees and the y axis.
  EXPECT_EQ(glrec::Calls()[rotate - names.begin()].args, (std::vector<double>{30, 0, 1, 0}));
  EXPECT_EQ(std::count(names.begin(), rotate, "glEnd"), 1);  // the figure before
  EXPECT_EQ(std::count(rotate, names.end(), "glBegin"), 1);  // the shadow after
  EXPECT_EQ(names.back(), "glDisable");
  EXPECT_EQ(glrec::Calls().back().args[0], GL_DEPTH_TEST);
  const auto& v = glrec::Vertices();
  // The model has one triangle: corners 0 to 2 are the figure's and 3 to 5 the shadow's.
  ASSERT_EQ(v.size(), 6u);
  // The shadow lies flat at y = -23, turned 30 degrees about y.
  for (std::size_t i = 3; i < 6; ++i) {
    EXPECT_NEAR(v[i].object[1], -23.0, 1e-6);
    // A turn about y leaves y as it was, so the height after the matrix is still -23.
    EXPECT_NEAR(v[i].eye[1], -23.0, 1e-6);
    EXPECT_EQ(v[i].color[3], 0.3f);
  }
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_EQ(g_persistent.last_bound_texture, 4);
}

// Both shared draws hold the depth test on from before the figure's triangles
// to after the last triangle they draw (the shadow's, for the second).
TEST_F(MD2FigureDrawTest, TheDepthTestSpansEveryTriangleOfTheDraw) {
  using Calls = std::vector<glrec::Call>;
  // The corner calls are left out of these lists, since the loop below filters them from the
  // record; glBegin is therefore followed directly by glEnd.
  const Calls figure = {{"glBindTexture", {GL_TEXTURE_2D, 7}},
                        {"glEnable", {GL_DEPTH_TEST}},
                        {"glGetFloatv", {GL_MODELVIEW_MATRIX}},
                        {"glGetFloatv", {GL_PROJECTION_MATRIX}},
                        {"glBegin", {GL_TRIANGLES}},
                        {"glEnd", {}}};
  // Texturing goes off so that the shadow is plain black at alpha 0.3, and comes back on before
  // the draw ends.
  const Calls shadow = {{"glRotatef", {30, 0, 1, 0}}, {"glDisable", {GL_TEXTURE_2D}}, {"glColor4f", {0, 0, 0, 0.3f}},
                        {"glBegin", {GL_TRIANGLES}},  {"glEnd", {}},                  {"glEnable", {GL_TEXTURE_2D}}};
  const glrec::Call depth_off = {"glDisable", {GL_DEPTH_TEST}};
  Calls plain = figure;
  plain.push_back(depth_off);
  Calls with_shadow = figure;
  with_shadow.insert(with_shadow.end(), shadow.begin(), shadow.end());
  with_shadow.push_back(depth_off);
  const struct {
    const char* name;
    void (*draw)(Edict*);
    // A reference, so plain and with_shadow must be complete before this table is used and must
    // outlive it.
    const Calls& expected;
  } cases[] = {{"DrawMD2Edict", DrawMD2Edict, plain}, {"DrawMD2EdictWithShadow", DrawMD2EdictWithShadow, with_shadow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    glrec::Reset();
    // Both cases use texture 7. Without this the second would find it already bound, skip
    // glBindTexture and come out one call short.
    g_persistent.last_bound_texture = -1;
    figure_->texture = 7;
    c.draw(figure_);
    Calls state;  // every call but the corners
    for (const glrec::Call& call : glrec::Calls())
      if (call.name != "glVertex3f" && call.name != "glTexCoord2f") state.push_back(call);
    // Equal lengths keep the index below within both lists, and rule out an extra call, such as a
    // glDisable between the figure and its shadow.
    ASSERT_EQ(state.size(), c.expected.size());
    for (std::size_t i = 0; i < state.size(); ++i) {
      EXPECT_EQ(state[i].name, c.expected[i].name) << i;
      EXPECT_EQ(state[i].args, c.expected[i].args) << i << " " << c.expected[i].name;
    }
    EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  }
}

}  // namespace
