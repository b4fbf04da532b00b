// The drawing of an edict's MD2 model: the frame advance, the blend of every
// corner, the figure skip and the shadow.
#include "entities/md2_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
    g_report_guard = 0;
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
    g_report_guard = 0;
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
  const auto names = glrec::CallNames();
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

// A camera inside a figure would show its insides: a model whose box (of
// both key frames blended, where the edict stands, at its scale) holds the
// eye is not drawn, and its frames run on. Just outside the box it is drawn.
TEST_F(MD2DrawTest, AModelWhoseBoxHoldsTheEyeIsNotDrawn) {
  // Frame 0 fills x -2..2, y 0..10, z -1..1; frame 1 the same moved 6 along x.
  for (int f = 0; f < 12; ++f) {
    const float x = f == 0 ? 0.0f : 6.0f;
    SetVertices(model_->frames[f], {x - 2, 0, -1, x + 2, 10, 1, x, 5, 0});
  }
  model_->ComputeBounds();
  struct Case {
    const char* name;
    int frame, next;
    float phase;
    std::array<float, 3> eye;  // in the model's units
    bool drawn;
  };
  const Case cases[] = {
      {"in the middle of the key frame", 0, 0, 0.5f, {0, 5, 0}, false},
      {"just outside its side", 0, 0, 0.5f, {2.01f, 5, 0}, true},
      {"just outside its top", 0, 0, 0.5f, {0, 10.01f, 0}, true},
      {"just outside its front", 0, 0, 0.5f, {0, 5, -1.01f}, true},
      {"in the box of the frame blended towards", 0, 1, 0.5f, {6, 5, 0}, false},
      {"between the two blended frames", 0, 1, 0.5f, {3, 5, 0.5f}, false},
      {"in the frame advanced to", 11, 1, 1.0f, {6, 9.9f, -0.9f}, false},
      {"in the frame advanced from", 0, 1, 1.0f, {0, 5, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFrames(c.frame, c.next, 11, 0);
    g_level.animation_phase = c.phase;
    glrec::Reset();
    // The view and the edict's placement: any turn and scale, then the eye's point moved to the origin.
    glRotatef(37.0f, 0.3f, 1.0f, 0.2f);
    glScalef(0.3f, 0.3f, 0.3f);
    glTranslatef(-c.eye[0], -c.eye[1], -c.eye[2]);
    DrawCMD2(&edict_);
    EXPECT_EQ(glrec::Vertices().size(), c.drawn ? 3u : 0u);
    EXPECT_EQ(glrec::Count("glBegin"), c.drawn ? 1 : 0);
    if (c.phase >= 1.0f) {
      EXPECT_EQ(edict_.frame, c.next) << "the frames advance, drawn or not";
    }
  }
  // A model built in code, its boxes not known, is drawn wherever the eye is.
  model_->bounds.clear();
  SetFrames(0, 0, 11, 0);
  g_level.animation_phase = 0.5f;
  glrec::Reset();
  glTranslatef(0, -5, 0);
  DrawCMD2(&edict_);
  EXPECT_EQ(glrec::Vertices().size(), 3u);
}

// Nearer to a figure's box than the near clipping plane, the plane would
// slice the figure: it is left out, unless it is the camera edict, whose
// own camera watches it from a chosen distance and leaves it out only from
// inside.
TEST_F(MD2DrawTest, NearerThanTheNearPlaneOnlyTheCameraEdictIsDrawn) {
  for (int f = 0; f < 12; ++f) SetVertices(model_->frames[f], {-2, 0, -1, 2, 10, 1, 0, 5, 0});
  model_->ComputeBounds();
  constexpr float kScale = 0.5f;  // 4 world units of the near plane are 8 of the model's
  struct Case {
    const char* name;
    float in_front;  // model units from the box's front face to the eye
    bool camera_edict;
    bool drawn;
  };
  const Case cases[] = {
      {"3.95 units from its face", 7.9f, false, false},
      {"4.05 units from its face", 8.1f, false, true},
      {"the camera's own figure, 3.95 units from its face", 7.9f, true, true},
      {"the camera's own figure, inside", -1.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFrames(0, 0, 11, 0);
    g_level.animation_phase = 0.5f;
    g_level.camera_edict = c.camera_edict ? &edict_ : nullptr;
    glrec::Reset();
    glMatrixMode(GL_PROJECTION);
    glFrustum(-2.0, 2.0, -1.5, 1.5, 4.0, 4096.0);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(-20.0f, 0.0f, 1.0f, 0.0f);
    glScalef(kScale, kScale, kScale);
    glTranslatef(0.0f, -5.0f, 1.0f + c.in_front);  // the eye at (0, 5, -1 - in_front)
    DrawCMD2(&edict_);
    EXPECT_EQ(glrec::Vertices().size(), c.drawn ? 3u : 0u);
  }
  g_level.camera_edict = nullptr;
  // Without a perspective projection there is no near plane to keep away from.
  glrec::Reset();
  glScalef(kScale, kScale, kScale);
  glTranslatef(0.0f, -5.0f, 1.0f + 0.1f);
  DrawCMD2(&edict_);
  EXPECT_EQ(glrec::Vertices().size(), 3u);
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
