// The drawing switch of glimmerax-render: the program's own definitions of
// the GL entry points that draw (glBegin to glEnd and the vertices between,
// glClear), which pass each call on to OSMesa's, or drop it while drawing is
// off. Being defined in the program, they stand for OSMesa's for every caller.
// Nothing else is lost: the colour and texture coordinate set last inside a
// dropped glBegin .. glEnd are set at its glEnd, so GL's current values end
// as they would have, and every state, matrix and texture call still goes
// on. GL so holds after a stretch without drawing what it would have held
// with it, but for the pixels and the depth values. The plug-in reads back
// from GL only the pixel store alignment and the matrices, which every call
// still sets, and between glBegin and glEnd it calls nothing but these,
// colours and texture coordinates.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "jobs.h"
#include "platform/gl.h"

namespace {

bool g_drawing = true;

template <typename F>
F Next(const char* name) {
  void* entry = dlsym(RTLD_NEXT, name);
  if (!entry) {
    std::fprintf(stderr, "glimmerax: the GL library has no %s\n", name);
    std::abort();
  }
  return reinterpret_cast<F>(entry);
}

struct Entries {
  void (*begin)(GLenum) = Next<void (*)(GLenum)>("glBegin");
  void (*end)() = Next<void (*)()>("glEnd");
  void (*vertex2f)(GLfloat, GLfloat) = Next<void (*)(GLfloat, GLfloat)>("glVertex2f");
  void (*vertex2i)(GLint, GLint) = Next<void (*)(GLint, GLint)>("glVertex2i");
  void (*vertex3f)(GLfloat, GLfloat, GLfloat) = Next<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
  void (*vertex3fv)(const GLfloat*) = Next<void (*)(const GLfloat*)>("glVertex3fv");
  void (*clear)(GLbitfield) = Next<void (*)(GLbitfield)>("glClear");
  void (*texcoord2f)(GLfloat, GLfloat) = Next<void (*)(GLfloat, GLfloat)>("glTexCoord2f");
  void (*color3f)(GLfloat, GLfloat, GLfloat) = Next<void (*)(GLfloat, GLfloat, GLfloat)>("glColor3f");
  void (*color4f)(GLfloat, GLfloat, GLfloat, GLfloat) = Next<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glColor4f");
};

const Entries& Real() {
  static const Entries entries;
  return entries;
}

// Resolved before main, so that no call pays for the first-use check.
const Entries& g_real = Real();

// Inside a dropped glBegin .. glEnd: the last texture coordinate and colour
// given, set when it ends.
bool g_in_dropped = false;
struct Last {
  bool texcoord = false;
  GLfloat s = 0, t = 0;
  int colour = 0;  // 0: none; 3: glColor3f; 4: glColor4f
  GLfloat rgba[4] = {};
} g_last;

void SetLastValues() {
  if (g_last.texcoord) g_real.texcoord2f(g_last.s, g_last.t);
  if (g_last.colour == 3) g_real.color3f(g_last.rgba[0], g_last.rgba[1], g_last.rgba[2]);
  if (g_last.colour == 4) g_real.color4f(g_last.rgba[0], g_last.rgba[1], g_last.rgba[2], g_last.rgba[3]);
  g_last = Last{};
}

void KeepColour(int channels, GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  g_last.colour = channels;
  g_last.rgba[0] = r;
  g_last.rgba[1] = g;
  g_last.rgba[2] = b;
  g_last.rgba[3] = a;
}

}  // namespace

void jobs::SetDrawing(bool on) { g_drawing = on; }

extern "C" {
void glBegin(GLenum mode) {
  if (g_drawing)
    g_real.begin(mode);
  else
    g_in_dropped = true;
}
void glEnd(void) {
  if (!g_in_dropped) {
    g_real.end();
    return;
  }
  g_in_dropped = false;
  SetLastValues();
}
void glTexCoord2f(GLfloat s, GLfloat t) {
  if (!g_in_dropped) {
    g_real.texcoord2f(s, t);
    return;
  }
  g_last.texcoord = true;
  g_last.s = s;
  g_last.t = t;
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  if (g_in_dropped)
    KeepColour(3, r, g, b, 1.0f);
  else
    g_real.color3f(r, g, b);
}
void glColor3fv(const GLfloat* v) { glColor3f(v[0], v[1], v[2]); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  if (g_in_dropped)
    KeepColour(4, r, g, b, a);
  else
    g_real.color4f(r, g, b, a);
}
void glColor4fv(const GLfloat* v) { glColor4f(v[0], v[1], v[2], v[3]); }
void glVertex2f(GLfloat x, GLfloat y) {
  if (g_drawing) g_real.vertex2f(x, y);
}
void glVertex2i(GLint x, GLint y) {
  if (g_drawing) g_real.vertex2i(x, y);
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  if (g_drawing) g_real.vertex3f(x, y, z);
}
void glVertex3fv(const GLfloat* v) {
  if (g_drawing) g_real.vertex3fv(v);
}
void glClear(GLbitfield mask) {
  if (g_drawing) g_real.clear(mask);
}
}
