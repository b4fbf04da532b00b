// A triangle strip of four corners, the shape of every flat hall piece.
#pragma once

#include "platform/gl.h"

// Texture coordinates and the vertex in the piece's local units.
struct StripCorner {
  float s, t;
  float x, y, z;
};
using Strip = StripCorner[4];

inline void DrawStrip(const Strip& strip) {
  glBegin(GL_TRIANGLE_STRIP);
  for (const StripCorner& c : strip) {
    glTexCoord2f(c.s, c.t);
    glVertex3f(c.x, c.y, c.z);
  }
  glEnd();
}
