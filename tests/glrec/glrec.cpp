// The GL recorder: records GL 1.1 and GLU calls and keeps the state tests look at.
//
// On Windows the entries are defined here in place of opengl32's and glu32's,
// with their calling convention (the build drops the import attribute).
#ifdef _WIN32
#define APIENTRY __stdcall
#endif
#include "glrec.h"

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>

namespace glrec {

namespace {

// GL 1.3's multisample bit, on by default; GL 1.1 headers do not name it.
constexpr GLenum kMultisample = 0x809D;

// Everything a test can observe lives here, with GL's initial values as defaults, so that Reset
// needs only a fresh object. Each matrix stack starts with one identity and never becomes empty,
// which lets the code call back() without a check.
struct State {
  std::vector<Call> calls;
  std::vector<Vertex> vertices;
  std::vector<Matrix> modelview{Identity()};
  std::vector<Matrix> projection{Identity()};
  std::vector<Matrix> texture_matrix{Identity()};
  GLenum matrix_mode = GL_MODELVIEW;
  std::set<GLenum> enabled{GL_DITHER, kMultisample};
  std::array<double, 4> color{1, 1, 1, 1};
  std::array<double, 2> tex{0, 0};
  GLenum primitive = 0;
  bool in_begin = false;
  // Starts at -1 rather than 0 so that tests can tell "nothing bound yet" from an explicit bind of
  // texture 0.
  int bound_texture = -1;
  bool depth_mask = true;
  std::pair<GLenum, GLenum> blend{GL_ONE, GL_ZERO};
  std::map<int, Texture> textures;
};

// Built on first use, so GL calls made while other static objects are being constructed already
// find a valid state. The whole process shares this one object.
State& S() {
  static State state;
  return state;
}

// Arguments are kept as double, which holds 32-bit integers and floats exactly, so tests can
// compare them with ==.
void Record(const char* name, std::initializer_list<double> args) { S().calls.push_back({name, args}); }

// Picks the stack that matrix calls act on. Any mode other than projection or texture falls back
// to model-view.
std::vector<Matrix>& Stack() {
  State& s = S();
  switch (s.matrix_mode) {
    case GL_PROJECTION: return s.projection;
    case GL_TEXTURE: return s.texture_matrix;
    default: return s.modelview;
  }
}

// Returns a * b in column-major order, where row r of column c sits at c * 4 + r. Applied to a
// point, b acts first and a second.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double v = 0;
      for (int k = 0; k < 4; ++k) v += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = v;
    }
  return r;
}

// The new matrix goes on the right, as in GL, so the transform issued last touches the vertex
// first. After glTranslatef(5, 0, 0) and glScalef(2, 2, 2), x = 1 becomes 2 and then 7.
void MultTop(const Matrix& m) {
  auto& stack = Stack();
  stack.back() = Multiply(stack.back(), m);
}

// Copies the current attributes into the vertex, so later colour, texture or matrix calls leave
// recorded vertices as they were. The eye position uses the model-view top whatever the matrix
// mode is; projection is not applied.
void AddVertex(double x, double y, double z) {
  State& s = S();
  Vertex v;
  v.object = {x, y, z};
  v.eye = Transform(s.modelview.back(), x, y, z);
  v.tex = s.tex;
  v.color = s.color;
  v.primitive = s.primitive;
  v.texture = s.bound_texture;
  s.vertices.push_back(v);
}

// Channels per pixel, which equals bytes per pixel since the callers handle GL_UNSIGNED_BYTE data
// only. Formats not listed count as one channel.
int ComponentsOf(GLenum format) {
  switch (format) {
    case GL_RGBA: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
  }
}

}  // namespace

// Replaces the whole state, which ends the life of the old matrices, calls and textures:
// references to single elements and pointers from TextureImage must not be used afterwards. The
// name counter in glGenTextures lives outside and keeps running.
void Reset() { S() = State(); }
// A live reference, not a snapshot: it grows with each further GL call, and growth can move the
// elements. Copy a call that has to outlast more GL calls.
const std::vector<Call>& Calls() { return S().calls; }

// Returns copies, so the result stays valid after further GL calls or a Reset.
std::vector<Call> CallsNamed(const std::string& name) {
  std::vector<Call> out;
  for (const Call& c : S().calls)
    if (c.name == name) out.push_back(c);
  return out;
}

std::vector<std::string> CallNames() {
  std::vector<std::string> out;
  for (const Call& c : S().calls) out.push_back(c.name);
  return out;
}

int Count(const std::string& name) {
  int n = 0;
  for (const Call& c : S().calls) n += (c.name == name);
  return n;
}

const std::vector<Vertex>& Vertices() { return S().vertices; }
// Refers to the top element of the stack, so a later push, pop or Reset can leave the reference
// dangling. Copy the matrix to compare before and after.
const Matrix& Modelview() { return S().modelview.back(); }
const Matrix& Projection() { return S().projection.back(); }
int ModelviewDepth() { return static_cast<int>(S().modelview.size()); }
GLenum MatrixModeNow() { return S().matrix_mode; }
bool Enabled(GLenum capability) { return S().enabled.count(capability) != 0; }
std::array<double, 4> CurrentColor() { return S().color; }
int BoundTexture() { return S().bound_texture; }
bool DepthMask() { return S().depth_mask; }
std::pair<GLenum, GLenum> BlendFunc() { return S().blend; }

// A non-null result does not prove an upload: setting a texture parameter creates the entry too,
// with width 0 and no pixels. The pointer stays valid until the texture is deleted or the state is
// reset.
const Texture* TextureImage(int name) {
  auto it = S().textures.find(name);
  return it == S().textures.end() ? nullptr : &it->second;
}

Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Columns start at 0, 4, 8 and 12, and the last one holds the translation. It is scaled by w: with
// m[12] = 5, x = 1 gives 6 for w = 1 but stays 1 for w = 0, as a direction should.
std::array<double, 4> Transform(const Matrix& m, double x, double y, double z, double w) {
  std::array<double, 4> r{};
  for (int row = 0; row < 4; ++row) r[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row] * w;
  return r;
}

}  // namespace glrec

using namespace glrec;

extern "C" {

// Primitives and vertex attributes.
void APIENTRY glBegin(GLenum mode) {
  Record("glBegin", {double(mode)});
  S().primitive = mode;
  S().in_begin = true;
}
void APIENTRY glEnd(void) {
  Record("glEnd", {});
  S().in_begin = false;
}
void APIENTRY glVertex2f(GLfloat x, GLfloat y) { Record("glVertex2f", {x, y}); AddVertex(x, y, 0); }
// Integers need the explicit double(), because int to double counts as narrowing inside braces;
// float to double does not. The missing z is 0, as GL defines it.
void APIENTRY glVertex2i(GLint x, GLint y) { Record("glVertex2i", {double(x), double(y)}); AddVertex(x, y, 0); }
void APIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Record("glVertex3f", {x, y, z}); AddVertex(x, y, z); }
void APIENTRY glVertex3fv(const GLfloat* v) { Record("glVertex3fv", {v[0], v[1], v[2]}); AddVertex(v[0], v[1], v[2]); }
// Sets the current coordinate, which stays in force for each following vertex until it is changed.
void APIENTRY glTexCoord2f(GLfloat s, GLfloat t) { Record("glTexCoord2f", {s, t}); S().tex = {s, t}; }
void APIENTRY glTexCoord2fv(const GLfloat* v) { Record("glTexCoord2fv", {v[0], v[1]}); S().tex = {v[0], v[1]}; }
// Normals are recorded as calls only; the recorded vertices do not carry one.
void APIENTRY glNormal3f(GLfloat x, GLfloat y, GLfloat z) { Record("glNormal3f", {x, y, z}); }
// The three-component forms set alpha to 1, as GL does, so an earlier alpha does not leak into
// later vertices.
void APIENTRY glColor3f(GLfloat r, GLfloat g, GLfloat b) { Record("glColor3f", {r, g, b}); S().color = {r, g, b, 1}; }
void APIENTRY glColor3fv(const GLfloat* v) { Record("glColor3fv", {v[0], v[1], v[2]}); S().color = {v[0], v[1], v[2], 1}; }
void APIENTRY glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Record("glColor4f", {r, g, b, a}); S().color = {r, g, b, a}; }
void APIENTRY glColor4fv(const GLfloat* v) {
  Record("glColor4fv", {v[0], v[1], v[2], v[3]});
  S().color = {v[0], v[1], v[2], v[3]};
}
// The call keeps the raw bytes while the state holds GL's 0 to 1 range: 255 becomes 1 and 51
// becomes 0.2. Tests on Calls() and on CurrentColor() therefore see different numbers.
void APIENTRY glColor3ub(GLubyte r, GLubyte g, GLubyte b) {
  Record("glColor3ub", {double(r), double(g), double(b)});
  S().color = {r / 255.0, g / 255.0, b / 255.0, 1};
}
void APIENTRY glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
  Record("glColor4ub", {double(r), double(g), double(b), double(a)});
  S().color = {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

// Matrices.
void APIENTRY glMatrixMode(GLenum mode) { Record("glMatrixMode", {double(mode)}); S().matrix_mode = mode; }
void APIENTRY glLoadIdentity(void) { Record("glLoadIdentity", {}); Stack().back() = Identity(); }
// Duplicates the top, so the next transforms change the copy and a pop brings the old matrix back.
// Passing push_back an element of the same vector is allowed even when it reallocates.
void APIENTRY glPushMatrix(void) { Record("glPushMatrix", {}); Stack().push_back(Stack().back()); }
void APIENTRY glPopMatrix(void) {
  Record("glPopMatrix", {});
  // The bottom matrix stays in place, since the other functions rely on a non-empty stack. A
  // surplus pop is still recorded, so tests can find it by counting calls.
  if (Stack().size() > 1) Stack().pop_back();
}
// Replaces the top instead of multiplying. The call is recorded without arguments, as the only one
// is a pointer; tests look at the resulting matrix. The 16 values are column-major on both sides
// and need no transposing.
void APIENTRY glLoadMatrixf(const GLfloat* m) {
  Record("glLoadMatrixf", {});
  Matrix r;
  for (int i = 0; i < 16; ++i) r[i] = m[i];
  Stack().back() = r;
}
void APIENTRY glMultMatrixf(const GLfloat* m) {
  Record("glMultMatrixf", {});
  Matrix r;
  for (int i = 0; i < 16; ++i) r[i] = m[i];
  MultTop(r);
}
void APIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  Record("glTranslatef", {x, y, z});
  Matrix m = Identity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  MultTop(m);
}
void APIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z) {
  Record("glScalef", {x, y, z});
  Matrix m = Identity();
  m[0] = x;
  m[5] = y;
  m[10] = z;
  MultTop(m);
}
void APIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  Record("glRotatef", {angle, x, y, z});
  double len = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  // A zero axis has no direction and would divide by zero below, so the call is recorded but the
  // matrix stays unchanged.
  if (len == 0) return;
  // The formula below holds for a unit axis only, and GL accepts an axis of any length.
  double ux = x / len, uy = y / len, uz = z / len;
  double a = angle * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a), t = 1 - c;
  Matrix m = Identity();
  // Rotation about the unit axis, counter-clockwise when it points at the viewer. For 90 degrees
  // about z, c is 0 and s is 1, so m[1] = 1 and m[4] = -1, and (1, 0, 0) turns into (0, 1, 0).
  m[0] = t * ux * ux + c;      m[4] = t * ux * uy - s * uz; m[8] = t * ux * uz + s * uy;
  m[1] = t * ux * uy + s * uz; m[5] = t * uy * uy + c;      m[9] = t * uy * uz - s * ux;
  m[2] = t * ux * uz - s * uy; m[6] = t * uy * uz + s * ux; m[10] = t * uz * uz + c;
  MultTop(m);
}
void APIENTRY glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  Record("glFrustum", {l, r, b, t, n, f});
  // Starts from zeros, not the identity, because m[15] must be 0: with m[11] = -1 the resulting w
  // is -z, the divisor for perspective. For n = 1 and f = 3, z = -1 gives -1 / 1 = -1 and z = -3
  // gives 3 / 3 = 1.
  Matrix m{};
  m[0] = 2 * n / (r - l);
  m[5] = 2 * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(f + n) / (f - n);
  m[11] = -1;
  m[14] = -2 * f * n / (f - n);
  MultTop(m);
}
void APIENTRY glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  Record("glOrtho", {l, r, b, t, n, f});
  // Here the identity's m[15] = 1 is wanted, as w stays 1. With b = 480 and t = 0, m[5] is -1/240
  // and m[13] is 1, so y = 0 lands at the top edge, 1, and y = 480 at the bottom, -1.
  Matrix m = Identity();
  m[0] = 2 / (r - l);
  m[5] = 2 / (t - b);
  m[10] = -2 / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  MultTop(m);
}
void APIENTRY glViewport(GLint x, GLint y, GLsizei w, GLsizei h) { Record("glViewport", {double(x), double(y), double(w), double(h)}); }

// State.
void APIENTRY glEnable(GLenum cap) { Record("glEnable", {double(cap)}); S().enabled.insert(cap); }
void APIENTRY glDisable(GLenum cap) { Record("glDisable", {double(cap)}); S().enabled.erase(cap); }
// Answers from the tracked set and leaves no entry in the call list, so queries do not disturb
// sequence checks.
GLboolean APIENTRY glIsEnabled(GLenum cap) { return Enabled(cap) ? GL_TRUE : GL_FALSE; }
void APIENTRY glBlendFunc(GLenum sf, GLenum df) { Record("glBlendFunc", {double(sf), double(df)}); S().blend = {sf, df}; }
void APIENTRY glDepthMask(GLboolean flag) { Record("glDepthMask", {double(flag)}); S().depth_mask = flag != 0; }
// From here to glFinish the calls are recorded and keep no state, so tests must check them through
// the call list.
void APIENTRY glDepthFunc(GLenum func) { Record("glDepthFunc", {double(func)}); }
void APIENTRY glAlphaFunc(GLenum func, GLclampf ref) { Record("glAlphaFunc", {double(func), ref}); }
void APIENTRY glCullFace(GLenum mode) { Record("glCullFace", {double(mode)}); }
void APIENTRY glFrontFace(GLenum mode) { Record("glFrontFace", {double(mode)}); }
void APIENTRY glShadeModel(GLenum mode) { Record("glShadeModel", {double(mode)}); }
void APIENTRY glPolygonMode(GLenum face, GLenum mode) { Record("glPolygonMode", {double(face), double(mode)}); }
void APIENTRY glHint(GLenum target, GLenum mode) { Record("glHint", {double(target), double(mode)}); }
void APIENTRY glLineWidth(GLfloat width) { Record("glLineWidth", {width}); }
void APIENTRY glPointSize(GLfloat size) { Record("glPointSize", {size}); }
void APIENTRY glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  Record("glColorMask", {double(r), double(g), double(b), double(a)});
}
void APIENTRY glClear(GLbitfield mask) { Record("glClear", {double(mask)}); }
void APIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { Record("glClearColor", {r, g, b, a}); }
void APIENTRY glClearDepth(GLclampd depth) { Record("glClearDepth", {depth}); }
void APIENTRY glFlush(void) { Record("glFlush", {}); }
void APIENTRY glFinish(void) { Record("glFinish", {}); }
// Reports success whatever came before; like glIsEnabled it is not recorded.
GLenum APIENTRY glGetError(void) { return GL_NO_ERROR; }
// Answers for the two matrices and the current colour. For any other name the caller's array is
// left untouched, so its previous contents remain.
void APIENTRY glGetFloatv(GLenum pname, GLfloat* params) {
  Record("glGetFloatv", {double(pname)});
  const Matrix* m = nullptr;
  if (pname == GL_MODELVIEW_MATRIX) m = &Modelview();
  if (pname == GL_PROJECTION_MATRIX) m = &Projection();
  if (m)
    for (int i = 0; i < 16; ++i) params[i] = static_cast<GLfloat>((*m)[i]);
  else if (pname == GL_CURRENT_COLOR)
    for (int i = 0; i < 4; ++i) params[i] = static_cast<GLfloat>(S().color[i]);
}
// Writes a single integer for each query, and 0 for names it does not know.
void APIENTRY glGetIntegerv(GLenum pname, GLint* params) {
  Record("glGetIntegerv", {double(pname)});
  if (pname == GL_TEXTURE_BINDING_2D) *params = S().bound_texture;
  else if (pname == GL_MATRIX_MODE) *params = static_cast<GLint>(S().matrix_mode);
  else if (pname == GL_MAX_TEXTURE_SIZE) *params = 4096;
  else if (pname == GL_UNPACK_ALIGNMENT || pname == GL_PACK_ALIGNMENT) *params = 4;
  else *params = 0;
}

// Textures.
void APIENTRY glBindTexture(GLenum target, GLuint texture) {
  Record("glBindTexture", {double(target), double(texture)});
  S().bound_texture = static_cast<int>(texture);
}
void APIENTRY glGenTextures(GLsizei n, GLuint* textures) {
  Record("glGenTextures", {double(n)});
  // Kept outside the state, so names are not handed out twice even across a Reset. The first one
  // is 1000.
  static GLuint next = 1000;
  for (int i = 0; i < n; ++i) textures[i] = next++;
}
void APIENTRY glDeleteTextures(GLsizei n, const GLuint* textures) {
  Record("glDeleteTextures", {double(n)});
  // Erasing a name that has no entry does nothing, in line with GL, which ignores unknown names.
  for (int i = 0; i < n; ++i) S().textures.erase(static_cast<int>(textures[i]));
}
void APIENTRY glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                  GLenum type, const GLvoid* pixels) {
  Record("glTexImage2D", {double(target), double(level), double(internal), double(w), double(h), double(border),
                          double(format), double(type)});
  // Creates the entry on first use. A second upload to the same name replaces size, format and
  // pixels but keeps the parameters gathered so far.
  Texture& t = S().textures[S().bound_texture];
  t.width = w;
  t.height = h;
  t.components = internal;
  t.format = format;
  // Rows are taken as tightly packed. The factors are widened before multiplying, so the product
  // is not computed in int; 64 x 32 RGBA gives 8192 bytes.
  const std::size_t bytes = std::size_t(w) * std::size_t(h) * std::size_t(ComponentsOf(format));
  t.pixels.assign(bytes, 0);
  // With a null pointer, which in GL only reserves storage, or with another data type, the image
  // keeps its size and stays all zero.
  if (pixels && type == GL_UNSIGNED_BYTE) std::memcpy(t.pixels.data(), pixels, bytes);
}
void APIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
  Record("glTexParameteri", {double(target), double(pname), double(param)});
  // Appended rather than overwritten, so a parameter set twice appears twice and the last entry is
  // the one in force.
  S().textures[S().bound_texture].parameters.push_back({pname, double(param)});
}
void APIENTRY glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
  Record("glTexParameterf", {double(target), double(pname), param});
  S().textures[S().bound_texture].parameters.push_back({pname, double(param)});
}
void APIENTRY glTexEnvf(GLenum target, GLenum pname, GLfloat param) { Record("glTexEnvf", {double(target), double(pname), param}); }
void APIENTRY glTexEnvi(GLenum target, GLenum pname, GLint param) {
  Record("glTexEnvi", {double(target), double(pname), double(param)});
}
void APIENTRY glPixelStorei(GLenum pname, GLint param) { Record("glPixelStorei", {double(pname), double(param)}); }
void APIENTRY glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels) {
  Record("glReadPixels", {double(x), double(y), double(w), double(h), double(format), double(type)});
  // Nothing is rasterised, so the pixels read back as zeros, which gives callers defined contents.
  // The buffer must hold w * h pixels without row padding.
  if (pixels && type == GL_UNSIGNED_BYTE)
    std::memset(pixels, 0, std::size_t(w) * std::size_t(h) * std::size_t(ComponentsOf(format)));
}

// GLU. The recorder's gluScaleImage samples the nearest source pixel of each
// target pixel's centre; the render layer checks the real one.
GLint APIENTRY gluScaleImage(GLenum format, GLsizei win, GLsizei hin, GLenum typein, const void* datain, GLsizei wout,
                    GLsizei hout, GLenum typeout, GLvoid* dataout) {
  Record("gluScaleImage", {double(format), double(win), double(hin), double(typein), double(wout), double(hout),
                           double(typeout)});
  // Recorded first, then refused: only byte data and positive sizes go on, which also keeps the
  // divisions below from dividing by zero.
  if (typein != GL_UNSIGNED_BYTE || typeout != GL_UNSIGNED_BYTE || win <= 0 || hin <= 0 || wout <= 0 || hout <= 0)
    return GLU_INVALID_ENUM;
  const int n = ComponentsOf(format);
  const auto* in = static_cast<const std::uint8_t*>(datain);
  auto* out = static_cast<std::uint8_t*>(dataout);
  for (int y = 0; y < hout; ++y) {
    // The half moves to the target pixel's centre. From 4 rows to 2, y = 0 picks row 1 and y = 1
    // picks row 3. As y + 0.5 stays below hout, the result stays below hin.
    const int sy = static_cast<int>((y + 0.5) * hin / hout);
    for (int x = 0; x < wout; ++x) {
      const int sx = static_cast<int>((x + 0.5) * win / wout);
      std::memcpy(out + (std::size_t(y) * wout + x) * n, in + (std::size_t(sy) * win + sx) * n, n);
    }
  }
  return 0;
}
void APIENTRY gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble znear, GLdouble zfar) {
  Record("gluPerspective", {fovy, aspect, znear, zfar});
  // Dividing by 360 rather than 180 halves the angle while turning it into radians. A fovy of 90
  // with znear 1 gives top = 1.
  double top = znear * std::tan(fovy * std::numbers::pi / 360.0), right = top * aspect;
  // Goes through the recorder's own glFrustum, so the call list shows gluPerspective followed by
  // glFrustum. Counts and sequence checks must allow for both.
  glFrustum(-right, right, -top, top, znear, zfar);
}
void APIENTRY gluOrtho2D(GLdouble l, GLdouble r, GLdouble b, GLdouble t) {
  Record("gluOrtho2D", {l, r, b, t});
  // Likewise leaves two entries, gluOrtho2D and glOrtho. The depth range -1 to 1 keeps vertices
  // with z = 0 in the middle of the volume.
  glOrtho(l, r, b, t, -1, 1);
}

}  // extern "C"
