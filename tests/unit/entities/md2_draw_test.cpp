// The drawing of an edict's MD2 model: the frame advance, the blend of every
// corner, the figure skip and the shadow.
#include "entities/md2_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "assets/md2.h"
#include "entities/edict.h"
#include "fake_platform.h"
#include "glrec.h"
#include "shell/fatal.h"
#include "shell/level.h"
#include "shell/persistent.h"

namespace {

void SetVertices(MD2Frame& frame, std::initializer_list<float> values) { std::copy(values.begin(), values.end(), frame.verts); }

// A model whose frame f has its vertex 0 at (f, 2f, 3f), vertex 1 at
// (10f, 0, 0) and vertex 2 at (0, 0, 0), one triangle (0, 1, 2).
CMD2* CountingModel(int frames) {
  CMD2* model = new CMD2;
  model->AllocateFrames(frames, 3);
  model->num_tris = 1;
  model->triangles.push_back({{0, 1, 2}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}});
  for (int f = 0; f < frames; ++f) {
    const float v = static_cast<float>(f);
    SetVertices(model->frames[f], {v, 2 * v, 3 * v, 10 * v, 0, 0, 0, 0, 0});
  }
  return model;
}

class MD2DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Install();
    glrec::Reset();
    g_persistent.report_guard = 0;
    ResetCMD2Library();
    g_level.animation_phase = 0.0f;
    model_ = CountingModel(12);
    SpawnCMD2("c:/Glimmerax/gfx/count.md2", model_);
    edict_ = Edict{};
    edict_.model = model_;
  }
  void SetFrames(int frame, int next, int end, int loop) {
    edict_.frame = frame;
    edict_.next_frame = next;
    edict_.end_frame = end;
    edict_.loop_frame = loop;
  }
  // The object-space position of corner 0 of the last drawing.
  std::array<double, 3> Corner0() const { return glrec::Vertices().at(glrec::Vertices().size() - 3).object; }

  void TearDown() override {
    ResetCMD2Library();
    g_persistent.report_guard = 0;
    g_level.animation_phase = 0.0f;
    g_level.camera_edict = nullptr;
  }

  CMD2* model_ = nullptr;
  Edict edict_{};
};

TEST_F(MD2DrawTest, HalfPhaseBlendsHalfway) {
  SetFrames(0, 2, 5, 0);
  g_level.animation_phase = 0.5f;
  SetVertices(model_->frames[2], {2, 4, 6, 0, 0, 0, 0, 0, 0});
  DrawCMD2(&edict_);
  EXPECT_EQ(glrec::Count("glBegin"), 1);
  EXPECT_EQ(glrec::CallsNamed("glBegin")[0].args[0], GL_TRIANGLES);
  ASSERT_EQ(glrec::Vertices().size(), 3u);
  EXPECT_EQ(Corner0(), (std::array<double, 3>{1, 2, 3}));
  // Each corner's texture coordinate is set before its vertex.
  auto names = glrec::CallNames();
  std::erase(names, "glGetFloatv");  // the figure skip's matrix reads
  EXPECT_EQ(names, (std::vector<std::string>{"glBegin", "glTexCoord2f", "glVertex3f", "glTexCoord2f", "glVertex3f",
                                             "glTexCoord2f", "glVertex3f", "glEnd"}));
  EXPECT_EQ(glrec::Vertices()[1].tex, (std::array<double, 2>{0.3f, 0.4f}));
  EXPECT_EQ(edict_.frame, 0);  // below 1 the frames stay
  EXPECT_EQ(edict_.next_frame, 2);
}

// Vertices shared by several corners, named in scattered order, some by no
// corner: every corner reaches GL as its own vertex's blend, computed in
// single precision exactly as k * A + w * B, whatever was drawn before with
// the same model.
TEST_F(MD2DrawTest, EveryCornerTakesItsVertexBlendToTheBit) {
  constexpr int kVerts = 7;
  constexpr int kFrames = 4;
  CMD2* shared = new CMD2;
  shared->AllocateFrames(kFrames, kVerts);
  const std::vector<std::array<std::int32_t, 3>> corners = {{6, 0, 3}, {3, 3, 1}, {0, 6, 2}, {5, 1, 6}, {2, 2, 2}};
  for (const auto& c : corners) shared->triangles.push_back({{c[0], c[1], c[2]}, {0, 0, 0, 0, 0, 0}});
  shared->num_tris = static_cast<std::int32_t>(corners.size());
  for (int f = 0; f < kFrames; ++f)
    for (int i = 0; i < 3 * kVerts; ++i) shared->frames[f].verts[i] = 0.1f * static_cast<float>((i * 37 + f * 11) % 23) - 1.3f / static_cast<float>(f + 1);
  SpawnCMD2("c:/Glimmerax/gfx/shared.md2", shared);
  edict_.model = shared;

  struct Case {
    float phase;
    int frame, next;   // before the drawing
    int drawn_a, drawn_b;  // the key frames blended
    float w;           // the weight drawn
  };
  const Case cases[] = {
      {0.5f, 0, 1, 0, 1, 0.5f}, {0.25f, 2, 3, 2, 3, 0.25f}, {0.7f, 3, 1, 3, 1, 0.7f},
      {1.0f, 1, 2, 2, 3, 0.0f},  // advances, drawn on the new frame
      {0.5f, 1, 2, 1, 2, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << " frames " << c.frame << ", " << c.next);
    SetFrames(c.frame, c.next, kFrames - 1, 0);
    g_level.animation_phase = c.phase;
    glrec::Reset();
    DrawCMD2(&edict_);
    ASSERT_EQ(glrec::Vertices().size(), 3 * corners.size());
    const float* a = shared->frames[c.drawn_a].verts;
    const float* b = shared->frames[c.drawn_b].verts;
    const float k = 1.0f - c.w;
    for (std::size_t t = 0; t < corners.size(); ++t) {
      for (int corner = 0; corner < 3; ++corner) {
        const int i = corners[t][corner];
        std::array<double, 3> want;
        for (int x = 0; x < 3; ++x) want[x] = static_cast<float>(k * a[3 * i + x] + c.w * b[3 * i + x]);
        EXPECT_EQ(glrec::Vertices()[3 * t + corner].object, want) << "triangle " << t << " corner " << corner;
      }
    }
  }
}

TEST_F(MD2DrawTest, FullPhaseAdvancesAndDrawsOnTheNewFrame) {
  SetFrames(3, 4, 8, -1);
  g_level.animation_phase = 1.0f;
  DrawCMD2(&edict_);
  EXPECT_EQ(edict_.frame, 4);
  EXPECT_EQ(edict_.next_frame, 5);
  EXPECT_EQ(Corner0(), (std::array<double, 3>{4, 8, 12}));
  EXPECT_EQ(g_level.animation_phase, 1.0f);  // Render resets the phase, not the drawing
}

TEST_F(MD2DrawTest, AdvanceRulesGiveTheSequences) {
  struct Case {
    const char* name;
    int frame, next, end, loop;
    std::vector<std::array<int, 2>> pairs;
  };
  const Case cases[] = {
      {"loop closes from 3 back to 0", 0, 1, 3, 0, {{1, 2}, {2, 3}, {3, 0}, {0, 1}, {1, 2}}},
      {"last frame held", 0, 1, 3, -1, {{1, 2}, {2, 3}, {3, 3}, {3, 3}}},
      {"shortened under the current frame", 9, 10, 5, 2, {{2, 3}, {3, 4}}},
      {"shortened with no loop", 9, 10, 5, -1, {{5, 5}, {5, 5}}},
      {"held frame stays for ever", 7, 7, 7, -1, {{7, 7}, {7, 7}, {7, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFrames(c.frame, c.next, c.end, c.loop);
    g_level.animation_phase = 1.0f;
    for (const auto& pair : c.pairs) {
      DrawCMD2(&edict_);
      EXPECT_EQ(edict_.frame, pair[0]);
      EXPECT_EQ(edict_.next_frame, pair[1]);
    }
  }
}

TEST_F(MD2DrawTest, NoSkinOrNoModelDrawsNothingAndKeepsTheFrames) {
  SetFrames(1, 2, 5, 0);
  g_level.animation_phase = 1.0f;
  edict_.skin = -1;
  DrawCMD2(&edict_);
  DrawCMD2Shadow(&edict_);
  edict_.skin = 0;
  edict_.model = nullptr;
  DrawCMD2(&edict_);
  DrawCMD2Shadow(&edict_);
  EXPECT_TRUE(glrec::Calls().empty());
  EXPECT_EQ(edict_.frame, 1);
  EXPECT_EQ(edict_.next_frame, 2);
}

// A user's model may have fewer frames than a kind's tables name: the
// drawing shows the nearest frame it has.
TEST_F(MD2DrawTest, FramesOutsideTheModelShowTheNearestFrame) {
  CMD2* small = CountingModel(2);
  edict_.model = small;
  g_level.animation_phase = 0.5f;
  SetFrames(123, 127, 134, -1);
  DrawCMD2(&edict_);
  EXPECT_EQ(Corner0(), (std::array<double, 3>{1, 2, 3}));
  SetFrames(-4, 1, 134, -1);
  DrawCMD2(&edict_);
  EXPECT_EQ(Corner0(), (std::array<double, 3>{0.5, 1, 1.5}));
  DrawCMD2Shadow(&edict_);  // frame -4 shows frame 0
  EXPECT_EQ(Corner0(), (std::array<double, 3>{0, -23, 24}));
  SetFrames(40, 41, 45, 40);
  g_level.animation_phase = 1.0f;
  DrawCMD2(&edict_);
  EXPECT_EQ(edict_.frame, 41);  // the edict's own sequence runs on
  EXPECT_EQ(Corner0(), (std::array<double, 3>{1, 2, 3}));
  delete small;

  CMD2 empty;
  edict_.model = &empty;
  glrec::Reset();
  DrawCMD2(&edict_);
  DrawCMD2Shadow(&edict_);
  EXPECT_TRUE(glrec::Vertices().empty());
}

// Closed boxes, each face two triangles wound outwards, in one model whose
// every key frame holds the boxes moved by that frame's shift along x.
CMD2* BoxesModel(const std::vector<std::array<float, 6>>& boxes, const std::vector<float>& shift) {
  CMD2* model = new CMD2;
  model->AllocateFrames(static_cast<std::int32_t>(shift.size()), static_cast<std::int32_t>(8 * boxes.size()));
  // Corner c of a box is (c & 1 ? hi x : lo x, c & 2 ? hi y : lo y, c & 4 ? hi z : lo z).
  constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (std::size_t box = 0; box < boxes.size(); ++box) {
    const std::int32_t first = static_cast<std::int32_t>(8 * box);
    for (const auto& q : kFaces) {
      model->triangles.push_back({{first + q[0], first + q[1], first + q[2]}, {0, 0, 0, 0, 0, 0}});
      model->triangles.push_back({{first + q[0], first + q[2], first + q[3]}, {0, 0, 0, 0, 0, 0}});
    }
    for (std::size_t f = 0; f < shift.size(); ++f)
      for (int c = 0; c < 8; ++c) {
        float* v = model->frames[f].verts + 3 * (first + c);
        const auto& b = boxes[box];
        v[0] = (c & 1 ? b[3] : b[0]) + shift[f];
        v[1] = c & 2 ? b[4] : b[1];
        v[2] = c & 4 ? b[5] : b[2];
      }
  }
  model->num_tris = static_cast<std::int32_t>(model->triangles.size());
  return model;
}

// A view matrix: the eye at `eye` looking at `target`, y up.
void LookAt(std::array<float, 3> eye, std::array<float, 3> target) {
  double f[3], len = 0;
  for (int k = 0; k < 3; ++k) {
    f[k] = target[k] - eye[k];
    len += f[k] * f[k];
  }
  for (double& x : f) x /= std::sqrt(len);
  const bool upright = std::fabs(f[1]) > 0.99;  // looking up or down: z is the up of the picture
  const double up[3] = {0.0, upright ? 0.0 : 1.0, upright ? 1.0 : 0.0};
  double side[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
  len = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
  for (double& x : side) x /= len;
  const double u[3] = {side[1] * f[2] - side[2] * f[1], side[2] * f[0] - side[0] * f[2], side[0] * f[1] - side[1] * f[0]};
  GLfloat m[16] = {};
  for (int k = 0; k < 3; ++k) {
    m[4 * k] = static_cast<GLfloat>(side[k]);
    m[4 * k + 1] = static_cast<GLfloat>(u[k]);
    m[4 * k + 2] = static_cast<GLfloat>(-f[k]);
  }
  m[12] = static_cast<GLfloat>(-(side[0] * eye[0] + side[1] * eye[1] + side[2] * eye[2]));
  m[13] = static_cast<GLfloat>(-(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]));
  m[14] = static_cast<GLfloat>(f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2]);
  m[15] = 1;
  glMultMatrixf(m);
}

// Which figures are left out, decided from the vertices as blended, where
// the edict stands, at its scale. Inside a figure the camera would show its
// insides: left out, and its frames run on. Nearer than the near plane (4)
// where the view sees it, the plane would slice it: left out, unless it is
// the camera edict, whose camera watches it from a chosen distance. Anywhere
// else it is drawn, however near its box comes.
TEST_F(MD2DrawTest, FiguresAreLeftOutOnlyWhenCutWhereSeenOrHoldingTheEye) {
  // The bar: x -2..2, y 0..10, z -1..1 in key frame 0, moved 6 along x in the others.
  std::vector<float> shift(12, 6.0f);
  shift[0] = 0.0f;
  CMD2* bar = BoxesModel({{-2, 0, -1, 2, 10, 1}}, shift);
  // Two 20-unit bars meeting at a right angle; their box's corner at (20, 1, 20) is empty.
  CMD2* ell = BoxesModel({{0, 0, 0, 20, 2, 2}, {0, 0, 0, 2, 2, 20}}, std::vector<float>(12, 0.0f));
  SpawnCMD2("c:/Glimmerax/gfx/bar.md2", bar);
  SpawnCMD2("c:/Glimmerax/gfx/ell.md2", ell);
  // No projection, the view at any turn; or straight, so that the eye's point is exact.
  constexpr std::array<float, 3> kTurned = {0, 0, 0};
  constexpr std::array<float, 3> kStraight = {0, 0, 1};
  struct Case {
    const char* name;
    CMD2* model;
    int frame, next;
    float phase, scale;
    bool camera_edict;
    std::array<float, 3> eye;     // in the model's units
    std::array<float, 3> target;  // looked at through a frustum, or kTurned or kStraight
    bool drawn;
  };
  const Case cases[] = {
      {"in the middle of the key frame", bar, 0, 0, 0.5f, 0.3f, false, {0, 5, 0}, kTurned, false},
      {"just outside its side", bar, 0, 0, 0.5f, 0.3f, false, {2.01f, 5, 0}, kTurned, true},
      {"just outside its top", bar, 0, 0, 0.5f, 0.3f, false, {0, 10.01f, 0}, kTurned, true},
      {"just outside its front", bar, 0, 0, 0.5f, 0.3f, false, {0, 5, -1.01f}, kTurned, true},
      {"exactly on its side face", bar, 0, 0, 0.5f, 0.5f, false, {2, 3, 0.5f}, kStraight, true},
      {"exactly on its top face", bar, 0, 0, 0.5f, 0.5f, false, {0.5f, 10, 0.25f}, kStraight, true},
      {"in the box of the frame blended towards, beside the blend", bar, 0, 1, 0.5f, 0.3f, false, {6, 5, 0}, kTurned,
       true},
      {"between the two blended frames", bar, 0, 1, 0.5f, 0.3f, false, {3, 5, 0.5f}, kTurned, false},
      {"in the frame advanced to", bar, 11, 1, 1.0f, 0.3f, false, {6, 9.9f, -0.9f}, kTurned, false},
      {"in the frame advanced from", bar, 0, 1, 1.0f, 0.3f, false, {0, 5, 0}, kTurned, true},
      {"3.95 units from its face", bar, 0, 0, 0.5f, 0.5f, false, {0, 5, -8.9f}, {0, 5, 0}, false},
      {"4.05 units from its face", bar, 0, 0, 0.5f, 0.5f, false, {0, 5, -9.1f}, {0, 5, 0}, true},
      {"the camera's own figure, 3.95 units from its face", bar, 0, 0, 0.5f, 0.5f, true, {0, 5, -8.9f}, {0, 5, 0},
       true},
      {"the camera's own figure, inside", bar, 0, 0, 0.5f, 0.5f, true, {0, 5, 0}, {0, 5, 10}, false},
      {"4.33 units off its top corner, its box nearer", bar, 0, 0, 0.5f, 0.5f, false, {7, 15, 6}, {0, 5, 0}, true},
      {"the camera's L-shaped figure from its box's empty corner", ell, 0, 0, 0.5f, 1.0f, true, {12, 1, 12},
       {0, 1, 0}, true},
      {"an L-shaped figure from its box's empty corner", ell, 0, 0, 0.5f, 1.0f, false, {12, 1, 12}, {0, 1, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edict_.model = c.model;
    SetFrames(c.frame, c.next, 11, 0);
    g_level.animation_phase = c.phase;
    g_level.camera_edict = c.camera_edict ? &edict_ : nullptr;
    glrec::Reset();
    if (c.target == kTurned || c.target == kStraight) {
      if (c.target == kTurned) glRotatef(37.0f, 0.3f, 1.0f, 0.2f);
      glScalef(c.scale, c.scale, c.scale);
      glTranslatef(-c.eye[0], -c.eye[1], -c.eye[2]);
    } else {
      glMatrixMode(GL_PROJECTION);
      glFrustum(-2.0, 2.0, -1.5, 1.5, 4.0, 4096.0);
      glMatrixMode(GL_MODELVIEW);
      const auto world = [&](std::array<float, 3> p) {
        for (float& x : p) x *= c.scale;
        return p;
      };
      LookAt(world(c.eye), world(c.target));
      glScalef(c.scale, c.scale, c.scale);
    }
    DrawCMD2(&edict_);
    EXPECT_EQ(glrec::Vertices().size(), c.drawn ? 3u * c.model->triangles.size() : 0u);
    EXPECT_EQ(glrec::Count("glBegin"), c.drawn ? 1 : 0);
    if (c.phase >= 1.0f) {
      EXPECT_EQ(edict_.frame, c.next) << "the frames advance, drawn or not";
    }
  }

  // At scale 0 every corner falls on the edict's origin: nothing to cut, no
  // inside to hold the eye, so it is drawn, each corner its vertex as
  // blended, even with the origin nearer than the near plane.
  edict_.model = bar;
  SetFrames(0, 0, 11, 0);
  g_level.animation_phase = 0.5f;
  g_level.camera_edict = nullptr;
  glrec::Reset();
  glMatrixMode(GL_PROJECTION);
  glFrustum(-2.0, 2.0, -1.5, 1.5, 4.0, 4096.0);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(0.0f, 0.0f, -1.0f);
  glScalef(0.0f, 0.0f, 0.0f);
  DrawCMD2(&edict_);
  ASSERT_EQ(glrec::Vertices().size(), 3u * bar->triangles.size());
  for (std::size_t i = 0; i < glrec::Vertices().size(); ++i) {
    const float* v = bar->frames[0].verts + 3 * bar->triangles[i / 3].vertex[i % 3];
    EXPECT_EQ(glrec::Vertices()[i].object, (std::array<double, 3>{v[0], v[1], v[2]})) << "corner " << i;
    EXPECT_EQ(glrec::Vertices()[i].eye[2], -1.0) << "corner " << i;
  }
}

TEST_F(MD2DrawTest, ShadowFlattensTheCurrentFrame) {
  SetVertices(model_->frames[1], {5, 10, -2, 0, 0, 0, 0, 0, 0});
  SetFrames(1, 2, 5, 0);
  g_level.animation_phase = 0.5f;  // ignored: the shadow shows `frame`
  glEnable(GL_TEXTURE_2D);
  DrawCMD2Shadow(&edict_);
  ASSERT_EQ(glrec::Vertices().size(), 3u);
  EXPECT_EQ(glrec::Vertices()[0].object, (std::array<double, 3>{5, -23, 32}));
  EXPECT_EQ(glrec::Vertices()[1].object, (std::array<double, 3>{0, -23, 24}));
  EXPECT_EQ(glrec::Vertices()[0].color, (std::array<double, 4>{0, 0, 0, 0.3f}));
  EXPECT_EQ(glrec::CallNames(), (std::vector<std::string>{"glEnable", "glDisable", "glColor4f", "glBegin",
                                                           "glVertex3f", "glVertex3f", "glVertex3f", "glEnd",
                                                           "glEnable"}));
  EXPECT_EQ(glrec::CallsNamed("glDisable")[0].args[0], GL_TEXTURE_2D);
  EXPECT_TRUE(glrec::Enabled(GL_TEXTURE_2D));
  EXPECT_EQ(edict_.frame, 1);
}

}  // namespace
