// Building and releasing the glyph surfaces.
#include "render/glyph_surfaces.h"

#include <cstdlib>

void make_glyph_surfaces(GlyphSurfaces* surfaces, const FontSet& fonts, const DrawTarget& target)
{
    for (int n = 0; n < FONT_COUNT; ++n) {
        GlyphSurface& surface = surfaces->fonts[n];
        surface.bits = static_cast<unsigned char*>(std::malloc(2 * FONT_BYTES));
        const unsigned char* glyphs = fonts.fonts[n].glyphs;
        if (surface.bits) {
            for (size_t r = 0; r < FONT_BYTES; ++r) {
                surface.bits[2 * r] = static_cast<unsigned char>(glyphs ? ~glyphs[r] : 0xFF);
                surface.bits[2 * r + 1] = 0xFF;
            }
        }
        target_make_surface(target, &surface);
    }
}

void release_glyph_surfaces(GlyphSurfaces* surfaces)
{
    for (GlyphSurface& surface : surfaces->fonts) {
        target_release_surface(&surface);
        std::free(surface.bits);
        surface.bits = nullptr;
    }
}
