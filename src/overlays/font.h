// The bitmap font: one picture of 16 x 16 glyph cells drawn as textured
// quads of fixed size, and the two pictures of the console screen.
#pragma once

#include "assets/skin.h"

// The three pictures, loaded by LoadFont; they live for the whole run.
extern Skin g_font_texture;
extern Skin g_console_texture;
extern Skin g_flower_texture;

// Glyph measures at scale 1; every character advances by the same amount.
constexpr float kGlyphHalfWidth = 0.1f;
constexpr float kGlyphHalfHeight = 0.16f;
constexpr float kGlyphAdvance = 0.2f;
constexpr float kLineSpacing = 0.32f;

// A formatted text fits in this many bytes with its terminating NUL; longer
// ones are cut there.
constexpr int kFormatBufferSize = 1024;

// Loads the font at `path` (alpha from brightness, clamped), then the
// console backdrop and the flower; reports a picture it cannot read.
void LoadFont(const char* path);
// Frees the pixel buffers of the three pictures.
void ReleaseFont();

// Draws the text as one triangle strip at `position` (or the text cursor
// when none), with the font texture bound; texturing must be on. A line feed
// starts a new line below the first one. On return `position` (if any) and
// the text cursor hold the position after the text.
void PrintText(float* position, const char* text, float scale);

// Formats as printf does and prints the result at scale 1.
void PrintFormatted(float* position, const char* format, ...) __attribute__((format(printf, 2, 3)));
