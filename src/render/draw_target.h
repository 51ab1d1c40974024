// The drawing target: whatever the renderer draws on, seen as a context and the three
// operations it needs. Our software raster (software_raster.h) is one; the Windows program's
// GDI target (viewer/gdi_target.h), the canvas target of the browser and the GTK viewer
// (web/canvas_target.h) and the converter's PDF page content are the others.
#pragma once

#include <cstdint>

// Colours are 0x00BBGGRR, as GDI's COLORREF.
constexpr uint32_t COLOUR_BLACK = 0x000000;
constexpr uint32_t COLOUR_WHITE = 0xFFFFFF;

// The operations take the target's own context first. Every target gives the same pixels.
struct DrawTarget {
    void* context;
    // Fills [left, right) x [top, bottom), clipped to the target.
    void (*fill)(void* context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 uint32_t colour);
    // Combines glyph `glyph` of font `font`, an 8 x 19 cell, into (x, y) by bitwise AND: ink
    // black, empty pixels leave the target unchanged; clipped to the target. rows are the
    // cell's 19 rows in the glyph surface's layout (see GlyphSurface); a target that keeps its
    // own images of the fonts may go by font and glyph instead.
    void (*and_cell)(void* context, int font, unsigned char glyph, const unsigned char* rows,
                     int32_t x, int32_t y);
    // A one-pixel line in black from (x0, y0) towards (x1, y1), the end point not drawn. Only
    // horizontal and vertical lines are asked for.
    void (*line)(void* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
};

inline void target_fill(const DrawTarget& target, int32_t left, int32_t top, int32_t right,
                        int32_t bottom, uint32_t colour) {
    target.fill(target.context, left, top, right, bottom, colour);
}

inline void target_line(const DrawTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    target.line(target.context, x0, y0, x1, y1);
}
