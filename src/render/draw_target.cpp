// The drawing target's operations, sent to the software raster or to GDI.
#include "render/draw_target.h"

#include "render/software_raster.h"
#if defined(_WIN32)
#include "render/gdi_target.h"
#endif

// Sends fills, glyph cells and lines to the software raster when target.raster is set, and
// otherwise, on Windows, to GDI through target.dc; elsewhere a target without a raster draws
// nothing. Glyph surfaces follow the same split: the raster reads their bits, GDI the context that
// target_make_surface must have prepared.
void target_fill(const DrawTarget& target, int32_t left, int32_t top, int32_t right,
                 int32_t bottom, uint32_t colour)
{
    if (target.raster) {
        raster_fill(*target.raster, left, top, right, bottom, colour);
        return;
    }
#if defined(_WIN32)
    gdi_fill(target.dc, left, top, right, bottom, colour);
#endif
}

void target_and_cell(const DrawTarget& target, const GlyphSurface& surface, int32_t x, int32_t y,
                     int32_t source_row)
{
    if (!surface.bits) return; // its memory could not be had: the font draws nothing
    if (target.raster) {
        raster_and_cell(*target.raster, surface.bits, x, y, source_row);
        return;
    }
#if defined(_WIN32)
    gdi_and_cell(target.dc, surface.context, x, y, source_row);
#endif
}

void target_line(const DrawTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (target.raster) {
        raster_line(*target.raster, x0, y0, x1, y1);
        return;
    }
#if defined(_WIN32)
    gdi_line(target.dc, x0, y0, x1, y1);
#endif
}

void target_make_surface(const DrawTarget& target, GlyphSurface* surface)
{
    // Cleared first, so a raster target or a surface without bits keeps a null context, which
    // target_release_surface takes as nothing to release.
    surface->context = nullptr;
    surface->bitmap = nullptr;
    surface->previous = nullptr;
#if defined(_WIN32)
    if (!target.raster && surface->bits) gdi_make_surface(target.dc, surface);
#else
    (void)target;
#endif
}

void target_release_surface(GlyphSurface* surface)
{
#if defined(_WIN32)
    if (surface->context) gdi_release_surface(surface);
#endif
    // With the context null again, a repeated release skips the GDI call.
    surface->context = nullptr;
    surface->bitmap = nullptr;
    surface->previous = nullptr;
}
