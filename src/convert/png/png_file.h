// PNG files of a raster, written by libpng: the converter's pages and the font sheet.
#pragma once

#include "render/software_raster.h"

#include <cstdio>

// The raster, black and white, as a one-bit greyscale PNG with every pixel a scale x scale
// square (scale at least 1); any colour but black counts as white. False when libpng or the
// file failed.
bool write_png(FILE* file, const Raster& raster, int32_t scale);
