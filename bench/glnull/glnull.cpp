// The no-op GL: the GL 1.1 and GLU entry points the plug-in calls, doing
// nothing, so that a benchmark measures the plug-in's own work per frame.
// Queries answer GL's defaults; scaled images are left as they were.
#include "platform/gl.h"

namespace {
// Each entry point drops its arguments, so no state set here can be read back: queries give fixed
// answers whatever was enabled, loaded or stored before. The one thing remembered is the last
// texture name handed out. C linkage gives the functions the plain symbol names that callers of GL
// link against.
constexpr GLint kDefaultAlignment = 4;
constexpr int kMatrixFloats = 16;
// Among indices 0 to 15 the multiples of 5 are 0, 5, 10 and 15, the diagonal of a 4 x 4 matrix.
constexpr int kDiagonalStride = 5;  // an identity matrix's ones, column-major
// Last name given out. It is incremented before use, so the first name is 1; GL keeps 0 for the
// default texture.
GLuint g_texture_names = 0;
}  // namespace

extern "C" {

// The caller still computes the vertices and colours it passes, and that work is what stays in the
// measure.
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
// Matrix calls leave no trace: after glTranslatef, glGetFloatv still reports the identity.
void glMatrixMode(GLenum) {}
void glLoadIdentity(void) {}
void glPushMatrix(void) {}
void glPopMatrix(void) {}
void glLoadMatrixf(const GLfloat*) {}
void glMultMatrixf(const GLfloat*) {}
void glTranslatef(GLfloat, GLfloat, GLfloat) {}
void glScalef(GLfloat, GLfloat, GLfloat) {}
void glRotatef(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glFrustum(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) {}
void glOrtho(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) {}
void glViewport(GLint, GLint, GLsizei, GLsizei) {}
void glEnable(GLenum) {}
void glDisable(GLenum) {}
// False even straight after glEnable of the same capability.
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
// A loop that drains errors until GL_NO_ERROR ends at its first call.
GLenum glGetError(void) { return GL_NO_ERROR; }
// Writes 16 floats for the three matrix names, so params must have room for them; for other names
// it writes params[0] alone.
void glGetFloatv(GLenum pname, GLfloat* params) {
  const bool matrix = pname == GL_MODELVIEW_MATRIX || pname == GL_PROJECTION_MATRIX || pname == GL_TEXTURE_MATRIX;
  // The test of matrix inside the loop matters at i = 0, which is a multiple of 5 too: without it
  // a plain query would answer 1 instead of 0.
  for (int i = 0; i < (matrix ? kMatrixFloats : 1); ++i) params[i] = matrix && i % kDiagonalStride == 0 ? 1.0f : 0.0f;
}
// Stays 4 after glPixelStorei has asked for another alignment.
void glGetIntegerv(GLenum pname, GLint* params) { params[0] = pname == GL_UNPACK_ALIGNMENT || pname == GL_PACK_ALIGNMENT ? kDefaultAlignment : 0; }
void glBindTexture(GLenum, GLuint) {}
// Names run on across calls: 3 names, then 2, give 1, 2, 3 and 4, 5. With n = 0 nothing is
// written.
void glGenTextures(GLsizei n, GLuint* textures) {
  for (GLsizei i = 0; i < n; ++i) textures[i] = ++g_texture_names;
}
// Names are not taken back, so a deleted one is not handed out again.
void glDeleteTextures(GLsizei, const GLuint*) {}
void glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*) {}
void glTexParameteri(GLenum, GLenum, GLint) {}
void glTexParameterf(GLenum, GLenum, GLfloat) {}
void glTexEnvf(GLenum, GLenum, GLfloat) {}
void glTexEnvi(GLenum, GLenum, GLint) {}
void glPixelStorei(GLenum, GLint) {}
void glReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*) {}
// 0 is GLU's success code, so the caller carries on as if the scaling had been done.
GLint gluScaleImage(GLenum, GLsizei, GLsizei, GLenum, const void*, GLsizei, GLsizei, GLenum, GLvoid*) { return 0; }
void gluPerspective(GLdouble, GLdouble, GLdouble, GLdouble) {}
void gluOrtho2D(GLdouble, GLdouble, GLdouble, GLdouble) {}

}  // extern "C"
