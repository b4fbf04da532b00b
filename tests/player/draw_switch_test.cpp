// The drawing switch of glimmerax-render: with drawing on every call goes on
// as it came; with drawing off the vertices, the batches and the clears are
// dropped while the last texture coordinate and colour of a dropped batch
// still reach GL at its end, and calls outside a batch go on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs.h"
#include "next_gl.h"
#include "platform/gl.h"

namespace {

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const nextgl::Call& c : nextgl::Calls()) names.push_back(c.name);
  return names;
}

// A frame's worth of calls: a clear, a colour outside a batch, a batch with
// colours and texture coordinates between its vertices of every kind.
void Frame() {
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
  glBegin(GL_TRIANGLES);
  glTexCoord2f(1, 2);
  glVertex3f(1, 2, 3);
  glColor3fv(std::vector<float>{0.5f, 0.6f, 0.7f}.data());
  glTexCoord2f(3, 4);
  glVertex3fv(std::vector<float>{4, 5, 6}.data());
  glVertex2f(7, 8);
  glVertex2i(9, 10);
  glEnd();
  glBegin(GL_QUADS);
  glColor4fv(std::vector<float>{0.9f, 0.8f, 0.7f, 0.6f}.data());
  glVertex3f(0, 0, 0);
  glEnd();
  glTexCoord2f(5, 6);
}

class DrawSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override { nextgl::Calls().clear(); }
  void TearDown() override { jobs::SetDrawing(true); }
};

TEST_F(DrawSwitchTest, DrawingOnPassesEveryCall) {
  jobs::SetDrawing(true);
  Frame();
  EXPECT_EQ(Names(), (std::vector<std::string>{"glClear", "glColor4f", "glBegin", "glTexCoord2f", "glVertex3f",
                                               "glColor3f", "glTexCoord2f", "glVertex3fv", "glVertex2f", "glVertex2i",
                                               "glEnd", "glBegin", "glColor4f", "glVertex3f", "glEnd",
                                               "glTexCoord2f"}));
  EXPECT_EQ(nextgl::Calls()[7].args, (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(nextgl::Calls()[5].args, (std::vector<float>{0.5f, 0.6f, 0.7f}));
}

TEST_F(DrawSwitchTest, DrawingOffKeepsOnlyTheCurrentValues) {
  jobs::SetDrawing(false);
  Frame();
  // Each dropped batch leaves its last texture coordinate and colour.
  ASSERT_EQ(Names(), (std::vector<std::string>{"glColor4f", "glTexCoord2f", "glColor3f", "glColor4f",
                                               "glTexCoord2f"}));
  EXPECT_EQ(nextgl::Calls()[0].args, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(nextgl::Calls()[1].args, (std::vector<float>{3, 4}));
  EXPECT_EQ(nextgl::Calls()[2].args, (std::vector<float>{0.5f, 0.6f, 0.7f}));
  EXPECT_EQ(nextgl::Calls()[3].args, (std::vector<float>{0.9f, 0.8f, 0.7f, 0.6f}));
  EXPECT_EQ(nextgl::Calls()[4].args, (std::vector<float>{5, 6}));
  // Drawing again: nothing is left over from the dropped batches.
  nextgl::Calls().clear();
  jobs::SetDrawing(true);
  glBegin(GL_LINES);
  glVertex2f(1, 1);
  glEnd();
  EXPECT_EQ(Names(), (std::vector<std::string>{"glBegin", "glVertex2f", "glEnd"}));
}

}  // namespace
