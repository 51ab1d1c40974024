// A tiny test font set whose glyphs are easy to tell apart, pictures drawn on the software
// raster, and a reader of drawn cells.
//
// In font n, glyph g has its top row equal to g, row 1 + n solid (the font's mark) and every
// other row blank, so a drawn cell tells which glyph of which font it shows, and whether the
// underline (row 18) is there.
#pragma once

#include "render/software_raster.h"
#include "render/font_set.h"

#include "render/glyph_surfaces.h"

#include <functional>
#include <string>

// Fills fonts with the test font; free with free_fonts.
void make_test_fonts(FontSet* fonts);

// A width x height raster filled with background, after draw has drawn on it with glyph
// surfaces made from fonts for the call.
Raster raster_picture(const FontSet& fonts, int32_t width, int32_t height, uint32_t background,
                      const std::function<void(const DrawTarget&, const GlyphSurfaces&)>& draw);

// What the cell at column c, line k of a raster drawn from (0, 0) shows: "." when it is blank,
// otherwise "<font>:<glyph>" with "_" appended when underlined, e.g. "1:97_".
std::string read_cell(const Raster& raster, int column, int line);

// read_cell for columns 0 .. count - 1 of line k, joined with spaces.
std::string read_cells(const Raster& raster, int line, int count);

// The bytes whose pictures' top rows stand in columns from .. to - 1 at pixel row y, as hex,
// e.g. "31 20 A8": the glyph numbers of the test font wherever a cell starts at y, and any
// font's top-row ink elsewhere.
std::string glyph_row(const Raster& raster, int y, int from, int to);
