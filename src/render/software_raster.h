// Our own software raster: GDI's pixel results for the three drawing operations.
#pragma once

#include "render/draw_target.h"

void raster_fill(Raster& raster, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 uint32_t colour);
void raster_and_cell(Raster& raster, const unsigned char* bits, int32_t x, int32_t y,
                     int32_t source_row);
void raster_line(Raster& raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
