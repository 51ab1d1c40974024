// The drawing target: the three raster operations the renderer needs, on either a GDI device
// context or our own software raster, with the same pixel results.
#pragma once

#include <cstdint>
#include <vector>

// Colours are 0x00BBGGRR, as GDI's COLORREF.
constexpr uint32_t COLOUR_BLACK = 0x000000;
constexpr uint32_t COLOUR_WHITE = 0xFFFFFF;

struct Raster {
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels; // row by row from the top
};

// Exactly one of the two is set.
struct DrawTarget {
    Raster* raster;
    void* dc; // an HDC in the Windows build
};

// One font's 256 glyphs as a one-bit image 8 pixels wide and 4864 rows high, for one target.
struct GlyphSurface {
    // Two bytes a row: the complement of the font's row byte, then 0xFF (rows of one-bit
    // bitmaps are padded to 16 bits). A 0 bit is ink.
    unsigned char* bits;
    void* context;  // the GDI memory context holding the bitmap, or null on a raster
    void* bitmap;   // the GDI one-bit bitmap made from bits
    void* previous; // the bitmap the context held before
};

Raster make_raster(int32_t width, int32_t height, uint32_t colour);

// Fills [left, right) x [top, bottom), clipped to the target.
void target_fill(const DrawTarget& target, int32_t left, int32_t top, int32_t right,
                 int32_t bottom, uint32_t colour);

// Combines the 8 x 19 cell of surface starting at source_row into (x, y) by bitwise AND of the
// colour image of the one-bit cell (0 bits black, 1 bits white); clipped to the target.
void target_and_cell(const DrawTarget& target, const GlyphSurface& surface, int32_t x, int32_t y,
                     int32_t source_row);

// A one-pixel line in black from (x0, y0) towards (x1, y1), the end point not drawn. Only
// horizontal and vertical lines are drawn here.
void target_line(const DrawTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The surface's platform objects for the target; bits is already filled.
void target_make_surface(const DrawTarget& target, GlyphSurface* surface);
void target_release_surface(GlyphSurface* surface);
