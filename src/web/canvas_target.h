// The browser's drawing target: the picture in the canvas's own pixel layout (RGBA bytes, opaque),
// every pixel of the picture a scale x scale square of device pixels, so the page stays crisp
// on any screen without the browser smoothing a small picture.
#pragma once

#include "render/draw_target.h"

#include <vector>

struct CanvasPixels {
    int32_t width; // of the picture, in its own pixels; the buffer is width x scale wide
    int32_t height;
    int32_t scale;
    std::vector<uint32_t> pixels; // RGBA in memory order, row by row from the top
};

// Resizes to width x height at scale (1 or more) and fills with colour (0x00BBGGRR).
void reset_canvas_pixels(CanvasPixels& canvas, int32_t width, int32_t height, int32_t scale,
                         uint32_t colour);

// The canvas as a drawing target; it must outlive the target. Each operation gives the pixels
// the software raster gives, scaled by whole device pixels.
DrawTarget canvas_target(CanvasPixels& canvas);
