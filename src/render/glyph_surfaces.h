// One-bit glyph images of all ten fonts, built around each repaint or printed page.
#pragma once

#include "render/draw_target.h"
#include "render/font_set.h"

// One font's 256 glyphs as a one-bit image 8 pixels wide and 4864 rows high.
struct GlyphSurface {
    // Two bytes a row: the complement of the font's row byte, then 0xFF (rows of one-bit
    // bitmaps are padded to 16 bits, which lets GDI take them as they are). A 0 bit is ink.
    // Null when its memory could not be had: the font then draws nothing.
    unsigned char* bits;
};

struct GlyphSurfaces {
    GlyphSurface fonts[FONT_COUNT];
};

// A font whose file was missing gets a blank surface: it draws no ink.
void make_glyph_surfaces(GlyphSurfaces* surfaces, const FontSet& fonts);
void release_glyph_surfaces(GlyphSurfaces* surfaces);

// The 19 rows of glyph `glyph` in surface, or null when the surface has no bits.
inline const unsigned char* glyph_cell_rows(const GlyphSurface& surface, unsigned char glyph) {
    return surface.bits ? surface.bits + 2 * GLYPH_ROWS * glyph : nullptr;
}

// ANDs glyph `glyph` of font `font` into the target at (x, y); nothing for a surface without
// bits.
void target_and_cell(const DrawTarget& target, const GlyphSurfaces& glyphs, int font,
                     unsigned char glyph, int32_t x, int32_t y);
