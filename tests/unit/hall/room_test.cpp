// The room: its four textures and their failures, the floor with its opening
// and uneven texture coordinates, the walls facing in, the turning disco
// light at the beat level's opacity, the colour cycle with its sentinel start
// and its turns, and where the frame draws the room and steps the colour.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/skin.h"
#include "entities/draw.h"
#include "entities/edict.h"
#include "entities/random.h"
#include "fake_platform.h"
#include "frame/beat.h"
#include "frame/compose.h"
#include "frame/world.h"
#include "glrec.h"
#include "hall/room.h"
#include "saved_globals.h"
#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/level.h"
#include "shell/persistent.h"
#include "shell/plugin.h"
#include "world_art.h"

namespace {

using Vec3 = std::array<double, 3>;

class RoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &world_art::FreshPlugin();
    ResetTextureNameCounter();
  }

  // Every pixel of the texture uploaded under a name, or a failure.
  static void ExpectImage(int name, world_art::Rgba colour) {
    const glrec::Texture* t = glrec::TextureImage(name);
    ASSERT_NE(t, nullptr) << name;
    ASSERT_FALSE(t->pixels.empty());
    for (std::size_t i = 0; i < t->pixels.size(); i += 4) {
      ASSERT_EQ(t->pixels[i], colour.r) << name;
      ASSERT_EQ(t->pixels[i + 1], colour.g) << name;
      ASSERT_EQ(t->pixels[i + 2], colour.b) << name;
      ASSERT_EQ(t->pixels[i + 3], colour.a) << name;
    }
  }
  static double Parameter(int name, GLenum pname) {
    const glrec::Texture* t = glrec::TextureImage(name);
    double value = -1;
    if (t)
      for (const auto& p : t->parameters)
        if (p.first == pname) value = p.second;
    return value;
  }

  support::SavedGlobals saved_;
  fake::State* fake_ = nullptr;
};

TEST_F(RoomTest, FourTexturesInOrderWithTheirModesAndWraps) {
  g_level.texture_name_counter = 5;  // names are taken from the counter, in order
  LoadRoomTextures();
  EXPECT_TRUE(fake_->boxes.empty());
  EXPECT_EQ(glrec::Count("glTexImage2D"), 4);
  EXPECT_EQ(g_level.texture_name_counter, 9);
  ExpectImage(5, world_art::kFloorColour);
  ExpectImage(6, world_art::kWallColour);
  ExpectImage(7, world_art::kWallColour);  // the chrome texture: a second upload of the wall
  EXPECT_EQ(g_level.chrome_texture, 7);
  for (int name : {5, 6, 7}) {
    EXPECT_EQ(Parameter(name, GL_TEXTURE_WRAP_S), GL_REPEAT) << name;
    EXPECT_EQ(Parameter(name, GL_TEXTURE_WRAP_T), GL_REPEAT) << name;
  }
  EXPECT_EQ(Parameter(8, GL_TEXTURE_WRAP_S), GL_CLAMP);
  EXPECT_EQ(Parameter(8, GL_TEXTURE_WRAP_T), GL_CLAMP);

  // The disco light cuts pure black out and keeps everything else opaque.
  const glrec::Texture* disco = glrec::TextureImage(8);
  ASSERT_NE(disco, nullptr);
  ASSERT_EQ(disco->width, 4);
  int clear = 0, opaque = 0;
  for (std::size_t i = 0; i < disco->pixels.size(); i += 4) {
    const bool black = disco->pixels[i] == 0 && disco->pixels[i + 1] == 0 && disco->pixels[i + 2] == 0;
    EXPECT_EQ(disco->pixels[i + 3], black ? 0 : 255);
    (black ? clear : opaque)++;
  }
  EXPECT_EQ(clear, 9);
  EXPECT_EQ(opaque, 7);
}

TEST_F(RoomTest, AnImageThatCannotBeReadIsReportedAndTheOthersAreStillMade) {
  struct Case {
    const char* file;
    const char* message;  // the first report of the run
  };
  const Case cases[] = {
      {"floor7.tga", "TGA LOAD: Floor 'c:/Glimmerax/gfx/floor7.tga' could not be loaded.\n"},
      {"wall.tga", "TGA LOAD: Wall 'c:/Glimmerax/gfx/wall.tga' could not be loaded.\n"},
      {"discolight.tga", "TGA LOAD: DiscoLight 'c:/Glimmerax/gfx/discolight.tga' could not be loaded.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const assetfiles::TempRoot art;  // "c:/Glimmerax/" while it lives
    world_art::WriteWorldArt(art);
    std::filesystem::remove(art.HostPath(c.file));
    fake_ = &fake::Install();
    glrec::Reset();
    g_persistent.report_guard = 0;
    ResetTextureNameCounter();

    LoadRoomTextures();
    ASSERT_EQ(fake_->boxes.size(), 1u);
    EXPECT_EQ(fake_->boxes[0].text, c.message);
    EXPECT_EQ(fake_->boxes[0].caption, "Plug-In: ERROR");
    EXPECT_EQ(glrec::Count("glTexImage2D"), 4);
    EXPECT_EQ(g_level.texture_name_counter, 4);
  }
}

// The floor's four strips and the walls, in room units (s, t, x, y, z).
struct Corner {
  double s, t, x, y, z;
};
const Corner kFloorCorners[16] = {
    {0, 4.5, -400, 0, -20}, {10, 4.5, 400, 0, -20}, {0, 0, -400, 0, -400},   {10, 0, 400, 0, -400},
    {0, 10, -400, 0, 400},  {10, 10, 400, 0, 400},  {0, 5.5, -400, 0, 20},   {10, 5.5, 400, 0, 20},
    {0, 5.5, -400, 0, 20},  {4.5, 5.5, -20, 0, 20}, {0, 4.5, -400, 0, -20},  {4.5, 4.5, -20, 0, -20},
    {5.5, 5.5, 20, 0, 20},  {10, 5.5, 400, 0, 20},  {5.5, 4.5, 20, 0, -20},  {10, 4.5, 400, 0, -20},
};
const Corner kWallCorners[16] = {
    {0, 1, 400, 120, -400},  {0, 0, 400, 0, -400},  {1, 1, 400, 120, 400},  {1, 0, 400, 0, 400},
    {1, 1, -400, 120, 400},  {1, 0, -400, 0, 400},  {0, 1, -400, 120, -400}, {0, 0, -400, 0, -400},
    {0, 1, 400, 120, 400},   {0, 0, 400, 0, 400},   {1, 1, -400, 120, 400},  {1, 0, -400, 0, 400},
    {1, 1, -400, 120, -400}, {1, 0, -400, 0, -400}, {0, 1, 400, 120, -400},  {0, 0, 400, 0, -400},
};

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 Eye(const glrec::Vertex& v) { return {v.eye[0], v.eye[1], v.eye[2]}; }
// The front side of a strip's first triangle (counter-clockwise in front).
Vec3 FrontOf(const std::vector<glrec::Vertex>& v, std::size_t first) {
  return Cross(Sub(Eye(v[first + 1]), Eye(v[first])), Sub(Eye(v[first + 2]), Eye(v[first])));
}

TEST_F(RoomTest, FloorWithItsOpeningThenWallsFacingInThenTheDiscoLight) {
  LoadRoomTextures();  // names 0 floor, 1 wall, 2 chrome, 3 disco light
  glrec::Reset();
  g_level.beat_level = 0.6f;
  g_level.disco_colour[0] = 0.25f;
  g_level.disco_colour[1] = 0.5f;
  g_level.disco_colour[2] = 0.75f;
  g_persistent.disco_light_angle = 30.0f;
  DrawRoom();

  const auto& v = glrec::Vertices();
  ASSERT_EQ(v.size(), 36u);
  for (const auto& vertex : v) EXPECT_EQ(vertex.primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
  EXPECT_EQ(glrec::Count("glBegin"), 9);

  // Floor: world units are 0.4 room units, texture coordinates as laid.
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const Corner& c = kFloorCorners[i];
    EXPECT_EQ(v[i].texture, 0);
    EXPECT_NEAR(v[i].tex[0], c.s, 1e-6);
    EXPECT_NEAR(v[i].tex[1], c.t, 1e-6);
    EXPECT_NEAR(v[i].eye[0], 0.4 * c.x, 1e-4);
    EXPECT_NEAR(v[i].eye[1], 0.4 * c.y, 1e-4);
    EXPECT_NEAR(v[i].eye[2], 0.4 * c.z, 1e-4);
    EXPECT_EQ(v[i].color, (std::array<double, 4>{1, 1, 1, 1}));
  }
  for (std::size_t strip = 0; strip < 4; ++strip) {
    const Vec3 n = FrontOf(v, strip * 4);
    EXPECT_GT(n[1], 0) << "floor strip " << strip << " faces up";
  }
  // No floor triangle covers the opening's centre, and one covers a point just outside it.
  auto covers = [&](double x, double z) {
    for (std::size_t strip = 0; strip < 4; ++strip)
      for (std::size_t k = 0; k < 2; ++k) {
        const Vec3 a = Eye(v[strip * 4 + k]), b = Eye(v[strip * 4 + k + 1]), c = Eye(v[strip * 4 + k + 2]);
        auto side = [&](const Vec3& p, const Vec3& q) {
          return (q[0] - p[0]) * (z - p[2]) - (q[2] - p[2]) * (x - p[0]);
        };
        const double d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
        if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
      }
    return false;
  };
  EXPECT_FALSE(covers(0, 0));
  EXPECT_FALSE(covers(7.9, -7.9));
  EXPECT_TRUE(covers(8.1, 0));
  EXPECT_TRUE(covers(0, -8.1));
  EXPECT_TRUE(covers(-159, 159));

  // Walls: each corner where it is laid, with its texture coordinates.
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(16 + i);
    const Corner& c = kWallCorners[i];
    const glrec::Vertex& w = v[16 + i];
    EXPECT_NEAR(w.tex[0], c.s, 1e-6);
    EXPECT_NEAR(w.tex[1], c.t, 1e-6);
    EXPECT_NEAR(w.eye[0], 0.4 * c.x, 1e-4);
    EXPECT_NEAR(w.eye[1], 0.4 * c.y, 1e-4);
    EXPECT_NEAR(w.eye[2], 0.4 * c.z, 1e-4);
    EXPECT_EQ(w.color, (std::array<double, 4>{1, 1, 1, 1}));
  }
  // Walls: 48 high on the room's edges, each facing the middle.
  for (std::size_t strip = 0; strip < 4; ++strip) {
    const std::size_t first = 16 + strip * 4;
    Vec3 centre{0, 0, 0};
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(v[first + k].texture, 1);
      EXPECT_TRUE(v[first + k].eye[1] == 0 || std::fabs(v[first + k].eye[1] - 48) < 1e-4);
      for (int a = 0; a < 3; ++a) centre[a] += v[first + k].eye[a] / 4;
    }
    EXPECT_NEAR(std::max(std::fabs(centre[0]), std::fabs(centre[2])), 160, 1e-3);
    const Vec3 n = FrontOf(v, first);
    EXPECT_LT(n[0] * centre[0] + n[2] * centre[2], 0) << "wall " << strip << " faces in";
  }

  // The disco light: turned by the angle, 0.8 of the room, coloured by the
  // disco colour with the beat level as alpha.
  const double turn = 30.0 * M_PI / 180.0;
  const Corner disco[4] = {{0, 1, -400, 0, 400}, {1, 1, 400, 0, 400}, {0, 0, -400, 0, -400}, {1, 0, 400, 0, -400}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const glrec::Vertex& d = v[32 + i];
    EXPECT_EQ(d.texture, 3);
    EXPECT_NEAR(d.tex[0], disco[i].s, 1e-6);
    EXPECT_NEAR(d.tex[1], disco[i].t, 1e-6);
    const double x = 0.32 * disco[i].x, z = 0.32 * disco[i].z;
    EXPECT_NEAR(d.eye[0], std::cos(turn) * x + std::sin(turn) * z, 1e-3);
    EXPECT_NEAR(d.eye[1], 0, 1e-4);
    EXPECT_NEAR(d.eye[2], -std::sin(turn) * x + std::cos(turn) * z, 1e-3);
    EXPECT_NEAR(d.color[0], 0.25, 1e-6);
    EXPECT_NEAR(d.color[1], 0.5, 1e-6);
    EXPECT_NEAR(d.color[2], 0.75, 1e-6);
    EXPECT_NEAR(d.color[3], 0.6, 1e-6);
  }
  EXPECT_EQ(g_persistent.disco_light_angle, 32.0f);

  // Depth test on for floor and walls, off for the light and after.
  const auto names = glrec::CallNames();
  const auto& calls = glrec::Calls();
  int depth_on = -1, depth_off = -1, first_begin = -1, last_begin = -1;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    if (names[i] == "glEnable" && calls[i].args[0] == GL_DEPTH_TEST && depth_on < 0) depth_on = i;
    if (names[i] == "glDisable" && calls[i].args[0] == GL_DEPTH_TEST) depth_off = i;
    if (names[i] == "glBegin") {
      if (first_begin < 0) first_begin = i;
      last_begin = i;
    }
  }
  ASSERT_GE(depth_on, 0);
  ASSERT_GE(depth_off, 0);
  EXPECT_LT(depth_on, first_begin);
  EXPECT_LT(depth_off, last_begin);
  int begins_before_off = 0;
  for (int i = 0; i < depth_off; ++i) begins_before_off += names[i] == "glBegin";
  EXPECT_EQ(begins_before_off, 8);
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_EQ(glrec::ModelviewDepth(), 1);
  EXPECT_EQ(glrec::Modelview(), glrec::Identity());
}

TEST_F(RoomTest, TheDiscoLightTurnsTwoDegreesPerDrawnRoomWhateverTheMusic) {
  g_persistent.disco_light_angle = 0.0f;
  std::vector<double> turns;
  for (float beat : {0.0f, 1.5f, 0.15f}) {
    g_level.beat_level = beat;
    glrec::Reset();
    DrawRoom();
    const auto rotations = glrec::CallsNamed("glRotatef");
    ASSERT_EQ(rotations.size(), 1u);
    EXPECT_EQ(rotations[0].args, (std::vector<double>{turns.size() * 2.0, 0, 1, 0}));
    turns.push_back(rotations[0].args[0]);
    EXPECT_NEAR(glrec::Vertices().back().color[3], beat, 1e-6);
  }
  EXPECT_EQ(g_persistent.disco_light_angle, 6.0f);
}

// The cycle's state as the test sets it.
DiscoCycle Cycle(float r, float g, float b, float rs, float gs, float bs) { return {r, g, b, rs, gs, bs}; }

TEST_F(RoomTest, TheCycleStartsFromThreeRandomBitsOnlyAtTheSentinel) {
  for (std::uint32_t seed : {1u, 7u, 12345u, 99991u, 0xDEADBEEFu, 424242u, 31u, 8u}) {
    SCOPED_TRACE(seed);
    SeedRandom(seed);
    const int red = Random() & 1, green = Random() & 1, blue = Random() & 1;
    const int fourth = Random();

    SeedRandom(seed);
    g_persistent.disco_cycle = kDiscoCycleAtLoad;
    CycleDiscoColour();
    // A start at 0 rises at once; a start at 1 holds and its step turns.
    const DiscoCycle& c = g_persistent.disco_cycle;
    EXPECT_FLOAT_EQ(c.red, red ? 1.0f : 0.07f);
    EXPECT_FLOAT_EQ(c.green, green ? 1.0f : 0.03f);
    EXPECT_FLOAT_EQ(c.blue, blue ? 1.0f : 0.04f);
    EXPECT_FLOAT_EQ(c.red_step, red ? -0.07f : 0.07f);
    EXPECT_FLOAT_EQ(c.green_step, green ? -0.03f : 0.03f);
    EXPECT_FLOAT_EQ(c.blue_step, blue ? -0.04f : 0.04f);
    EXPECT_EQ(g_level.disco_colour[0], c.red);
    EXPECT_EQ(g_level.disco_colour[1], c.green);
    EXPECT_EQ(g_level.disco_colour[2], c.blue);
    EXPECT_EQ(Random(), fourth);  // three draws, no more

    // Started: no further draws.
    SeedRandom(seed);
    const int first = Random();
    SeedRandom(seed);
    CycleDiscoColour();
    EXPECT_EQ(Random(), first);
  }
}

TEST_F(RoomTest, TheSentinelIsComparedExactly) {
  SeedRandom(5);
  const int first = Random();
  SeedRandom(5);
  g_persistent.disco_cycle = kDiscoCycleAtLoad;
  g_persistent.disco_cycle.red = std::nextafter(kDiscoCycleNotStarted, 1000.0f);
  CycleDiscoColour();
  EXPECT_EQ(Random(), first);
  EXPECT_EQ(g_persistent.disco_cycle.green, 0.03f);
}

TEST_F(RoomTest, AtATurnTheComponentHoldsOneStepAndABoundValueStays) {
  struct Case {
    DiscoCycle start;
    std::vector<std::array<float, 3>> steps;  // values after each step
  };
  const Case cases[] = {
      // Red over 1 is taken back, and falls from the next step on.
      {Cycle(0.98f, 0.5f, 0.5f, 0.07f, 0.0f, 0.0f), {{0.98f, 0.5f, 0.5f}, {0.98f - 0.07f, 0.5f, 0.5f}}},
      // Green under 0 likewise.
      {Cycle(0.5f, 0.02f, 0.5f, 0.0f, -0.03f, 0.0f), {{0.5f, 0.02f, 0.5f}, {0.5f, 0.02f + 0.03f, 0.5f}}},
      // Blue lands on 1 exactly: it stays, its step unturned, and turns one step later.
      {Cycle(0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f), {{0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f}}},
      // And on 0.
      {Cycle(0.5f, 0.5f, 0.5f, -0.5f, 0.0f, 0.0f), {{0.0f, 0.5f, 0.5f}, {0.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}},
  };
  for (const Case& c : cases) {
    g_persistent.disco_cycle = c.start;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      CycleDiscoColour();
      for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(g_level.disco_colour[k], c.steps[i][k]) << k;
    }
  }
}

TEST_F(RoomTest, EachComponentWandersWithinItsBoundsAtItsOwnSpeed) {
  g_persistent.disco_cycle = Cycle(0.0f, 0.0f, 0.0f, 0.07f, 0.03f, 0.04f);
  std::array<int, 3> turns{};
  std::array<float, 3> last{};
  std::array<int, 3> first_top{-1, -1, -1};
  for (int step = 1; step <= 400; ++step) {
    CycleDiscoColour();
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(g_level.disco_colour[k], 0.0f);
      EXPECT_LE(g_level.disco_colour[k], 1.0f);
      if (step > 1 && std::fabs(g_level.disco_colour[k] - last[k]) < 1e-5f) {
        ++turns[k];
        if (first_top[k] < 0) first_top[k] = step;
      }
      last[k] = g_level.disco_colour[k];
    }
  }
  // Red reaches 0.98 in 14 steps and holds at the 15th; green and blue hold
  // about when they would pass 1.
  EXPECT_EQ(first_top[0], 15);
  EXPECT_NEAR(first_top[1], 34, 1);
  EXPECT_NEAR(first_top[2], 26, 1);
  EXPECT_GT(turns[0], turns[2]);
  EXPECT_GT(turns[2], turns[1]);
}

// The frame draws the room after the view and before the world pass, then
// steps the colour, each behind its own display flag.
class RoomInFrameTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    ResetEdictLists();
    g_level.kept = KeptEdicts{};
    g_persistent.fade_value = 0.0f;
    g_persistent.working_level = 0.15f;
    for (float& v : g_level.view_angles) v = 0.0f;
    g_level.view_origin[0] = 0.0f;
    g_level.view_origin[1] = 40.0f;
    g_level.view_origin[2] = 0.0f;
    Edict* marker = AllocEdict();
    marker->flags = kEdictVisible;
    marker->scale = 1.0f;
    marker->on_draw = [](Edict*) { g_vertices_before_world_pass = static_cast<int>(glrec::Vertices().size()); };
    g_vertices_before_world_pass = -1;
  }
  void TearDown() override { ResetEdictLists(); }
  static int g_vertices_before_world_pass;
};
int RoomInFrameTest::g_vertices_before_world_pass = -1;

TEST_F(RoomInFrameTest, RoomUnderTheViewBeforeTheWorldPassThenTheColourStep) {
  g_level.display_flags = kClearColour | kShowRoom | kCycleColour;
  g_persistent.disco_cycle = Cycle(0.5f, 0.5f, 0.5f, 0.1f, 0.0f, -0.1f);
  g_level.disco_colour[0] = g_level.disco_colour[1] = g_level.disco_colour[2] = 0.0f;
  VisModule module{};
  ComposeFrame(&module);
  const auto& v = glrec::Vertices();
  ASSERT_EQ(g_vertices_before_world_pass, 36);
  EXPECT_NEAR(v[0].eye[1], -40.0, 1e-4);  // the floor, seen from 40 up
  // The light shows the colour of the step before; the step follows it.
  EXPECT_EQ(v[35].color[0], 0.0);
  EXPECT_FLOAT_EQ(g_level.disco_colour[0], 0.6f);
  EXPECT_FLOAT_EQ(g_level.disco_colour[2], 0.4f);

  // Without the room bit nothing of the room is drawn, and the colour still steps.
  glrec::Reset();
  g_level.display_flags = kClearColour | kCycleColour;
  ComposeFrame(&module);
  EXPECT_EQ(g_vertices_before_world_pass, 0);
  EXPECT_FLOAT_EQ(g_level.disco_colour[0], 0.7f);

  // Without the cycle bit the colour keeps its last value.
  glrec::Reset();
  g_level.display_flags = kClearColour | kShowRoom;
  ComposeFrame(&module);
  EXPECT_EQ(g_vertices_before_world_pass, 36);
  EXPECT_FLOAT_EQ(g_level.disco_colour[0], 0.7f);
  EXPECT_FLOAT_EQ(glrec::Vertices()[35].color[0], 0.7f);
}

}  // namespace
