// draw_line: one line of document bytes, with its markup, in the 8 x 19 cell grid.
#pragma once

#include "render/glyph_surfaces.h"
#include "render/line_markup.h"

#include <cstddef>

constexpr int32_t CELL_WIDTH = 8;
constexpr int32_t LINE_HEIGHT = 19;

// Draws length bytes with column 0 at x and the cell tops at y, each run of the line's markup
// walk (render/line_markup.h) in its font, underlined where underline is on. A tab moves to
// the next multiple of 8 columns and draws nothing.
void draw_line(const DrawTarget& target, const GlyphSurfaces& glyphs, int32_t x, int32_t y,
               const unsigned char* bytes, size_t length);
