// One frame: the copy of the display flags, think before drawing, the clear,
// the free camera, the passes, the fade and the global dimming with the
// screen quad, the swap; and the key table through the window procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../overlays/printed_text.h"
#include "entities/edict.h"
#include "entities/vecmath.h"
#include "fake_platform.h"
#include "frame/beat.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "glrec.h"
#include "overlays/font.h"
#include "overlays/screens.h"
#include "saved_globals.h"
#include "shell/display.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"

namespace {

// The flags after world setup without the room, the colour cycle, the sound
// overlay and the HUD, whose drawing is tested with their own units.
constexpr std::uint32_t kQuietFlags =
    kInitialDisplayFlags & ~(kShowSoundOverlay | kShowRoom | kCycleColour | kShowHud);

class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &fake::Install();
    winampVisGetHeader();  // as a host does first: the keys reach the frame through the hooks it installs
    glrec::Reset();
    ResetEdictLists();
    std::memset(&module_, 0, sizeof(module_));
    g_level.display_flags = kQuietFlags;
    g_level.overlay_flags = kInitialOverlayFlags;
    g_level.kept = KeptEdicts{};
    g_level.camera_edict = nullptr;  // the free camera, and no stanza due
    g_level.next_stanza_time = 0;
    g_persistent.fade_value = 0.0f;  // fade over unless a test wants it
    g_persistent.dimmed_light = DimmedLight{};
    g_persistent.working_level = 0.15f;
    g_level.beat_level = 0.0f;
    for (float& v : g_level.view_origin) v = 0.0f;
    for (float& v : g_level.view_angles) v = 0.0f;
    g_level.view_origin[1] = 40.0f;
  }
  void TearDown() override { ResetEdictLists(); }

  // Clears the recording first, so calls and vertices always belong to the latest frame and index
  // 0 means the first of that frame.
  void Frame() {
    glrec::Reset();
    ComposeFrame(&module_);
  }

  // Alpha of the darkening quad of the last frame, or a negative value far
  // out of range when there was none.
  static double DarkeningAlpha() {
    // The quad is recognized as a black triangle strip, and the alpha of its first vertex stands
    // for the whole.
    for (const auto& v : glrec::Vertices())
      if (v.primitive == GL_TRIANGLE_STRIP && v.color[0] == 0 && v.color[1] == 0 && v.color[2] == 0) return v.color[3];
    return -100.0;
  }
  // Compared with the marker value and not tested for its sign, because a real alpha can be
  // negative: a beat level of 1.5 gives -0.5.
  static bool Darkened() { return DarkeningAlpha() != -100.0; }

  support::SavedGlobals saved_;
  fake::State* fake_ = nullptr;
  VisModule module_;
};

TEST_F(ComposeTest, FadeInDarkensTheFirstFramesLess) {
  g_persistent.fade_value = 1.0f;  // as at load
  Frame();
  EXPECT_FLOAT_EQ(DarkeningAlpha(), 0.996f);
  for (int i = 2; i <= 10; ++i) Frame();
  EXPECT_NEAR(DarkeningAlpha(), 0.96, 1e-6);
  EXPECT_NEAR(g_persistent.fade_value, 0.96, 1e-6);
}

TEST_F(ComposeTest, FadeEndsForGoodAfter250Frames) {
  g_persistent.fade_value = 1.0f;
  int darkened = 0;
  for (int i = 0; i < 300; ++i) {
    Frame();
    darkened += Darkened();
  }
  EXPECT_EQ(darkened, 250);
  EXPECT_LE(g_persistent.fade_value, 0.0f);
  EXPECT_GT(g_persistent.fade_value, -0.004f);
}

TEST_F(ComposeTest, TheQuadCoversTheWindowAtZMinus4WithTexturingOff) {
  g_persistent.fade_value = 0.5f;
  g_level.view_angles[1] = 77.0f;  // the view does not move the quad
  g_level.view_origin[0] = 30.0f;
  Frame();
  std::vector<std::array<double, 4>> quad;
  for (const auto& v : glrec::Vertices())
    if (v.primitive == GL_TRIANGLE_STRIP) quad.push_back(v.eye);
  const std::vector<std::array<double, 4>> corners = {
      {-5.2, -4, -4, 1}, {5.2, -4, -4, 1}, {-5.2, 4, -4, 1}, {5.2, 4, -4, 1}};
  ASSERT_EQ(quad.size(), 4u);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(quad[i][k], corners[i][k], 1e-6) << i << " " << k;

  const auto names = glrec::CallNames();
  const auto begin = std::find(names.begin(), names.end(), "glBegin");
  ASSERT_NE(begin, names.end());
  ASSERT_GE(begin - names.begin(), 2);
  EXPECT_EQ(*(begin - 2), "glDisable");
  EXPECT_EQ(*(begin - 1), "glColor4f");
  const auto disable = glrec::Calls()[begin - names.begin() - 2];
  EXPECT_EQ(disable.args[0], GL_TEXTURE_2D);
  const std::vector<std::string> tail = {"glEnd", "glEnable", "glFlush"};
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()), tail);
  EXPECT_EQ(glrec::Calls()[names.size() - 2].args[0], GL_TEXTURE_2D);
  EXPECT_TRUE(glrec::Enabled(GL_TEXTURE_2D));
  EXPECT_EQ(fake_->swaps, 1);
  EXPECT_EQ(fake_->calls.back(), "swap_buffers");
}

TEST_F(ComposeTest, GlobalLightingDarkensByOneMinusTheBeatLevelAndHoldsTheFade) {
  struct Case {
    float working;  // before the frame; decays by 0.1
    double alpha;
  };
  const Case cases[] = {{0.3f, 0.8}, {0.15f, 0.85}, {1.6f, -0.5}, {1.0f, 0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working);
    g_level.display_flags = kQuietFlags | kGlobalLighting;
    g_persistent.fade_value = 0.5f;
    g_persistent.dimmed_light = DimmedLight{};
    g_persistent.working_level = c.working;
    Frame();
    EXPECT_NEAR(DarkeningAlpha(), c.alpha, 1e-6);  // GL clamps 1 - 1.5 into 0: no darkening
    EXPECT_EQ(g_persistent.fade_value, 0.5f);
  }
}

// Within 340 ms of the last flash (its rise, or its last frame undarkened)
// the dimmed hall's light does not rise; a level still above it then
// flashes. The beat level itself takes every hit.
TEST_F(ComposeTest, TheDimmedHallFlashesAtMostOnceInAThirdOfASecond) {
  struct Step {
    std::uint32_t clock;
    float hit;  // the working level set before the frame; 0: none
    double beat, alpha;
  };
  const Step steps[] = {
      {1000, 1.1f, 1.0, 0.0},  // the first flash
      {1100, 0.0f, 0.9, 0.1},
      {1200, 0.0f, 0.8, 0.2},
      {1300, 1.4f, 1.3, 0.2},  // 300 ms on: the light holds
      {1339, 0.0f, 1.2, 0.2},
      {1340, 0.0f, 1.1, -0.1},  // 340 ms: it flashes to the level of the moment
      {1400, 1.6f, 1.5, -0.1},
      {1800, 1.65f, 1.55, -0.55},  // undarkened while the light stands at 1 or more
      {1810, 0.0f, 1.45, -0.45},
      {1820, 0.0f, 1.35, -0.35},
      {1830, 0.0f, 1.25, -0.25},
      {1840, 0.0f, 1.15, -0.15},
      {1850, 0.0f, 1.05, -0.05},  // the flash's end
      {1860, 0.0f, 0.95, 0.05},
      {2150, 1.65f, 1.55, 0.05},  // 350 ms after its rise, 300 ms after its end: no flash
      {2189, 0.0f, 1.45, 0.05},
      {2190, 0.0f, 1.35, -0.35},  // 340 ms after its end
  };
  g_level.display_flags = kQuietFlags | kGlobalLighting;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.clock);
    fake_->clock = s.clock;
    if (s.hit > 0.0f) g_persistent.working_level = s.hit;
    Frame();
    EXPECT_NEAR(g_level.beat_level, s.beat, 1e-6);
    EXPECT_NEAR(DarkeningAlpha(), s.alpha, 1e-6);
  }
}

TEST_F(ComposeTest, F7DuringTheFadeHoldsItAndReleasingResumes) {
  g_persistent.fade_value = 1.0f;
  Frame();
  Frame();
  const float held = g_persistent.fade_value;
  HandleKeyDown(plat::kVkF7);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(g_persistent.fade_value, held);
  EXPECT_NEAR(DarkeningAlpha(), 1.0 - g_level.beat_level, 1e-6);
  HandleKeyDown(plat::kVkF7);
  Frame();
  EXPECT_FLOAT_EQ(g_persistent.fade_value, held - 0.004f);
  EXPECT_FLOAT_EQ(DarkeningAlpha(), g_persistent.fade_value);
}

TEST_F(ComposeTest, NoDarkeningOnceTheFadeIsOver) {
  g_persistent.fade_value = 0.0f;
  Frame();
  EXPECT_FALSE(Darkened());
  EXPECT_EQ(glrec::Count("glBegin"), 0);
  EXPECT_EQ(g_persistent.fade_value, 0.0f);
}

// Changes the display word while the frame thinks.
void FlipFlagsOnFrame(Edict*, VisModule*) {
  g_level.display_flags ^= kClearColour | kGlobalLighting;
}

TEST_F(ComposeTest, DecisionsUseTheFlagsAsTheyWereWhenTheFrameBegan) {
  AllocEdict()->on_frame = FlipFlagsOnFrame;
  g_persistent.fade_value = 0.5f;
  g_persistent.working_level = 0.35f;  // beat 0.25 this frame, 0.15 the next
  Frame();
  ASSERT_EQ(glrec::Count("glClear"), 1);
  EXPECT_EQ(glrec::CallsNamed("glClear")[0].args[0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  EXPECT_FLOAT_EQ(DarkeningAlpha(), 0.496f);  // the fade, not the dimming
  EXPECT_EQ(g_level.display_flags, (kQuietFlags ^ kClearColour) | kGlobalLighting);

  // The next frame sees the change (and flips it back while thinking).
  Frame();
  EXPECT_EQ(glrec::CallsNamed("glClear")[0].args[0], GL_DEPTH_BUFFER_BIT);
  EXPECT_NEAR(DarkeningAlpha(), 0.85, 1e-6);
  EXPECT_FLOAT_EQ(g_persistent.fade_value, 0.496f);
}

TEST_F(ComposeTest, ClearsColourOnlyWhenAsked) {
  g_level.display_flags = kQuietFlags;
  Frame();
  EXPECT_EQ(glrec::CallsNamed("glClear").at(0).args[0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  g_level.display_flags = kQuietFlags & ~kClearColour;
  Frame();
  EXPECT_EQ(glrec::CallsNamed("glClear").at(0).args[0], GL_DEPTH_BUFFER_BIT);
  EXPECT_EQ(glrec::Count("glClear"), 1);
}

// Leaves a mark in the GL call list while thinking.
void MarkOnFrame(Edict* self, VisModule*) {
  // This call serves as the marker because it can be found by name in the recording without adding
  // a vertex.
  glPointSize(static_cast<float>(self->state));
}

// Draws its local origin.
void PointDraw(Edict*) {
  // A single point at the local origin shows in eye coordinates where the edict's transform put
  // it.
  glBegin(GL_POINTS);
  glVertex3f(0, 0, 0);
  glEnd();
}

TEST_F(ComposeTest, ThinksBeforeClearingAndDrawsWorldThenEffectsThenSwaps) {
  Edict* e = AllocEdict();
  e->state = 3;
  e->on_frame = MarkOnFrame;
  e->flags = kEdictVisible;
  e->on_draw = PointDraw;
  Edict* fx = AllocEffect();
  fx->flags = kEdictVisible;
  fx->on_draw = PointDraw;
  Frame();
  const auto names = glrec::CallNames();
  // Gives the index of the first call with that name, so the comparisons below put first
  // occurrences in order.
  auto at = [&](const std::string& name) {
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  EXPECT_LT(at("glPointSize"), at("glClear"));
  EXPECT_LT(at("glClear"), at("glMatrixMode"));
  EXPECT_EQ(glrec::CallsNamed("glMatrixMode").at(0).args[0], GL_MODELVIEW);
  EXPECT_LT(at("glMatrixMode"), at("glLoadIdentity"));
  EXPECT_LT(at("glRotatef"), at("glDisable"));       // camera, then the world pass
  EXPECT_LT(at("glDisable"), at("glDepthMask"));     // world pass, then effects
  EXPECT_EQ(names.back(), "glFlush");
  ASSERT_EQ(glrec::Vertices().size(), 2u);
  // A depth of 1 means that each matrix pushed during the frame was popped again.
  EXPECT_EQ(glrec::ModelviewDepth(), 1);
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));  // off from the effect pass on
  EXPECT_TRUE(glrec::DepthMask());
  EXPECT_EQ(fake_->swaps, 1);
}

TEST_F(ComposeTest, FreeCameraRotatesByPitchYawRollThenTranslates) {
  const float origin[3] = {12, 40, -30};
  const float angles[3] = {-20, 135, 10};
  for (int k = 0; k < 3; ++k) {
    g_level.view_origin[k] = origin[k];
    g_level.view_angles[k] = angles[k];
  }
  // Three markers placed along the camera's own axes, ten units out.
  float forward[3], right[3], up[3];
  DirectionsFromAngles(angles, forward, right, up);
  // The markers are allocated in the order forward, right, up, and the edicts draw in slot order,
  // so the vertices come back in the same order.
  for (const float* axis : {forward, right, up}) {
    Edict* e = AllocEdict();
    e->flags = kEdictVisible;
    e->scale = 1.0f;
    e->on_draw = PointDraw;
    for (int k = 0; k < 3; ++k) e->origin[k] = origin[k] + 10.0f * axis[k];
  }
  Frame();

  // The list may hold more than three entries, because placing the edicts can add rotations after
  // the camera's own.
  const auto rotations = glrec::CallsNamed("glRotatef");
  ASSERT_GE(rotations.size(), 3u);
  // The view is the inverse of the camera's placement. Inverting Rz Ry Rx reverses the order and
  // negates the angles, so the pitch of -20 becomes a turn of +20 about x, issued first.
  EXPECT_EQ(rotations[0].args, (std::vector<double>{20, 1, 0, 0}));
  EXPECT_EQ(rotations[1].args, (std::vector<double>{-135, 0, 1, 0}));
  EXPECT_EQ(rotations[2].args, (std::vector<double>{-10, 0, 0, 1}));
  // The camera's position is negated and applied after the rotations in call order, so points are
  // moved relative to the eye before they are turned.
  EXPECT_EQ(glrec::CallsNamed("glTranslatef").at(0).args, (std::vector<double>{-12, -40, 30}));

  const auto& v = glrec::Vertices();
  ASSERT_GE(v.size(), 3u);
  // In eye space forward is -z, right is +x and up is +y, so ten units along each camera axis must
  // land on these points.
  const std::array<double, 3> want[3] = {{0, 0, -10}, {10, 0, 0}, {0, 10, 0}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[i].eye[k], want[i][k], 1e-3) << "marker " << i << " axis " << k;
}

TEST_F(ComposeTest, SoundOverlayOnlyWithItsBitAndInsideAPushedMatrix) {
  g_level.display_flags = kQuietFlags;
  Frame();
  EXPECT_EQ(glrec::Count("glPushMatrix"), 0);

  g_level.display_flags = kQuietFlags | kShowSoundOverlay;
  Frame();
  EXPECT_GE(glrec::Count("glPushMatrix"), 1);
  EXPECT_EQ(glrec::Count("glPushMatrix"), glrec::Count("glPopMatrix"));
  EXPECT_EQ(glrec::ModelviewDepth(), 1);
}

// What an on_draw saw: the model-view matrix, and how many GL calls came before.
struct DrawSeen {
  glrec::Matrix modelview;
  // Frame clears the recording first, so this count is the draw's position within the frame's
  // calls.
  std::size_t calls_before;
};
DrawSeen g_world_seen, g_effect_seen;

// The draw handler gets only the edict, so it leaves what it saw in a global for the test to
// compare.
void RecordWorldDraw(Edict*) { g_world_seen = {glrec::Modelview(), glrec::Calls().size()}; }
void RecordEffectDraw(Edict*) { g_effect_seen = {glrec::Modelview(), glrec::Calls().size()}; }

TEST_F(ComposeTest, EffectsComeAfterTheSoundOverlayUnderTheViewItLeftAlone) {
  g_level.display_flags = kQuietFlags | kShowSoundOverlay;
  g_level.overlay_flags = kShowSpectrumBars | kShowWaveform;
  g_level.view_angles[1] = 30.0f;
  const float origin[3] = {5, 0, -20};
  Edict* world = AllocEdict();
  Edict* effect = AllocEffect();
  for (Edict* e : {world, effect}) {
    e->flags = kEdictVisible;
    e->scale = 1.0f;
    for (int k = 0; k < 3; ++k) e->origin[k] = origin[k];
  }
  world->on_draw = RecordWorldDraw;
  effect->on_draw = RecordEffectDraw;
  g_world_seen = g_effect_seen = {};
  Frame();

  // The overlay's waveform line is drawn before the effect pass.
  const auto& calls = glrec::Calls();
  std::size_t line_at = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].name == "glBegin" && calls[i].args.at(0) == GL_LINE_STRIP) line_at = std::min(line_at, i);
  ASSERT_LT(line_at, calls.size());
  EXPECT_LT(g_world_seen.calls_before, line_at);
  EXPECT_GT(g_effect_seen.calls_before, line_at);

  // The overlay loads its own matrix inside a push and pop, so the effect at
  // the world edict's place sees the world edict's matrix.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(g_effect_seen.modelview[i], g_world_seen.modelview[i], 1e-9) << i;
  EXPECT_EQ(glrec::ModelviewDepth(), 1);
}

struct KeyCase {
  const char* name;
  unsigned key;
  // Points at the flag word the key should change, so one test body serves both words.
  std::uint32_t* word;
  std::uint32_t bit;
};

class KeyTableTest : public ComposeTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTableTest, FlipsItsBitAndFlipsItBack) {
  const KeyCase& c = GetParam();
  const std::uint32_t display = g_level.display_flags, overlay = g_level.overlay_flags;
  const std::uint32_t before = *c.word;
  EXPECT_TRUE(PluginWindowProc(fake::FakeWindow(), plat::kWmKeyDown, c.key, 0));
  EXPECT_EQ(*c.word, before ^ c.bit);
  if (c.word == &g_level.display_flags) {
    EXPECT_EQ(g_level.overlay_flags, overlay);
  } else {
    EXPECT_EQ(g_level.display_flags, display);
  }
  EXPECT_TRUE(PluginWindowProc(fake::FakeWindow(), plat::kWmKeyDown, c.key, 0));  // auto-repeat flips again
  EXPECT_EQ(*c.word, before);
  EXPECT_EQ(fake_->quits, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTableTest,
    ::testing::Values(KeyCase{"F1Help", plat::kVkF1, &g_level.display_flags, kShowHelp},
                      KeyCase{"F2Bars", plat::kVkF2, &g_level.overlay_flags, kShowSpectrumBars},
                      KeyCase{"F3Waveform", plat::kVkF3, &g_level.overlay_flags, kShowWaveform},
                      KeyCase{"F5Hud", plat::kVkF5, &g_level.display_flags, kShowHud},
                      KeyCase{"F6SoundOverlay", plat::kVkF6, &g_level.display_flags, kShowSoundOverlay},
                      KeyCase{"F7GlobalLighting", plat::kVkF7, &g_level.display_flags, kGlobalLighting}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComposeTest, F8FlipsTheArticulatedDancerOnlyWhenItExists) {
  const std::uint32_t display = g_level.display_flags, overlay = g_level.overlay_flags;
  g_level.kept.ginny = nullptr;
  EXPECT_TRUE(PluginWindowProc(fake::FakeWindow(), plat::kWmKeyDown, plat::kVkF8, 0));
  EXPECT_EQ(g_level.display_flags, display);
  EXPECT_EQ(g_level.overlay_flags, overlay);

  Edict* ginny = AllocEdict();
  ginny->flags = kEdictSpawned;  // starts hidden
  g_level.kept.ginny = ginny;
  HandleKeyDown(plat::kVkF8);
  EXPECT_EQ(ginny->flags, static_cast<std::uint32_t>(kEdictSpawned | kEdictVisible));
  HandleKeyDown(plat::kVkF8);
  EXPECT_EQ(ginny->flags, static_cast<std::uint32_t>(kEdictSpawned));
  EXPECT_EQ(g_level.display_flags, display);
}

TEST_F(ComposeTest, EscapePostsQuitAndOtherKeysDoNothing) {
  const std::uint32_t display = g_level.display_flags, overlay = g_level.overlay_flags;
  for (unsigned key : {0x41u, 0x78u /* F9 */, 0x0Du, 0x20u, 0x6Fu}) {
    EXPECT_TRUE(PluginWindowProc(fake::FakeWindow(), plat::kWmKeyDown, key, 0)) << key;
  }
  EXPECT_EQ(g_level.display_flags, display);
  EXPECT_EQ(g_level.overlay_flags, overlay);
  EXPECT_EQ(fake_->quits, 0);

  EXPECT_TRUE(PluginWindowProc(fake::FakeWindow(), plat::kWmKeyDown, plat::kVkEscape, 0));
  EXPECT_EQ(fake_->quits, 1);
  EXPECT_EQ(g_level.display_flags, display);
}

// The screens' pictures under names of their own for a test, put back after.
class ScreenTextures {
 public:
  // Three different names let a recorded vertex be traced to the picture it was drawn with.
  static constexpr int kFont = 21, kConsole = 22, kFlower = 23;
  // The old names are taken in the initializer list, before the body overwrites them, in the order
  // font, console, flower that the destructor's indexes rely on.
  ScreenTextures()
      : saved_{g_font_texture.gl_name, g_console_texture.gl_name, g_flower_texture.gl_name} {
    g_font_texture.gl_name = kFont;
    g_console_texture.gl_name = kConsole;
    g_flower_texture.gl_name = kFlower;
  }
  // Runs even when an ASSERT leaves the test early, so the names do not leak into later tests.
  ~ScreenTextures() {
    g_font_texture.gl_name = saved_[0];
    g_console_texture.gl_name = saved_[1];
    g_flower_texture.gl_name = saved_[2];
  }

 private:
  int saved_[3];
};

// Counts vertices and not shapes, so one quad gives 4.
int CountDrawnWith(int texture) {
  int n = 0;
  for (const auto& v : glrec::Vertices()) n += v.texture == texture;
  return n;
}

TEST_F(ComposeTest, ConsoleBackdropWithTheFramesLevelThenTheViewFromTheIdentity) {
  ScreenTextures textures;
  g_level.display_flags = (kQuietFlags & ~kClearColour) | kShowConsole;
  g_persistent.working_level = 0.75f;  // 0.65 this frame
  g_persistent.console_spin = 10.0f;
  Edict* e = AllocEdict();
  e->flags = kEdictVisible;
  e->scale = 1.0f;
  e->on_draw = PointDraw;
  e->origin[1] = 40.0f;
  e->origin[2] = -10.0f;
  Frame();
  const auto& v = glrec::Vertices();
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(v[0].texture, ScreenTextures::kConsole);
  EXPECT_EQ(v[4].texture, ScreenTextures::kFlower);
  // The flower's corner: scaled by the level, turned by the spin and 36 times the level.
  const double a = (10.0 + 36.0 * 0.65) * M_PI / 180.0;
  EXPECT_NEAR(v[7].eye[0], 0.65 * (5.2 * std::cos(a) - 4.0 * std::sin(a)), 1e-4);
  EXPECT_NEAR(v[7].eye[1], 0.65 * (5.2 * std::sin(a) + 4.0 * std::cos(a)), 1e-4);
  EXPECT_EQ(g_persistent.console_spin, 11.0f);
  // The free camera starts again from the identity: the point is 10 ahead.
  EXPECT_EQ(v[8].primitive, static_cast<GLenum>(GL_POINTS));
  EXPECT_NEAR(v[8].eye[0], 0.0, 1e-6);
  EXPECT_NEAR(v[8].eye[1], 0.0, 1e-6);
  EXPECT_NEAR(v[8].eye[2], -10.0, 1e-6);
  EXPECT_EQ(glrec::CallsNamed("glClear").at(0).args[0], GL_DEPTH_BUFFER_BIT);
}

TEST_F(ComposeTest, F4TwiceSwapsClearingForTheBackdropAndBack) {
  ScreenTextures textures;
  Frame();
  EXPECT_EQ(CountDrawnWith(ScreenTextures::kConsole), 0);
  EXPECT_EQ(glrec::CallsNamed("glClear").at(0).args[0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  EXPECT_TRUE(PluginWindowProc(fake::FakeWindow(), plat::kWmKeyDown, plat::kVkF4, 0));
  Frame();
  EXPECT_EQ(CountDrawnWith(ScreenTextures::kConsole), 4);
  EXPECT_EQ(CountDrawnWith(ScreenTextures::kFlower), 4);
  EXPECT_EQ(glrec::CallsNamed("glClear").at(0).args[0], GL_DEPTH_BUFFER_BIT);

  EXPECT_TRUE(PluginWindowProc(fake::FakeWindow(), plat::kWmKeyDown, plat::kVkF4, 0));
  Frame();
  EXPECT_EQ(CountDrawnWith(ScreenTextures::kConsole), 0);
  EXPECT_EQ(CountDrawnWith(ScreenTextures::kFlower), 0);
  EXPECT_EQ(glrec::CallsNamed("glClear").at(0).args[0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  EXPECT_EQ(g_level.display_flags, kQuietFlags);
}

// Index of the first call of `name` with first argument `arg` from `from`, or -1.
int CallAt(const std::string& name, double arg, int from = 0) {
  // Matching on the first argument tells apart calls that share a name, such as glDisable for
  // texturing and glDisable for depth testing; calls without arguments are passed over.
  const auto& calls = glrec::Calls();
  for (int i = from; i < static_cast<int>(calls.size()); ++i)
    if (calls[i].name == name && !calls[i].args.empty() && calls[i].args[0] == arg) return i;
  return -1;
}

TEST_F(ComposeTest, HudAfterTheEffectsHelpAfterTheDarkeningThenTheSwap) {
  ScreenTextures textures;
  g_level.display_flags = kQuietFlags | kShowHud | kShowHelp;
  g_persistent.fade_value = 0.5f;
  Edict* fx = AllocEffect();
  fx->flags = kEdictVisible;
  fx->on_draw = PointDraw;
  Frame();
  const auto lines = printed::Lines(ScreenTextures::kFont);
  ASSERT_EQ(lines.size(), 4u + 9u);
  EXPECT_EQ(lines[0].text, "[DEBUG]");
  EXPECT_EQ(lines[4].text, "Commands:");
  // Order of the calls: the effect's point, the HUD's strips, the darkening
  // quad (texturing off), the help's strips, the flush.
  const int effects_end = CallAt("glDepthMask", GL_TRUE);
  const int first_text = CallAt("glBindTexture", GL_TEXTURE_2D);
  const int darkening = CallAt("glDisable", GL_TEXTURE_2D, first_text);
  const int help = CallAt("glBindTexture", GL_TEXTURE_2D, darkening);
  const int flush = static_cast<int>(glrec::CallNames().size()) - 1;
  EXPECT_LT(effects_end, first_text);
  EXPECT_LT(first_text, darkening);
  EXPECT_LT(darkening, help);
  EXPECT_LT(help, flush);
  EXPECT_EQ(glrec::CallNames().back(), "glFlush");
  EXPECT_EQ(fake_->swaps, 1);
}

TEST_F(ComposeTest, WithTheHudOffTheHelpLandsInTheSamePlace) {
  ScreenTextures textures;
  g_level.view_angles[1] = 40.0f;  // a view the identity must replace
  g_level.display_flags = kQuietFlags | kShowHud | kShowHelp;
  Frame();
  auto with_hud = printed::Lines(ScreenTextures::kFont);
  ASSERT_EQ(with_hud.size(), 13u);
  g_level.display_flags = kQuietFlags | kShowHelp;
  Frame();
  const auto alone = printed::Lines(ScreenTextures::kFont);
  ASSERT_EQ(alone.size(), 9u);
  for (std::size_t i = 0; i < alone.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(alone[i].text, with_hud[4 + i].text);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(alone[i].first[k], with_hud[4 + i].first[k], 1e-6);
  }
  EXPECT_NEAR(alone[0].first[0], -5.1, 1e-5);
  EXPECT_NEAR(alone[0].first[1], 2.5, 1e-5);
  EXPECT_NEAR(alone[0].first[2], -5.0, 1e-6);
}

}  // namespace
