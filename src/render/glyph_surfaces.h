// One-bit glyph images of all ten fonts, built for one drawing target around each repaint or
// printed page.
#pragma once

#include "render/draw_target.h"
#include "render/font_set.h"

struct GlyphSurfaces {
    GlyphSurface fonts[FONT_COUNT];
};

// A font whose file was missing gets a blank surface: it draws no ink.
void make_glyph_surfaces(GlyphSurfaces* surfaces, const FontSet& fonts, const DrawTarget& target);
void release_glyph_surfaces(GlyphSurfaces* surfaces);
