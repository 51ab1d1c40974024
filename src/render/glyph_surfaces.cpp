// Building and releasing the glyph surfaces, and the glyph copy from them.
#include "render/glyph_surfaces.h"

#include <cstdlib>

// Turns each font's row bytes into inverted two-byte rows, which target_and_cell later looks up by
// glyph and hands to the target's and_cell. The surfaces own their memory until
// release_glyph_surfaces frees it.
void make_glyph_surfaces(GlyphSurfaces* surfaces, const FontSet& fonts) {
    for (int n = 0; n < FONT_COUNT; ++n) {
        GlyphSurface& surface = surfaces->fonts[n];
        surface.bits = static_cast<unsigned char*>(std::malloc(2 * FONT_BYTES));
        const unsigned char* glyphs = fonts.fonts[n].glyphs;
        // Only this font is lost; the loop goes on to build the others.
        if (!surface.bits) continue;
        for (size_t r = 0; r < FONT_BYTES; ++r) {
            // Ink becomes 0 so that AND darkens it: row 0x18 is stored as 0xE7.
            surface.bits[2 * r] = static_cast<unsigned char>(glyphs ? ~glyphs[r] : 0xFF);
            surface.bits[2 * r + 1] = 0xFF;
        }
    }
}

void release_glyph_surfaces(GlyphSurfaces* surfaces) {
    for (GlyphSurface& surface : surfaces->fonts) {
        std::free(surface.bits);
        // With the pointer cleared, a second release or a late draw finds no bits.
        surface.bits = nullptr;
    }
}

void target_and_cell(const DrawTarget& target, const GlyphSurfaces& glyphs, int font,
                     unsigned char glyph, int32_t x, int32_t y) {
    const unsigned char* rows = glyph_cell_rows(glyphs.fonts[font], glyph);
    if (!rows) return;
    target.and_cell(target.context, font, glyph, rows, x, y);
}
