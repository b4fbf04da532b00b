// The no-op GL: the GL 1.1 and GLU entry points the plug-in calls, drawing
// nothing, so that a benchmark measures the plug-in's own work per frame.
// The matrix stacks are kept as GL keeps them, so that what the plug-in reads
// back (the figure skip's model-view and projection) is what a frame has;
// other queries answer GL's defaults; scaled images are left as they were.
#include <cmath>

#include "platform/gl.h"

namespace {
// Three matrix stacks and a counter of texture names are the state behind these entry points.
// glMatrixMode picks the stack that load, push, pop and multiply calls act on; translation,
// scaling, rotation and projection calls each build a column-major matrix and pass it to MultTop.
// glGetFloatv reads the tops back, while drawing and render-state calls discard their arguments.
constexpr GLint kDefaultAlignment = 4;
constexpr int kMatrixFloats = 16;
constexpr int kStackDepth = 32;  // GL's least model-view depth; more than the plug-in nests
// Incremented before use, so the first name is 1 and 0 stays GL's default texture. Names aren't
// reused after deletion.
GLuint g_texture_names = 0;

struct Matrix {
  GLfloat m[kMatrixFloats];  // column-major
};
constexpr Matrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

struct Stack {
  // Only the bottom entry starts as identity; the others are zero until glPushMatrix fills them.
  Matrix items[kStackDepth] = {kIdentity};
  int top = 0;
};
Stack g_modelview, g_projection, g_texture;
// Model-view is current at start, as in GL, so matrix calls work before any glMatrixMode.
Stack* g_current = &g_modelview;

Matrix& Top() { return g_current->items[g_current->top]; }

// top = top x r, as GL multiplies.
void MultTop(const GLfloat* r) {
  // The copy is needed because out points into the same matrix, and each result column needs all
  // the old columns.
  const Matrix a = Top();
  GLfloat* out = Top().m;
  for (int c = 0; c < 4; ++c) {
    const GLfloat r0 = r[4 * c], r1 = r[4 * c + 1], r2 = r[4 * c + 2], r3 = r[4 * c + 3];
    // Result column c depends only on column c of r. Translating an identity top by (5, 0, 0)
    // gives r0 = 5 and r3 = 1 for c = 3, so out[12] = 1 * 5 + 0 * 1 = 5.
    for (int row = 0; row < 4; ++row)
      out[4 * c + row] = a.m[row] * r0 + a.m[4 + row] * r1 + a.m[8 + row] * r2 + a.m[12 + row] * r3;
  }
}

// Maps each range to -1..1; the two bounds of a pair must differ, as their difference is a
// divisor. With l = 0 and r = 640 the x scale is 2/640 and the offset -1, so x = 640 lands on 2 -
// 1 = 1.
void MultOrtho(double l, double r, double b, double t, double n, double f) {
  const GLfloat m[kMatrixFloats] = {GLfloat(2 / (r - l)), 0, 0, 0, 0, GLfloat(2 / (t - b)), 0, 0, 0, 0,
                                    GLfloat(-2 / (f - n)), 0, GLfloat(-(r + l) / (r - l)),
                                    GLfloat(-(t + b) / (t - b)), GLfloat(-(f + n) / (f - n)), 1};
  MultTop(m);
}
}  // namespace

extern "C" {

void glBegin(GLenum) {}
void glEnd(void) {}
void glVertex2f(GLfloat, GLfloat) {}
void glVertex2i(GLint, GLint) {}
void glVertex3f(GLfloat, GLfloat, GLfloat) {}
void glVertex3fv(const GLfloat*) {}
void glTexCoord2f(GLfloat, GLfloat) {}
void glTexCoord2fv(const GLfloat*) {}
void glNormal3f(GLfloat, GLfloat, GLfloat) {}
void glColor3f(GLfloat, GLfloat, GLfloat) {}
void glColor3fv(const GLfloat*) {}
void glColor4f(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glColor4fv(const GLfloat*) {}
void glColor3ub(GLubyte, GLubyte, GLubyte) {}
void glColor4ub(GLubyte, GLubyte, GLubyte, GLubyte) {}
void glMatrixMode(GLenum mode) {
  g_current = mode == GL_PROJECTION ? &g_projection : mode == GL_TEXTURE ? &g_texture : &g_modelview;
}
void glLoadIdentity(void) { Top() = kIdentity; }
void glPushMatrix(void) {
  if (g_current->top + 1 >= kStackDepth) return;  // GL's stack overflow: nothing changes
  // The slot above is filled before top moves, since Top() reads through top.
  g_current->items[g_current->top + 1] = Top();
  ++g_current->top;
}
void glPopMatrix(void) {
  // Popping the bottom entry is ignored, so top stays a valid index.
  if (g_current->top > 0) --g_current->top;
}
void glLoadMatrixf(const GLfloat* m) {
  for (int i = 0; i < kMatrixFloats; ++i) Top().m[i] = m[i];
}
void glMultMatrixf(const GLfloat* m) { MultTop(m); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  const GLfloat m[kMatrixFloats] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  MultTop(m);
}
void glScalef(GLfloat x, GLfloat y, GLfloat z) {
  const GLfloat m[kMatrixFloats] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
  MultTop(m);
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  // The axis may have any length but zero: (0, 0, 2) becomes (0, 0, 1). A zero axis leaves the
  // matrix as it was.
  const GLfloat len = std::sqrt(x * x + y * y + z * z);
  if (len == 0) return;
  x /= len;
  y /= len;
  z /= len;
  // The angle comes in degrees. For 90 about z, c is about 0 and s is 1, so the first column is
  // (0, 1, 0): x turns towards y.
  const GLfloat a = angle * static_cast<GLfloat>(M_PI / 180.0), c = std::cos(a), s = std::sin(a), t = 1 - c;
  const GLfloat m[kMatrixFloats] = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
                                    t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
                                    t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
                                    0,                 0,                 0,                 1};
  MultTop(m);
}
void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  // The -1 puts -z into w for the perspective divide. With n = 1 and f = 3 the depth terms are -2
  // and -3: z = -1 gives -1/1 = -1, and z = -3 gives 3/3 = 1.
  const GLfloat m[kMatrixFloats] = {GLfloat(2 * n / (r - l)), 0, 0, 0, 0, GLfloat(2 * n / (t - b)), 0, 0,
                                    GLfloat((r + l) / (r - l)), GLfloat((t + b) / (t - b)),
                                    GLfloat(-(f + n) / (f - n)), -1, 0, 0, GLfloat(-2 * f * n / (f - n)), 0};
  MultTop(m);
}
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) { MultOrtho(l, r, b, t, n, f); }
void glViewport(GLint, GLint, GLsizei, GLsizei) {}
void glEnable(GLenum) {}
void glDisable(GLenum) {}
// Holds even after glEnable, which records nothing.
GLboolean glIsEnabled(GLenum) { return GL_FALSE; }
void glBlendFunc(GLenum, GLenum) {}
void glDepthMask(GLboolean) {}
void glDepthFunc(GLenum) {}
void glAlphaFunc(GLenum, GLclampf) {}
void glCullFace(GLenum) {}
void glFrontFace(GLenum) {}
void glShadeModel(GLenum) {}
void glPolygonMode(GLenum, GLenum) {}
void glHint(GLenum, GLenum) {}
void glLineWidth(GLfloat) {}
void glPointSize(GLfloat) {}
void glColorMask(GLboolean, GLboolean, GLboolean, GLboolean) {}
void glClear(GLbitfield) {}
void glClearColor(GLclampf, GLclampf, GLclampf, GLclampf) {}
void glClearDepth(GLclampd) {}
void glFlush(void) {}
void glFinish(void) {}
GLenum glGetError(void) { return GL_NO_ERROR; }
void glGetFloatv(GLenum pname, GLfloat* params) {
  const Stack* stack = pname == GL_MODELVIEW_MATRIX    ? &g_modelview
                       : pname == GL_PROJECTION_MATRIX ? &g_projection
                       : pname == GL_TEXTURE_MATRIX    ? &g_texture
                                                       : nullptr;
  if (!stack) {
    // One element is written whatever the query, so the rest of a caller's array keeps its
    // contents.
    params[0] = 0.0f;
    return;
  }
  // Reads the named stack's own top, whichever stack glMatrixMode has made current.
  for (int i = 0; i < kMatrixFloats; ++i) params[i] = stack->items[stack->top].m[i];
}
void glGetIntegerv(GLenum pname, GLint* params) { params[0] = pname == GL_UNPACK_ALIGNMENT || pname == GL_PACK_ALIGNMENT ? kDefaultAlignment : 0; }
void glBindTexture(GLenum, GLuint) {}
void glGenTextures(GLsizei n, GLuint* textures) {
  // A first call for two names yields 1 and 2, the next starts at 3.
  for (GLsizei i = 0; i < n; ++i) textures[i] = ++g_texture_names;
}
void glDeleteTextures(GLsizei, const GLuint*) {}
void glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*) {}
void glTexParameteri(GLenum, GLenum, GLint) {}
void glTexParameterf(GLenum, GLenum, GLfloat) {}
void glTexEnvf(GLenum, GLenum, GLfloat) {}
void glTexEnvi(GLenum, GLenum, GLint) {}
void glPixelStorei(GLenum, GLint) {}
void glReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*) {}
// Zero is GLU's success code, so callers carry on with what their output buffer already held.
GLint gluScaleImage(GLenum, GLsizei, GLsizei, GLenum, const void*, GLsizei, GLsizei, GLenum, GLvoid*) { return 0; }
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble n, GLdouble f) {
  // fovy is the full vertical angle in degrees, so dividing by 360 gives half of it in radians.
  // For fovy = 90 and n = 1, top is tan(45°) = 1.
  const GLdouble top = n * std::tan(fovy * M_PI / 360.0);
  glFrustum(-top * aspect, top * aspect, -top, top, n, f);
}
// Depth bounds -1 and 1 make the z scale -1 and its offset 0.
void gluOrtho2D(GLdouble l, GLdouble r, GLdouble b, GLdouble t) { MultOrtho(l, r, b, t, -1, 1); }

}  // extern "C"
