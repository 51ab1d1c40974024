// Software raster: fill, AND of a one-bit glyph cell, and one-pixel axis-aligned lines.
#include "render/software_raster.h"

#include "render/font_set.h"

#include <algorithm>

Raster make_raster(int32_t width, int32_t height, uint32_t colour) {
    Raster raster{std::max(width, 0), std::max(height, 0), {}};
    raster.pixels.assign(static_cast<size_t>(raster.width) * raster.height, colour);
    return raster;
}

namespace {

void fill_raster(void* context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 uint32_t colour) {
    raster_fill(*static_cast<Raster*>(context), left, top, right, bottom, colour);
}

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
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, raster.width);
    bottom = std::min(bottom, raster.height);
    // Nothing of it inside (or an empty rectangle): GDI draws nothing either.
    if (left >= right || top >= bottom) return;
    for (int32_t y = top; y < bottom; ++y)
        std::fill(raster.pixels.begin() + static_cast<ptrdiff_t>(y) * raster.width + left,
                  raster.pixels.begin() + static_cast<ptrdiff_t>(y) * raster.width + right, colour);
}

void raster_and_cell(Raster& raster, const unsigned char* rows, int32_t x, int32_t y) {
    for (int32_t r = 0; r < GLYPH_ROWS; ++r) {
        int32_t ty = y + r;
        if (ty < 0 || ty >= raster.height) continue;
        unsigned row = rows[2 * r];
        if (row == 0xFF) continue; // all white: AND leaves the target unchanged
        uint32_t* line = raster.pixels.data() + static_cast<ptrdiff_t>(ty) * raster.width;
        for (int32_t px = 0; px < 8; ++px) {
            int32_t tx = x + px;
            if (tx < 0 || tx >= raster.width) continue;
            if (!((row >> (7 - px)) & 1)) line[tx] = COLOUR_BLACK;
        }
    }
}

void raster_line(Raster& raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (y0 == y1) {
        if (y0 < 0 || y0 >= raster.height) return;
        // GDI leaves out the end point, whichever way the line runs.
        int32_t from = x0 <= x1 ? x0 : x1 + 1;
        int32_t to = x0 <= x1 ? x1 : x0 + 1;
        raster_fill(raster, from, y0, to, y0 + 1, COLOUR_BLACK);
    } else if (x0 == x1) {
        if (x0 < 0 || x0 >= raster.width) return;
        int32_t from = y0 <= y1 ? y0 : y1 + 1;
        int32_t to = y0 <= y1 ? y1 : y0 + 1;
        raster_fill(raster, x0, from, x0 + 1, to, COLOUR_BLACK);
    }
}
