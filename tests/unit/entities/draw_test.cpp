// The draw passes: which edicts are drawn, the placement and rotation order
// of each pass, the face-camera rule, the colour, the last bound texture and
// the depth state each pass leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "entities/draw.h"
#include "entities/edict.h"
#include "entities/vecmath.h"
#include "glrec.h"
#include "shell/display.h"
#include "shell/level.h"
#include "shell/persistent.h"

namespace {

// What an on_draw saw on entry.
struct Seen {
  Edict* edict;
  bool depth_test;
  bool depth_mask;
  std::array<double, 4> color;
  int last_bound_texture;
  int modelview_depth;
};

std::vector<Seen> g_seen;

// Records its entry state and draws its local origin and the tips of its
// local x, y and z axes.
void MarkerDraw(Edict* self) {
  g_seen.push_back({self, glrec::Enabled(GL_DEPTH_TEST), glrec::DepthMask(), glrec::CurrentColor(),
                    g_persistent.last_bound_texture, glrec::ModelviewDepth()});
  glBegin(GL_POINTS);
  glVertex3f(0, 0, 0);
  glVertex3f(1, 0, 0);
  glVertex3f(0, 1, 0);
  glVertex3f(0, 0, 1);
  glEnd();
}

// Like a figure: turns the depth test on for itself and off again, and
// records the texture it binds.
void FigureDraw(Edict* self) {
  MarkerDraw(self);
  glEnable(GL_DEPTH_TEST);
  if (static_cast<int>(self->texture) != g_persistent.last_bound_texture) {
    glBindTexture(GL_TEXTURE_2D, self->texture);
    g_persistent.last_bound_texture = static_cast<int>(self->texture);
  }
  glDisable(GL_DEPTH_TEST);
}

using Point = std::array<double, 3>;

// Eye-space positions of the four marker vertices of draw number n.
std::array<Point, 4> Marker(int n) {
  std::array<Point, 4> p{};
  const auto& v = glrec::Vertices();
  for (int i = 0; i < 4; ++i) {
    const auto& e = v.at(n * 4 + i).eye;
    p[i] = {e[0], e[1], e[2]};
  }
  return p;
}

void ExpectPoint(const Point& got, const Point& want, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << " component " << i;
}

Edict* Place(Edict* e, float x, float y, float z, std::uint32_t flags = kEdictSpawned | kEdictVisible) {
  e->flags = flags;
  e->origin[0] = x;
  e->origin[1] = y;
  e->origin[2] = z;
  e->scale = 1.0f;
  e->color[0] = e->color[1] = e->color[2] = e->color[3] = 1.0f;
  e->on_draw = MarkerDraw;
  return e;
}

class DrawPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEdictLists();
    glrec::Reset();
    g_seen.clear();
    for (float& a : g_level.view_angles) a = 0.0f;
    g_persistent.last_bound_texture = 7;
  }
  void TearDown() override { ResetEdictLists(); }
};

TEST_F(DrawPassTest, InvisibleOperationlessAndFreeEdictsAreSkippedWithoutGLCalls) {
  for (auto* pass : {&DrawWorldEdicts, &DrawEffectEdicts}) {
    ResetEdictLists();
    glrec::Reset();
    g_seen.clear();
    Edict* (*alloc)() = (pass == &DrawWorldEdicts) ? AllocEdict : AllocEffect;
    Place(alloc(), 1, 2, 3, kEdictSpawned);  // not visible
    Place(alloc(), 1, 2, 3)->on_draw = nullptr;
    Edict* freed = Place(alloc(), 1, 2, 3);
    (pass == &DrawWorldEdicts ? FreeEdict : FreeEffect)(freed);
    alloc();  // fresh: no flags, scale 0
    pass();
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(glrec::Count("glPushMatrix"), 0);
    EXPECT_EQ(glrec::Count("glColor4fv"), 0);
    EXPECT_EQ(glrec::Count("glTranslatef"), 0);
  }
}

TEST_F(DrawPassTest, WorldPassTurnsByYawThenPitchThenRoll) {
  Edict* e = Place(AllocEdict(), 10, 20, 30);
  e->angles[0] = 90;
  e->angles[1] = 90;
  e->scale = 2.0f;
  DrawWorldEdicts();
  ASSERT_EQ(g_seen.size(), 1u);
  const auto m = Marker(0);
  ExpectPoint(m[0], {10, 20, 30}, "origin");
  ExpectPoint(m[2], {12, 20, 30}, "local y");  // Rx(90) y -> z, then Ry(90) z -> x
  ExpectPoint(m[3], {10, 18, 30}, "local z");  // Rx(90) z -> -y

  // The same angles in the effect pass: pitch first, then yaw.
  Edict* fx = Place(AllocEffect(), 10, 20, 30);
  fx->angles[0] = 90;
  fx->angles[1] = 90;
  fx->scale = 2.0f;
  DrawEffectEdicts();
  ASSERT_EQ(g_seen.size(), 2u);
  const auto f = Marker(1);
  ExpectPoint(f[2], {10, 20, 32}, "effect local y");  // Ry(90) y -> y, then Rx(90) y -> z
  ExpectPoint(f[1], {10, 22, 30}, "effect local x");  // Ry(90) x -> -z, then Rx(90) -z -> y
}

TEST_F(DrawPassTest, WorldPlacementMatchesTheAngleConvention) {
  // With no roll an object turned by its angles has its local -z along the
  // forward direction of those angles, its x along right and y along up.
  const float cases[][3] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {-20, 130, 0}, {80, 300, 0}, {-315, 15, 0}};
  for (const auto& a : cases) {
    Edict* e = Place(AllocEdict(), 5, -1, 2);
    for (int k = 0; k < 3; ++k) e->angles[k] = a[k];
  }
  DrawWorldEdicts();
  ASSERT_EQ(g_seen.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(::testing::Message() << "edict " << i);
    float forward[3], right[3], up[3];
    DirectionsFromAngles(g_edicts.slots[i].angles, forward, right, up);
    const auto m = Marker(i);
    ExpectPoint(m[1], {5 + right[0], -1 + right[1], 2 + right[2]}, "local x is right");
    ExpectPoint(m[2], {5 + up[0], -1 + up[1], 2 + up[2]}, "local y is up");
    ExpectPoint(m[3], {5 - forward[0], -1 - forward[1], 2 - forward[2]}, "local z is back");
  }
}

TEST_F(DrawPassTest, WorldRollTurnsAboutTheObjectsOwnZAxisLast) {
  Edict* e = Place(AllocEdict(), 0, 0, 0);
  e->angles[1] = 90;
  e->angles[2] = 90;
  DrawWorldEdicts();
  const auto m = Marker(0);
  ExpectPoint(m[1], {0, 1, 0}, "local x");  // Rz(90) x -> y, Ry keeps y
  ExpectPoint(m[2], {0, 0, 1}, "local y");  // Rz(90) y -> -x, Ry(90) -x -> z
}

TEST_F(DrawPassTest, FaceCameraEffectsShowTheirFaceToTheCamera) {
  g_level.view_angles[0] = -25.0f;
  g_level.view_angles[1] = 140.0f;
  const float eye[3] = {3, 40, -7};
  // The free camera's view, as the frame loads it.
  glLoadIdentity();
  glRotatef(-g_level.view_angles[0], 1, 0, 0);
  glRotatef(-g_level.view_angles[1], 0, 1, 0);
  glRotatef(-g_level.view_angles[2], 0, 0, 1);
  glTranslatef(-eye[0], -eye[1], -eye[2]);

  Edict* a = Place(AllocEffect(), 20, 10, -50, kEdictSpawned | kEdictVisible | kEdictFaceCamera);
  a->angles[0] = 70;
  a->angles[1] = 10;
  Edict* b = Place(AllocEffect(), -60, 35, 15, kEdictSpawned | kEdictVisible | kEdictFaceCamera | kEdictBallistic);
  b->angles[0] = -15;
  b->angles[1] = 250;
  b->angles[2] = 90;  // its own roll still turns it in the face plane
  DrawEffectEdicts();
  ASSERT_EQ(g_seen.size(), 2u);

  const auto ma = Marker(0);
  ExpectPoint({ma[1][0] - ma[0][0], ma[1][1] - ma[0][1], ma[1][2] - ma[0][2]}, {1, 0, 0}, "a: x right");
  ExpectPoint({ma[2][0] - ma[0][0], ma[2][1] - ma[0][1], ma[2][2] - ma[0][2]}, {0, 1, 0}, "a: y up");
  ExpectPoint({ma[3][0] - ma[0][0], ma[3][1] - ma[0][1], ma[3][2] - ma[0][2]}, {0, 0, 1}, "a: z to eye");

  const auto mb = Marker(1);
  ExpectPoint({mb[1][0] - mb[0][0], mb[1][1] - mb[0][1], mb[1][2] - mb[0][2]}, {0, 1, 0}, "b: x up (rolled)");
  ExpectPoint({mb[3][0] - mb[0][0], mb[3][1] - mb[0][1], mb[3][2] - mb[0][2]}, {0, 0, 1}, "b: z to eye");

  // Without the bit the same effect keeps its own pitch and yaw.
  glrec::Reset();
  g_seen.clear();
  b->flags &= ~kEdictFaceCamera;
  DrawEffectEdicts();
  const auto own = Marker(1);
  EXPECT_GT(std::abs(own[3][2] - own[0][2] - 1.0), 0.1);
}

TEST_F(DrawPassTest, PassesSetColourPushAndPopAndResetTheLastBoundTexture) {
  Edict* e = Place(AllocEdict(), 0, 0, 0);
  e->color[0] = 0.25f;
  e->color[1] = 0.5f;
  e->color[2] = 0.75f;
  e->color[3] = 0.125f;
  Edict* fx = Place(AllocEffect(), 0, 0, 0);
  fx->color[3] = 0.5f;

  const int depth_before = glrec::ModelviewDepth();
  DrawWorldEdicts();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].color, (std::array<double, 4>{0.25, 0.5, 0.75, 0.125}));
  EXPECT_EQ(g_seen[0].last_bound_texture, -1);
  EXPECT_EQ(g_seen[0].modelview_depth, depth_before + 1);
  EXPECT_EQ(glrec::ModelviewDepth(), depth_before);

  g_persistent.last_bound_texture = 12;
  DrawEffectEdicts();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].color[3], 0.5);
  EXPECT_EQ(g_seen[1].last_bound_texture, -1);
  EXPECT_EQ(glrec::ModelviewDepth(), depth_before);

  const std::vector<std::string> world_edict = {"glPushMatrix", "glTranslatef", "glRotatef", "glRotatef",
                                                "glRotatef",    "glScalef",     "glColor4fv"};
  auto names = glrec::CallNames();
  auto first_push = std::find(names.begin(), names.end(), "glPushMatrix");
  ASSERT_NE(first_push, names.end());
  EXPECT_EQ(std::vector<std::string>(first_push, first_push + 7), world_edict);
  EXPECT_EQ(glrec::CallsNamed("glRotatef")[0].args, (std::vector<double>{0, 0, 1, 0}));
  EXPECT_EQ(glrec::CallsNamed("glRotatef")[1].args, (std::vector<double>{0, 1, 0, 0}));
}

TEST_F(DrawPassTest, ConsecutiveEdictsOfOneTextureBindOnce) {
  for (int i = 0; i < 4; ++i) {
    Edict* e = Place(AllocEdict(), static_cast<float>(i), 0, 0);
    e->on_draw = FigureDraw;
    e->texture = (i < 3) ? 5 : 9;
  }
  DrawWorldEdicts();
  DrawWorldEdicts();
  const auto binds = glrec::CallsNamed("glBindTexture");
  ASSERT_EQ(binds.size(), 4u);  // 5, 9 in each pass: each pass starts unknown
  EXPECT_EQ(binds[0].args[1], 5);
  EXPECT_EQ(binds[1].args[1], 9);
  EXPECT_EQ(binds[2].args[1], 5);
}

TEST_F(DrawPassTest, DepthStateOnEntryToOnDrawAndAfterEachPass) {
  glEnable(GL_DEPTH_TEST);
  Edict* a = Place(AllocEdict(), 0, 0, 0);
  a->on_draw = FigureDraw;
  Place(AllocEdict(), 0, 0, 0);
  DrawWorldEdicts();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_FALSE(g_seen[0].depth_test);
  EXPECT_FALSE(g_seen[1].depth_test);
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glrec::DepthMask());

  Place(AllocEffect(), 0, 0, 0);
  DrawEffectEdicts();
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_TRUE(g_seen[2].depth_test);
  EXPECT_FALSE(g_seen[2].depth_mask);
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glrec::DepthMask());

  // The same with no effects at all.
  ResetEdictLists();
  glEnable(GL_DEPTH_TEST);
  DrawEffectEdicts();
  EXPECT_FALSE(glrec::Enabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glrec::DepthMask());
}

TEST_F(DrawPassTest, ScaleZeroIsDrawnDegenerate) {
  Place(AllocEdict(), 4, 5, 6)->scale = 0.0f;
  DrawWorldEdicts();
  ASSERT_EQ(g_seen.size(), 1u);
  const auto m = Marker(0);
  for (const Point& p : m) ExpectPoint(p, {4, 5, 6}, "collapsed");
}

// Allocates a visible edict ahead of itself once.
void SpawnAhead(Edict* self) {
  MarkerDraw(self);
  if (g_edicts.count == 1) Place(AllocEdict(), 1, 1, 1);
}

TEST_F(DrawPassTest, WorldPassReReadsTheCount) {
  Place(AllocEdict(), 0, 0, 0)->on_draw = SpawnAhead;
  DrawWorldEdicts();
  EXPECT_EQ(g_seen.size(), 2u);
}

// The articulated dancer glows over the hall: the world pass draws her after
// every other edict, whatever her slot, and still once, and only when shown.
TEST_F(DrawPassTest, WorldPassDrawsTheArticulatedDancerLast) {
  const KeptEdicts kept = g_level.kept;
  Edict* first = Place(AllocEdict(), 0, 0, 0);
  Edict* ginny = Place(AllocEdict(), 0, 0, -100);
  Edict* frame = Place(AllocEdict(), 0, 24, -160);
  g_level.kept.ginny = ginny;
  DrawWorldEdicts();
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].edict, first);
  EXPECT_EQ(g_seen[1].edict, frame);
  EXPECT_EQ(g_seen[2].edict, ginny);
  ExpectPoint(Marker(2)[0], {0, 0, -100}, "her placement");

  g_seen.clear();
  ginny->flags &= ~kEdictVisible;  // hidden: not drawn at all
  DrawWorldEdicts();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].edict, frame);
  g_level.kept = kept;
}

}  // namespace
