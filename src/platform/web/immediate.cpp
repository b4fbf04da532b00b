// The plug-in's glBegin/glEnd blocks, drawn from vertex buffers that keep
// their data between frames. The emulation's own glBegin stores each vertex
// through a JavaScript call and uploads every block anew each frame; here the
// block is gathered in the module's memory in the layout the emulation would
// build (each attribute in the order of its first call in the block; a
// position as three floats, whose w the shader reads as 1, as the four the
// emulation stores give it; a texture coordinate as two floats; a colour
// as four bytes, each channel clamped and times 255, cut as the emulation
// cuts it; a normal as three floats), and drawn through the emulation's
// client arrays from a buffer of its own. The n-th block of a frame has the
// n-th buffer of one of two sets that take turns by frame (as the emulation's
// temporary buffers do, so that a frame never overwrites what the one before
// still draws from), and that buffer is uploaded only when its bytes differ
// from what it holds. The shader the emulation picks is the one its glBegin
// path picks: the same attributes are enabled.
#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gl.h"
#include "platform/web/vertex_cache.h"
#include "platform/web/web.h"

extern "C" {
void emscripten_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void glGenBuffers(GLsizei n, GLuint* buffers);
void glBindBuffer(GLenum target, GLuint buffer);
void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
}

#ifndef GL_ARRAY_BUFFER
#define GL_ARRAY_BUFFER 0x8892
#endif
#ifndef GL_DYNAMIC_DRAW
#define GL_DYNAMIC_DRAW 0x88E8
#endif

namespace {

enum Attribute { kPosition, kTexCoord, kColor, kNormal, kAttributes };

constexpr std::size_t kAttributeBytes[kAttributes] = {12, 8, 4, 12};
// Blocks of a frame that get a buffer of their own; later ones share the last.
constexpr std::size_t kMostSlots = 1024;

struct Block {
  GLenum mode = 0;
  bool open = false;
  int order[kAttributes] = {};  // attribute -> its place in the vertex, or -1
  int attributes = 0;
  std::size_t offset[kAttributes] = {};
  std::size_t stride = 0;
  std::size_t vertices = 0;
};

Block g_block;
std::vector<std::uint8_t> g_data;  // the block's vertices, kept between blocks
float g_tex[2] = {0, 0};
std::uint8_t g_color[4] = {255, 255, 255, 255};
float g_normal[3] = {0, 0, 1};

plat::web::VertexCache g_cache;
std::vector<GLuint> g_buffers;  // by slot
std::size_t g_block_of_frame = 0;
unsigned g_set = 0;
plat::web::DrawCounters g_counters;

// The emulation's byte of a colour channel: clamped, times 255, cut toward zero.
std::uint8_t ColorByte(GLfloat v) {
  const double c = std::min(std::max(static_cast<double>(v), 0.0), 1.0);
  return static_cast<std::uint8_t>(c * 255.0);
}

// The first use of an attribute in the block gives it the next place.
// (After the first vertex the layout is fixed: a new attribute is not in it.)
void Use(Attribute a) {
  if (g_block.order[a] >= 0 || g_block.vertices > 0) return;
  g_block.order[a] = g_block.attributes++;
}

// The layout from the order of first uses, fixed at the first vertex.
void FixLayout() {
  std::size_t at = 0;
  for (int place = 0; place < g_block.attributes; ++place)
    for (int a = 0; a < kAttributes; ++a)
      if (g_block.order[a] == place) {
        g_block.offset[a] = at;
        at += kAttributeBytes[a];
      }
  g_block.stride = at;
}

void EmitVertex(float x, float y, float z) {
  Use(kPosition);
  if (g_block.vertices == 0) FixLayout();
  const std::size_t start = g_block.vertices * g_block.stride;
  if (g_data.size() < start + g_block.stride) g_data.resize(std::max<std::size_t>(g_data.size() * 2, 4096));
  std::uint8_t* v = g_data.data() + start;
  const float position[3] = {x, y, z};
  std::memcpy(v + g_block.offset[kPosition], position, sizeof position);
  if (g_block.order[kTexCoord] >= 0) std::memcpy(v + g_block.offset[kTexCoord], g_tex, sizeof g_tex);
  if (g_block.order[kColor] >= 0) std::memcpy(v + g_block.offset[kColor], g_color, sizeof g_color);
  if (g_block.order[kNormal] >= 0) std::memcpy(v + g_block.offset[kNormal], g_normal, sizeof g_normal);
  ++g_block.vertices;
}

// glBindBuffer notes the buffer as the emulation's last one, and a draw with
// the same program, stride and matrices as the one before, from its last
// buffer, keeps the attribute pointers it had: into the buffer before. Each
// block sets its pointers anew.
EM_JS(void, ForgetLastArrayBuffer, (), { GLImmediate.lastArrayBuffer = null; });

const void* At(std::size_t offset) { return reinterpret_cast<const void*>(offset); }

void Draw() {
  const std::size_t bytes = g_block.vertices * g_block.stride;
  const std::size_t slot = std::min(g_block_of_frame++, kMostSlots - 1) * 2 + g_set;
  if (slot >= g_buffers.size()) g_buffers.resize(slot + 1, 0);
  if (g_buffers[slot] == 0) glGenBuffers(1, &g_buffers[slot]);
  glBindBuffer(GL_ARRAY_BUFFER, g_buffers[slot]);
  ForgetLastArrayBuffer();
  ++g_counters.draws;
  g_counters.vertices += g_block.vertices;
  if (g_cache.Store(slot, g_data.data(), bytes)) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), g_data.data(), GL_DYNAMIC_DRAW);
    ++g_counters.uploads;
    g_counters.uploaded_bytes += bytes;
  }
  const auto stride = static_cast<GLsizei>(g_block.stride);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, At(g_block.offset[kPosition]));
  if (g_block.order[kTexCoord] >= 0) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, At(g_block.offset[kTexCoord]));
  }
  if (g_block.order[kColor] >= 0) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, At(g_block.offset[kColor]));
  }
  if (g_block.order[kNormal] >= 0) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, At(g_block.offset[kNormal]));
  }
  glDrawArrays(g_block.mode, 0, static_cast<GLsizei>(g_block.vertices));
  glDisableClientState(GL_VERTEX_ARRAY);
  if (g_block.order[kTexCoord] >= 0) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (g_block.order[kColor] >= 0) glDisableClientState(GL_COLOR_ARRAY);
  if (g_block.order[kNormal] >= 0) glDisableClientState(GL_NORMAL_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

namespace plat::web {

void StartImmediateFrame() {
  g_block_of_frame = 0;
  g_set ^= 1u;
}

const DrawCounters& ImmediateCounters() { return g_counters; }

}  // namespace plat::web

extern "C" {

void glBegin(GLenum mode) {
  g_block = Block{};
  std::fill(std::begin(g_block.order), std::end(g_block.order), -1);
  g_block.mode = mode;
  g_block.open = true;
}

void glEnd() {
  if (!g_block.open) return;
  g_block.open = false;
  if (g_block.vertices > 0) Draw();
}

void glVertex2f(GLfloat x, GLfloat y) { EmitVertex(x, y, 0.0f); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { EmitVertex(x, y, z); }
void glVertex3fv(const GLfloat* v) { EmitVertex(v[0], v[1], v[2]); }

void glTexCoord2f(GLfloat s, GLfloat t) {
  g_tex[0] = s;
  g_tex[1] = t;
  if (g_block.open) Use(kTexCoord);
}
void glTexCoord2fv(const GLfloat* v) { glTexCoord2f(v[0], v[1]); }

void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  g_normal[0] = x;
  g_normal[1] = y;
  g_normal[2] = z;
  if (g_block.open) Use(kNormal);
}

// Outside a block the emulation keeps the colour; inside it is the vertices'.
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  if (!g_block.open) {
    emscripten_glColor4f(r, g, b, a);
    return;
  }
  g_color[0] = ColorByte(r);
  g_color[1] = ColorByte(g);
  g_color[2] = ColorByte(b);
  g_color[3] = ColorByte(a);
  Use(kColor);
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { glColor4f(r, g, b, 1.0f); }
void glColor3fv(const GLfloat* v) { glColor4f(v[0], v[1], v[2], 1.0f); }
void glColor4fv(const GLfloat* v) { glColor4f(v[0], v[1], v[2], v[3]); }

}  // extern "C"
