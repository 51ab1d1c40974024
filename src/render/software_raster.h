// Our own software raster: a drawing target with GDI's pixel results for the three
// operations, for the tests' pictures, the benchmark and the tools.
#pragma once

#include "render/draw_target.h"

#include <vector>

struct Raster {
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels; // row by row from the top
};

Raster make_raster(int32_t width, int32_t height, uint32_t colour);

// The raster as a drawing target; it must outlive the target.
DrawTarget raster_target(Raster& raster);

void raster_fill(Raster& raster, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 uint32_t colour);
// rows: the cell's 19 rows, two bytes each, a 0 bit ink (the glyph surface's layout).
void raster_and_cell(Raster& raster, const unsigned char* rows, int32_t x, int32_t y);
void raster_line(Raster& raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
