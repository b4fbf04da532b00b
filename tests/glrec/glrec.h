// The GL recorder: the GL 1.1 and GLU entry points the plug-in calls,
// defined to record each call with its arguments while keeping the matrix
// stacks, the enable bits, the current colour and texture coordinate, the
// bound texture and the uploaded images. Unit tests link it instead of libGL.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl.h"

namespace glrec {

using Matrix = std::array<double, 16>;  // column-major, as GL keeps it

struct Call {
  std::string name;          // "glTranslatef"
  std::vector<double> args;  // numeric arguments in order (pointers omitted)
};

// One glVertex as it reached GL: its position in object and eye space, and
// the state that went with it.
struct Vertex {
  std::array<double, 3> object;
  std::array<double, 4> eye;   // model-view applied
  std::array<double, 2> tex;   // current texture coordinate
  std::array<double, 4> color; // current colour
  GLenum primitive;            // mode of the enclosing glBegin
  int texture;                 // texture bound (-1: none since reset)
};

struct Texture {
  int width = 0;
  int height = 0;
  int components = 0;
  GLenum format = 0;
  std::vector<std::uint8_t> pixels;  // as given to glTexImage2D (RGBA bytes)
  std::vector<std::pair<GLenum, double>> parameters;  // glTexParameter* calls, in order
};

// Clears everything recorded and all state (matrices identity, nothing enabled
// but GL's defaults, colour white, no texture).
void Reset();

const std::vector<Call>& Calls();
// Calls of one name, in order.
std::vector<Call> CallsNamed(const std::string& name);
// Names of all calls, in order; handy for sequence assertions.
std::vector<std::string> CallNames();
// Number of calls of one name.
int Count(const std::string& name);

const std::vector<Vertex>& Vertices();

const Matrix& Modelview();
const Matrix& Projection();
int ModelviewDepth();  // 1 = only the bottom matrix
GLenum MatrixModeNow();

bool Enabled(GLenum capability);
std::array<double, 4> CurrentColor();
int BoundTexture();
bool DepthMask();
std::pair<GLenum, GLenum> BlendFunc();
// The image uploaded to a texture name, or nullptr.
const Texture* TextureImage(int name);

// Matrix helpers for tests.
Matrix Identity();
std::array<double, 4> Transform(const Matrix& m, double x, double y, double z, double w = 1.0);

}  // namespace glrec
