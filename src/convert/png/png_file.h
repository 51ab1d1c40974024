// PNG files of a raster, written by libpng: the converter's pages and the font sheet.
#pragma once

#include "render/software_raster.h"

#include <cstdio>
#include <vector>

// How a raster becomes a PNG: every pixel a scale x scale square (scale at least 1), and the
// picture's pixels per metre on the paper (a pHYs chunk; 0 for none).
struct PngForm {
    int32_t scale;
    uint32_t pixels_per_metre_x;
    uint32_t pixels_per_metre_y;
};

// The raster, black and white, as a one-bit greyscale PNG in *png (replacing what it held);
// any colour but black counts as white. row is the caller's buffer of one packed row, kept so
// that a page after page reuses it. False when libpng failed or memory ran out.
bool encode_png(const Raster& raster, const PngForm& form, std::vector<unsigned char>* row,
                std::vector<unsigned char>* png);

// The same PNG written to file; false when libpng or the file failed.
bool write_png(FILE* file, const Raster& raster, const PngForm& form);
