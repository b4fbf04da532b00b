// The contact sheet, rendered with OSMesa.
#include "preview.h"

#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "font.h"
#include "geom.h"
#include "lib/png_file.h"
#include "paint.h"

namespace gfx {

namespace {

// A model decoded the way the plug-in's reader does: x from file y, y from
// file z, z from -file x; texture coordinates as fractions of the skin.
struct Decoded {
  // Indexed by frame, then by vertex. The triangles are shared by all frames, since only positions
  // change.
  std::vector<std::vector<Vec3>> frames;
  std::vector<std::array<float, 6>> st;  // per triangle
  std::vector<std::array<int, 3>> tris;
};

// Swapping the axes this way also mirrors the model, so a triangle that is clockwise in file space
// comes out counter-clockwise, which is the side GL_CULL_FACE keeps. Changing one sign here would
// turn the figures inside out.
Decoded Decode(const Md2Model& m) {
  Decoded d;
  for (const Md2Frame& f : m.frames) {
    std::vector<Vec3> v;
    for (const Vec3& p : f.verts) v.push_back({p.y, p.z, -p.x});
    d.frames.push_back(std::move(v));
  }
  for (const Md2Triangle& t : m.tris) {
    d.tris.push_back(t.vert);
    std::array<float, 6> st{};
    for (int k = 0; k < 3; ++k) {
      // The cast comes before the division to keep the fraction: texel 64 of a 256 wide skin gives
      // 0.25. Row 0 of the image is uploaded first and so lies at t = 0, which is why t needs no
      // flip.
      st[2 * k] = static_cast<float>(m.st[t.st[k]][0]) / m.skin_width;
      st[2 * k + 1] = static_cast<float>(m.st[t.st[k]][1]) / m.skin_height;
    }
    d.st.push_back(st);
  }
  return d;
}

// Needs a current context. The texture is not deleted by hand; it goes when RenderShots destroys
// the context.
GLuint Upload(const Image& img) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  // No mipmaps are uploaded, and GL's default minifying filter wants them: without this line the
  // texture would be incomplete and the figure drawn untextured.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  return name;
}

struct View {
  int x, y, w, h;      // viewport in sheet pixels, y from the top
  float height;        // world units visible vertically
  float centre_y;
};

// Points the camera at the height centre_y on the vertical axis. At yaw 0 it stands on the -z
// side, and a positive pitch raises it.
void SetView(const View& v, int sheet_h, const PreviewOptions& o, float extra_yaw) {
  // GL counts window rows from the bottom and the sheet from the top, hence the flip. The scissor
  // box in DrawShots uses the same sum and must stay in step.
  glViewport(v.x, sheet_h - v.y - v.h, v.w, v.h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const float fov = 26;
  // The distance at which the field of view spans exactly v.height at the axis: for 80 units, 40 /
  // tan(13 degrees) is about 173.
  const float dist = v.height * 0.5f / std::tan(fov * 0.5f * kDeg);
  gluPerspective(fov, static_cast<double>(v.w) / v.h, 10, 2000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float yaw = (o.yaw + extra_yaw) * kDeg, pitch = o.pitch * kDeg;
  const float ex = dist * std::cos(pitch) * std::sin(yaw), ez = -dist * std::cos(pitch) * std::cos(yaw);
  const float ey = v.centre_y + dist * std::sin(pitch);
  gluLookAt(ex, ey, ez, 0, v.centre_y, 0, 0, 1, 0);
}

void DrawFloor() {
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.30f, 0.30f, 0.34f, 1);
  glBegin(GL_TRIANGLE_FAN);
  glVertex3f(0, -24.05f, 0);
  for (int i = 0; i <= 24; ++i) {
    // The angle runs backwards so that the fan is counter-clockwise seen from above; the other way
    // round, culling would remove it. Step 24 repeats step 0 to close the disc.
    const float a = -2 * kPi * i / 24;
    glVertex3f(22 * std::cos(a), -24.05f, 22 * std::sin(a));
  }
  glEnd();
  glEnable(GL_TEXTURE_2D);
}

void DrawFrame(const Decoded& d, int frame, GLuint tex) {
  glBindTexture(GL_TEXTURE_2D, tex);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_TRIANGLES);
  const auto& v = d.frames[frame];
  for (std::size_t t = 0; t < d.tris.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      glTexCoord2f(d.st[t][2 * k], d.st[t][2 * k + 1]);
      const Vec3 p = v[d.tris[t][k]];
      glVertex3f(p.x, p.y, p.z);
    }
  glEnd();
}

// Ginny: the Parts' meshes in their rest places, glowing additively.
void DrawKvx(const std::vector<KvxPart>& parts) {
  // With depth testing off and additive blending, overlapping parts show through each other: each
  // layer adds 0.3 of the colour, about (0.3, 0.14, 0.27). The state changed here is put back at
  // the end, because the next shot relies on it.
  glDisable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1.0f, 0.45f, 0.9f, 0.3f);
  std::vector<Vec3> place(parts.size());
  glPushMatrix();
  glScalef(0.6f, 0.6f, 0.6f);
  // As the plug-in turns her for a viewer looking along -z, turned round to
  // face the preview's camera.
  glRotatef(180, 0, 1, 0);
  // The call nearest the vertices acts first: this stands the z-up parts upright, taking (x, y, z)
  // to (x, z, -y), and then the half turn and the scale apply.
  glRotatef(-90, 1, 0, 0);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Offsets are relative to the father, so places add up along the chain. Only earlier parts are
    // searched, so a father must come before its children; a part whose father is not found there
    // stays at its own offset.
    Vec3 base = parts[i].offset;
    for (std::size_t j = 0; j < i; ++j)
      if (parts[j].name == parts[i].father) base = place[j] + parts[i].offset;
    place[i] = base;
    glBegin(GL_TRIANGLES);
    for (const KvxTriangle& t : parts[i].tris)
      for (const Vec3& c : t.corner) glVertex3f(base.x + c.x, base.y + c.y, base.z + c.z);
    glEnd();
  }
  glPopMatrix();
  glEnable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
}

// Picks at most count frames, evenly spread with both ends included. The kata, 6 to 68, with a
// count of 6 gives 6, 18, 30, 43, 55, 68, as the division rounds down. A range longer than count
// needs a count of at least 2, or the divisor is zero.
std::vector<int> KeyFrames(const Range& r, int count) {
  std::vector<int> f;
  const int n = r.last - r.first + 1;
  if (n <= count) {
    for (int i = r.first; i <= r.last; ++i) f.push_back(i);
    return f;
  }
  for (int k = 0; k < count; ++k) f.push_back(r.first + (n - 1) * k / (count - 1));
  return f;
}

// Text to be drawn after the GL picture is done, at a position in sheet pixels; big selects the
// bold title face.
struct Label {
  int x, y;
  std::string text;
  bool big;
};

// One view of a model: a figure's frame with one of its skins, or Ginny.
struct Shot {
  const Figure* fig;  // none: Ginny
  int skin;
  int frame;
  View view;
};

// Where everything goes on the sheet.
struct Sheet {
  std::vector<Shot> shots;
  std::vector<Label> labels;
  int width = 0;
  int height = 0;
};

constexpr int kFrameW = 80, kFrameH = 116, kPerRange = 3, kRangesPerRow = 6;
constexpr int kLabelH = 16, kTitleH = 24, kPad = 6;
// One range takes 3 * 80 + 6 = 246 pixels, so LayOutPack's sheet is 6 + 6 * 246 = 1482 wide.
constexpr int kRangeW = kFrameW * kPerRange + kPad;

std::string RangeLabel(const Range& r) { return r.name + " " + std::to_string(r.first) + "-" + std::to_string(r.last); }

// Matches the label exactly, letter case included, and returns null if there is none. The pointer
// leads into the pack and is good only while its figures stay in place.
const Figure* FindFigure(const Pack& pack, const std::string& label) {
  for (const Figure& f : pack.figures)
    if (f.label == label) return &f;
  return nullptr;
}

// The ranges the options ask for: all of the figure's, or the one named.
std::vector<Range> ChosenRanges(const Figure& fig, const PreviewOptions& o) {
  if (o.range.empty()) return fig.ranges;
  std::vector<Range> ranges;
  for (const Range& r : fig.ranges)
    if (r.name == o.range) ranges.push_back(r);
  return ranges;
}

// One figure large: a few key frames of each range, or every frame of one.
void LayOutFigure(const Figure& fig, const std::vector<Range>& ranges, const PreviewOptions& o, Sheet& sheet) {
  constexpr int kW = 150, kH = 210, kCols = 8, kKeyFrames = 6, kEveryFrame = 1000;
  int y = 0;
  sheet.labels.push_back({kPad, y + 18, fig.label, true});
  y += kTitleH;
  for (const Range& r : ranges) {
    sheet.labels.push_back({kPad, y + 13, RangeLabel(r), false});
    y += kLabelH;
    // Naming a range raises the limit to 1000, so that KeyFrames takes its short path and lists
    // every frame.
    const std::vector<int> frames = KeyFrames(r, o.range.empty() ? kKeyFrames : kEveryFrame);
    int col = 0;
    for (int f : frames) {
      sheet.shots.push_back({&fig, o.skin, f, {kPad + col * kW, y, kW, kH, 80, 6}});
      sheet.labels.push_back({kPad + col * kW + 4, y + kH - 4, std::to_string(f), false});
      if (++col == kCols) col = 0, y += kH;
    }
    // Counts a last row that is only partly filled; a full one was already added in the loop. Ten
    // frames make one row of eight and one of two.
    if (col) y += kH;
    sheet.width = std::max(sheet.width, kPad * 2 + std::min(kCols, static_cast<int>(frames.size())) * kW);
  }
  sheet.height = y + kPad;
}

// A figure's costumes side by side on its first frame; returns the height used.
int LayOutCostumes(const Figure& fig, int y, Sheet& sheet) {
  // The costumes stay in one row without wrapping. Each takes 166 pixels with its gap, so eight
  // fit the 1482 of the contact sheet.
  constexpr int kW = kFrameW * 2, kH = kFrameH * 2 - 40;
  int x = kPad;
  for (std::size_t s = 0; s < fig.skins.size(); ++s) {
    sheet.shots.push_back({&fig, static_cast<int>(s), 0, {x, y + kLabelH, kW, kH, 64, 4}});
    const std::string& path = fig.skin_paths[s];
    // With no slash in the path, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the
    // whole name.
    sheet.labels.push_back({x + 4, y + 13, path.substr(path.find_last_of('/') + 1), false});
    x += kW + kPad;
  }
  return kLabelH + kH + kPad;
}

// A figure's ranges, kRangesPerRow to a row; returns the height used.
int LayOutRanges(const Figure& fig, int y, Sheet& sheet) {
  const int top = y;
  // A model with a single frame gets one shot as wide as the whole range cell, 240 pixels in place
  // of 80, and a closer view.
  const bool prop = fig.model.frames.size() == 1;
  int col = 0;
  for (const Range& r : fig.ranges) {
    const int x = kPad + col * kRangeW;
    sheet.labels.push_back({x + 2, y + 13, RangeLabel(r), false});
    int k = 0;
    for (int f : KeyFrames(r, kPerRange)) {
      sheet.shots.push_back({&fig, 0, f, {x + k * kFrameW, y + kLabelH, prop ? kRangeW - kPad : kFrameW, kFrameH,
                                          prop ? 60.0f : 76.0f, prop ? 0.0f : 7.0f}});
      ++k;
    }
    if (++col == kRangesPerRow) col = 0, y += kLabelH + kFrameH + kPad;
  }
  if (col) y += kLabelH + kFrameH + kPad;
  return y - top;
}

// The contact sheet: every figure with its costumes and ranges, then Ginny.
void LayOutPack(const Pack& pack, Sheet& sheet) {
  constexpr int kGinnyH = 240;
  sheet.width = kPad + kRangesPerRow * kRangeW;
  int y = 0;
  for (const Figure& fig : pack.figures) {
    sheet.labels.push_back(
        {kPad, y + 18, fig.label + "   (" + fig.model_path + ", " + std::to_string(fig.model.frames.size()) + " frames)",
         true});
    y += kTitleH;
    // A lone skin needs no costume row, as the ranges are drawn with skin 0 anyway.
    if (fig.skins.size() > 1) y += LayOutCostumes(fig, y, sheet);
    y += LayOutRanges(fig, y, sheet);
  }
  sheet.labels.push_back({kPad, y + 18, "Ginny   (ginny.kvx, " + std::to_string(pack.ginny.size()) + " parts)", true});
  y += kTitleH;
  sheet.shots.push_back({nullptr, 0, 0, {kPad, y, kRangeW, kGinnyH, 80, 0}});
  y += kGinnyH + kPad;
  sheet.height = y + kPad;
}

void SetSheetGLState() {
  glClearColor(0.16f, 0.16f, 0.19f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Enabled last, so that the clear above covers the whole sheet, gaps and label strips included.
  glEnable(GL_SCISSOR_TEST);
}

void DrawShots(const Pack& pack, const Sheet& sheet, const PreviewOptions& o) {
  // Both lists run parallel to pack.figures. Decoding and uploading once per figure lets its many
  // shots share the result.
  std::vector<Decoded> decoded;
  std::vector<std::vector<GLuint>> textures;
  for (const Figure& f : pack.figures) {
    decoded.push_back(Decode(f.model));
    std::vector<GLuint> t;
    for (const Image& img : f.skins) t.push_back(Upload(img));
    textures.push_back(t);
  }
  for (const Shot& s : sheet.shots) {
    // glClear ignores the viewport but obeys the scissor box, so each shot clears only its own
    // cell, depth included.
    glScissor(s.view.x, sheet.height - s.view.y - s.view.h, s.view.w, s.view.h);
    glClearColor(0.22f, 0.22f, 0.26f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetView(s.view, sheet.height, o, s.fig ? s.fig->view_yaw : 0);
    if (!s.fig) {
      glClearColor(0.03f, 0.02f, 0.06f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      DrawKvx(pack.ginny);
      continue;
    }
    // The index comes from the pointer's distance to the first figure, so a shot must point into
    // this very pack's figures and never at a copy.
    const std::size_t fi = static_cast<std::size_t>(s.fig - pack.figures.data());
    if (s.fig->model.frames.size() > 1) DrawFloor();
    DrawFrame(decoded[fi], s.frame, textures[fi][s.skin]);
  }
  // Drawing must be complete before RenderShots reads the buffer.
  glFinish();
}

// The shots drawn offscreen into an opaque picture; false without a context.
bool RenderShots(const Pack& pack, const Sheet& sheet, const PreviewOptions& o, Image& picture) {
  // OSMesa draws straight into this buffer, so it has to outlive the context's use of it and keep
  // its size.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(sheet.width) * sheet.height * 4);
  OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
  if (!ctx || !OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, sheet.width, sheet.height)) {
    std::fprintf(stderr, "glimmerax-gfx: no OSMesa context for the preview\n");
    if (ctx) OSMesaDestroyContext(ctx);
    return false;
  }
  // Puts the top row first in memory, as Image expects. GL's own window coordinates still start at
  // the bottom.
  OSMesaPixelStore(OSMESA_Y_UP, 0);
  SetSheetGLState();
  DrawShots(pack, sheet, o);
  picture = Image(sheet.width, sheet.height);
  picture.rgba = buffer;
  // Blending also changes the stored alpha: a texel of alpha 0.5 over an opaque ground leaves 0.25
  // + 0.5 = 0.75. Setting it to 255 keeps the PNG from showing holes.
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
  OSMesaDestroyContext(ctx);
  return true;
}

void DrawLabels(const std::vector<Label>& labels, Image& picture) {
  Typeface bold, plain;
  bold.Load(FontPath(true));
  plain.Load(FontPath(false));
  bold.SetSize(0, 15);
  plain.SetSize(0, 11);
  for (const Label& l : labels) {
    Typeface& t = l.big ? bold : plain;
    t.Draw(picture, l.text, static_cast<float>(l.x), static_cast<float>(l.y), l.big ? Hex(0xffe9a0) : Hex(0xd0d0d8));
  }
}

}  // namespace

// Returns an empty string when the options fit the pack. Without a figure name the range and skin
// are not looked at, since the full sheet does not use them. The figure is checked first because
// the other two are looked up in it.
std::string PreviewOptionError(const Pack& pack, const PreviewOptions& o) {
  if (o.only.empty()) return {};
  const Figure* fig = FindFigure(pack, o.only);
  if (!fig) {
    std::string names;
    for (const Figure& f : pack.figures) names += (names.empty() ? "" : ", ") + f.label;
    return "--only " + o.only + ": no such figure; the figures are " + names;
  }
  if (!o.range.empty() && ChosenRanges(*fig, o).empty()) {
    std::string names;
    for (const Range& r : fig->ranges) names += (names.empty() ? "" : ", ") + r.name;
    return "--range " + o.range + ": " + fig->label + " has no such range; its ranges are " + names;
  }
  const int skins = static_cast<int>(fig->skins.size());
  // DrawShots indexes the textures with this number unchecked, so the bounds have to be enforced
  // here.
  if (o.skin < 0 || o.skin >= skins)
    return "--skin " + std::to_string(o.skin) + ": " + fig->label +
           (skins == 1 ? " has one skin, 0" : " has skins 0 to " + std::to_string(skins - 1));
  return {};
}

// Checks the options, lays out the sheet, renders the shots, then writes the labels. The check
// must come first, as the layout dereferences FindFigure's result. Errors go to stderr and give
// false.
bool RenderPreview(const Pack& pack, const std::string& out_png, const PreviewOptions& o) {
  const std::string wrong = PreviewOptionError(pack, o);
  if (!wrong.empty()) {
    std::fprintf(stderr, "glimmerax-gfx: %s\n", wrong.c_str());
    return false;
  }
  Sheet sheet;
  if (o.only.empty()) {
    LayOutPack(pack, sheet);
  } else {
    const Figure& fig = *FindFigure(pack, o.only);
    LayOutFigure(fig, ChosenRanges(fig, o), o, sheet);
  }
  Image picture;
  if (!RenderShots(pack, sheet, o, picture)) return false;
  // Labels go on last, because the picture is replaced as a whole when the shots are rendered.
  DrawLabels(sheet.labels, picture);
  std::string error;
  if (!png::WritePng(out_png, {picture.rgba.data(), picture.width, picture.height, png::kPngRgba}, {}, &error)) {
    std::fprintf(stderr, "glimmerax-gfx: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace gfx
