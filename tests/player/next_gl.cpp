// The GL behind the drawing switch in its test: a library, loaded after the
// test program, whose entry points record each call that reaches them.
#include "next_gl.h"

#include "platform/gl.h"

namespace {
std::vector<nextgl::Call> g_calls;
void Note(const char* name, std::vector<float> args = {}) { g_calls.push_back({name, std::move(args)}); }
}  // namespace

std::vector<nextgl::Call>& nextgl::Calls() { return g_calls; }

extern "C" {
void glBegin(GLenum mode) { Note("glBegin", {static_cast<float>(mode)}); }
void glEnd(void) { Note("glEnd"); }
void glVertex2f(GLfloat x, GLfloat y) { Note("glVertex2f", {x, y}); }
void glVertex2i(GLint x, GLint y) { Note("glVertex2i", {static_cast<float>(x), static_cast<float>(y)}); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Note("glVertex3f", {x, y, z}); }
void glVertex3fv(const GLfloat* v) { Note("glVertex3fv", {v[0], v[1], v[2]}); }
void glClear(GLbitfield mask) { Note("glClear", {static_cast<float>(mask)}); }
void glTexCoord2f(GLfloat s, GLfloat t) { Note("glTexCoord2f", {s, t}); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { Note("glColor3f", {r, g, b}); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Note("glColor4f", {r, g, b, a}); }
}
