// The bitmap font and text: the glyph grid, PrintText and PrintFormatted,
// and LoadFont with the console's two pictures.
#include "overlays/font.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "assets/tga.h"
#include "platform/gl.h"
#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/persistent.h"

Skin g_font_texture;
Skin g_console_texture;
Skin g_flower_texture;

static constexpr int kGlyphColumns = 16;
static constexpr float kCellSide = 1.0f / 16.0f;  // of the picture, in s and t
static constexpr char kLineFeed = '\n';

static constexpr const char* kConsolePath = "c:/Glimmerax/gfx/console.tga";
static constexpr const char* kFlowerPath = "c:/Glimmerax/gfx/flower.tga";

// Frees what the previous run left in the record and reads the picture into
// it; reports a picture that cannot be read, with its path.
static void LoadPicture(Skin& record, const char* path, const char* message) {
  delete[] record.pixels;
  record.pixels = nullptr;
  record.gl_name = 0;
  record.width = record.height = 0;
  if (LoadTGA(path, &record.pixels, &record.width, &record.height) != 1) ReportFatalError(message, path);
}

void ReleaseFont() {
  for (Skin* record : {&g_font_texture, &g_console_texture, &g_flower_texture}) {
    delete[] record->pixels;
    delete[] record->upload;
    *record = Skin{};
  }
}

void LoadFont(const char* path) {
  LoadPicture(g_font_texture, path, "TGA LOAD: Font '%s' could not be loaded.\n");
  // Glyph rows are read byte by byte from here on, for every later upload too.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  Texture_Upload(&g_font_texture, kAlphaFromBrightness, GL_CLAMP);

  LoadPicture(g_console_texture, kConsolePath, "TGA LOAD: Console '%s' could not be loaded.\n");
  Texture_Upload(&g_console_texture, 0, GL_REPEAT);

  LoadPicture(g_flower_texture, kFlowerPath, "TGA LOAD: Console-2 '%s' could not be loaded.\n");
  Texture_Upload(&g_flower_texture, kAlphaFromBrightness, GL_REPEAT);

  ApplyDefaultGLState();
}

void PrintText(float* position, const char* text, float scale) {
  float* at = position ? position : g_persistent.text_cursor;
  float x = at[0], y = at[1];
  const float z = at[2];
  const float line_start = x;

  const float half_width = kGlyphHalfWidth * scale;
  const float half_height = kGlyphHalfHeight * scale;
  const float advance = kGlyphAdvance * scale;
  const float line_spacing = kLineSpacing * scale;

  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(g_font_texture.gl_name));
  glBegin(GL_TRIANGLE_STRIP);
  for (const char* c = text; *c; ++c) {
    if (*c == kLineFeed) {
      x = line_start;
      y -= line_spacing;
      continue;
    }
    // Codes above 127 are negative here: their rows lie above the picture.
    const int code = static_cast<std::int8_t>(*c);
    const float s = static_cast<float>(code & (kGlyphColumns - 1)) * kCellSide;
    const float t = static_cast<float>(code >> 4) * kCellSide;
    glTexCoord2f(s, t + kCellSide);
    glVertex3f(x - half_width, y - half_height, z);
    glTexCoord2f(s + kCellSide, t + kCellSide);
    glVertex3f(x + half_width, y - half_height, z);
    glTexCoord2f(s, t);
    glVertex3f(x - half_width, y + half_height, z);
    glTexCoord2f(s + kCellSide, t);
    glVertex3f(x + half_width, y + half_height, z);
    x += advance;
  }
  glEnd();

  at[0] = x;
  at[1] = y;
  g_persistent.text_cursor[0] = x;
  g_persistent.text_cursor[1] = y;
  g_persistent.text_cursor[2] = z;
}

void PrintFormatted(float* position, const char* format, ...) {
  char text[kFormatBufferSize];
  va_list values;
  va_start(values, format);
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  PrintText(position, text, 1.0f);
}
