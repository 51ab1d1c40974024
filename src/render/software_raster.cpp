// Software raster: fill, AND of a one-bit glyph cell, and one-pixel axis-aligned lines.
#include "render/software_raster.h"

#include "render/font_set.h"
#include "render/pixel_rect.h"

#include <algorithm>

// Draws into a vector of 32-bit pixels held row by row. The three static adapters turn the context
// pointer of a DrawTarget back into the Raster and pass on to the public functions. Fills and
// lines both end in raster_fill, which clips them, while glyph cells check their own bounds pixel
// by pixel.
Raster make_raster(int32_t width, int32_t height, uint32_t colour) {
    // A negative size becomes 0, which leaves no pixels and makes every later draw fall outside.
    Raster raster{std::max(width, 0), std::max(height, 0), {}};
    // The cast comes before the multiplication so that a large page is not computed in 32-bit int.
    raster.pixels.assign(static_cast<size_t>(raster.width) * raster.height, colour);
    return raster;
}

namespace {

void fill_raster(void* context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 uint32_t colour) {
    raster_fill(*static_cast<Raster*>(context), left, top, right, bottom, colour);
}

// The font and glyph numbers go unused because rows already points at the cell's pixels.
void and_cell_on_raster(void* context, int, unsigned char, const unsigned char* rows, int32_t x,
                        int32_t y) {
    raster_and_cell(*static_cast<Raster*>(context), rows, x, y);
}

void line_on_raster(void* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    raster_line(*static_cast<Raster*>(context), x0, y0, x1, y1);
}

} // namespace

DrawTarget raster_target(Raster& raster) {
    return DrawTarget{&raster, fill_raster, and_cell_on_raster, line_on_raster};
}

void raster_fill(Raster& raster, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 uint32_t colour) {
    PixelRect r{left, top, right, bottom};
    // The iterators below rely on this cut: without it a rectangle over the edge would write
    // outside the vector.
    if (!clip_to_surface(&r, raster.width, raster.height)) return;
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::fill(raster.pixels.begin() + static_cast<ptrdiff_t>(y) * raster.width + r.left,
                  raster.pixels.begin() + static_cast<ptrdiff_t>(y) * raster.width + r.right,
                  colour);
}

void raster_and_cell(Raster& raster, const unsigned char* rows, int32_t x, int32_t y) {
    for (int32_t r = 0; r < GLYPH_ROWS; ++r) {
        int32_t ty = y + r;
        if (ty < 0 || ty >= raster.height) continue;
        // The odd byte of each pair is padding and is skipped.
        unsigned row = rows[2 * r];
        if (row == 0xFF) continue; // all white: AND leaves the target unchanged
        uint32_t* line = raster.pixels.data() + static_cast<ptrdiff_t>(ty) * raster.width;
        for (int32_t px = 0; px < 8; ++px) {
            int32_t tx = x + px;
            if (tx < 0 || tx >= raster.width) continue;
            // Bit 7 is the leftmost pixel: row 0xE7 blackens px 3 and 4.
            if (!((row >> (7 - px)) & 1)) line[tx] = COLOUR_BLACK;
        }
    }
}

void raster_line(Raster& raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    PixelRect r;
    // A line from (5, 0) to (2, 0) becomes left 3, right 6, so pixels 3 to 5 are filled.
    if (line_pixels(x0, y0, x1, y1, &r))
        raster_fill(raster, r.left, r.top, r.right, r.bottom, COLOUR_BLACK);
}
