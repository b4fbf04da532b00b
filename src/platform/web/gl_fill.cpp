// What Emscripten's OpenGL 1.1 emulation lacks of the calls the plug-in
// makes, filled in so that the WebGL picture is the native one:
// - gluScaleImage is not there: the box filter of the classic GLU, here;
// - texture names the plug-in picks itself (it binds 0, 1, 2, ... without
//   glGenTextures, which desktop GL allows) have no WebGL texture: binding one
//   makes it, and name 0 is a texture of its own, as desktop GL's default
//   texture is (WebGL's 0 is no texture at all);
// - glTexEnvf with a mode (GL_TEXTURE_ENV_MODE, GL_MODULATE) is ignored with a
//   warning: the emulation takes modes through glTexEnvi only;
// - GL_PERSPECTIVE_CORRECTION_HINT is not a WebGL hint (an error there);
//   WebGL always interpolates with perspective, the nicest the hint asks for;
// - glTexImage2D's legacy component count (4 for RGBA) is refused by WebGL:
//   it becomes the matching format;
// - GL_CLAMP does not exist in WebGL: it becomes GL_CLAMP_TO_EDGE (the
//   plug-in's clamped textures are never drawn past their edge);
// - glShadeModel and glPolygonMode are unimplemented stubs that warn. Every
//   primitive the plug-in draws flat has one colour for all its vertices, and
//   its polygon mode is GL_FILL, the only one WebGL has: both are kept as
//   state and change nothing drawn.
// The originals are reached through their emscripten_ names.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>

#include "platform/gl.h"
#include "platform/web/scale_image.h"

extern "C" {
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void* pixels);
void emscripten_glTexParameteri(GLenum target, GLenum pname, GLint param);
void emscripten_glTexParameterf(GLenum target, GLenum pname, GLfloat param);
void emscripten_glTexEnvf(GLenum target, GLenum pname, GLfloat param);
void emscripten_glTexEnvi(GLenum target, GLenum pname, GLint param);
void emscripten_glHint(GLenum target, GLenum mode);
}

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace {

GLenum g_shade_model = GL_SMOOTH;
GLenum g_polygon_mode = GL_FILL;

// Binds texture `name` of the 2D target, making it first where needed.
EM_JS(void, BindTextureName, (GLenum target, GLuint name), {
  if (name === 0) {
    if (!GL.glimmeraxDefaultTexture) GL.glimmeraxDefaultTexture = GLctx.createTexture();
    GLctx.bindTexture(target, GL.glimmeraxDefaultTexture);
    return;
  }
  if (!GL.textures[name]) {
    var texture = GLctx.createTexture();
    texture.name = name;
    GL.textures[name] = texture;
  }
  GLctx.bindTexture(target, GL.textures[name]);
});

GLint FormatOfComponents(GLint internal_format) {
  switch (internal_format) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    case 4: return GL_RGBA;
    default: return internal_format;
  }
}

bool IsWrap(GLenum pname) { return pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T; }

int ComponentsOfFormat(GLenum format) {
  switch (format) {
    case GL_RED: case GL_GREEN: case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    default: return 0;
  }
}

// A row's stride in bytes under an alignment.
std::size_t RowStride(int width, int components, int alignment) {
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
  const std::size_t a = alignment > 0 ? static_cast<std::size_t>(alignment) : 1;
  return (bytes + a - 1) / a * a;
}

}  // namespace

extern "C" {

void glBindTexture(GLenum target, GLuint texture) {
  if (target == GL_TEXTURE_2D) {
    BindTextureName(target, texture);
    return;
  }
  emscripten_glBindTexture(target, texture);
}

void glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
  if (pname == GL_TEXTURE_ENV_MODE) {
    emscripten_glTexEnvi(target, pname, static_cast<GLint>(param));
    return;
  }
  emscripten_glTexEnvf(target, pname, param);
}

void glHint(GLenum target, GLenum mode) {
  if (target == GL_PERSPECTIVE_CORRECTION_HINT) return;
  emscripten_glHint(target, mode);
}

void glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
  emscripten_glTexImage2D(target, level, FormatOfComponents(internal_format), width, height, border, format, type,
                          pixels);
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  if (IsWrap(pname) && param == GL_CLAMP) param = GL_CLAMP_TO_EDGE;
  emscripten_glTexParameteri(target, pname, param);
}

void glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
  if (IsWrap(pname) && param == static_cast<GLfloat>(GL_CLAMP)) param = static_cast<GLfloat>(GL_CLAMP_TO_EDGE);
  emscripten_glTexParameterf(target, pname, param);
}

void glShadeModel(GLenum mode) {
  if (mode == GL_FLAT || mode == GL_SMOOTH) g_shade_model = mode;
}

void glPolygonMode(GLenum face, GLenum mode) {
  (void)face;
  g_polygon_mode = mode;
}

// Unsigned bytes of one to four components, rows under the pack and unpack
// alignments (the plug-in's only pixel store modes).
GLint gluScaleImage(GLenum format, GLsizei width_in, GLsizei height_in, GLenum type_in, const void* data_in,
                    GLsizei width_out, GLsizei height_out, GLenum type_out, GLvoid* data_out) {
  const int components = ComponentsOfFormat(format);
  if (components == 0) return GLU_INVALID_ENUM;
  if (width_in < 0 || height_in < 0 || width_out < 0 || height_out < 0) return GLU_INVALID_VALUE;
  if (type_in != GL_UNSIGNED_BYTE || type_out != GL_UNSIGNED_BYTE) return GLU_INVALID_ENUM;
  if (width_in == 0 || height_in == 0 || width_out == 0 || height_out == 0) return 0;
  GLint unpack = 4, pack = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
  const std::size_t in_stride = RowStride(width_in, components, unpack);
  const std::size_t out_stride = RowStride(width_out, components, pack);
  plat::web::ScaleImageBytes(components, width_in, height_in, static_cast<const std::uint8_t*>(data_in), in_stride,
                             width_out, height_out, static_cast<std::uint8_t*>(data_out), out_stride);
  return 0;
}

}  // extern "C"
