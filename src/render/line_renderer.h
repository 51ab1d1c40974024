// draw_line: one line of document bytes, with its markup, in the 8 x 19 cell grid.
#pragma once

#include "render/glyph_surfaces.h"

#include <cstddef>

constexpr int32_t CELL_WIDTH = 8;
constexpr int32_t LINE_HEIGHT = 19;
constexpr unsigned char MARKUP_ESCAPE = 0xFF;

// Draws length bytes with column 0 at x and the cell tops at y. Every line starts in font 0
// without underline; the escape byte and the byte after it form a markup code and take no
// column: "0".."9" select a font, "_" and "." turn underline on and off, a second 0xFF is the
// character 255, anything else is consumed. A tab moves to the next multiple of 8 columns.
void draw_line(const DrawTarget& target, const GlyphSurfaces& glyphs, int32_t x, int32_t y,
               const unsigned char* bytes, size_t length);
