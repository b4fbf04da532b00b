// The drawing switch of glimmerax-render: the program's own definitions of
// the GL entry points that draw (glBegin to glEnd and the vertices between,
// glClear), which pass each call on to OSMesa's, or drop it while drawing is
// off. Being defined in the program, they stand for OSMesa's for every caller.
// Nothing else is dropped: colours, texture coordinates and normals still set
// GL's current values, and every state, matrix and texture call still goes
// on, so GL holds after a stretch without drawing what it would have held
// with it, but for the pixels and the depth values. The plug-in reads nothing
// back from GL while it runs but the pixel store alignment, and between
// glBegin and glEnd it calls nothing but these, colours and texture
// coordinates.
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
};

const Entries& Real() {
  static const Entries entries;
  return entries;
}

// Resolved before main, so that no call pays for the first-use check.
const Entries& g_real = Real();

}  // namespace

void jobs::SetDrawing(bool on) { g_drawing = on; }

extern "C" {
void glBegin(GLenum mode) {
  if (g_drawing) g_real.begin(mode);
}
void glEnd(void) {
  if (g_drawing) g_real.end();
}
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
