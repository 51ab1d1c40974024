// Rectangles of pixels cut to a surface, and the pixels a one-pixel line takes: the rules the
// software raster and the PDF page share, so that both mark the pixels GDI marks.
#pragma once

#include <algorithm>
#include <cstdint>

// The pixels from left to right - 1 and from top to bottom - 1.
struct PixelRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Cuts *rect to a surface of width x height; false when nothing of it is left (or it was empty),
// where GDI draws nothing either.
inline bool clip_to_surface(PixelRect* rect, int32_t width, int32_t height) {
    rect->left = std::max(rect->left, 0);
    rect->top = std::max(rect->top, 0);
    rect->right = std::min(rect->right, width);
    rect->bottom = std::min(rect->bottom, height);
    return rect->left < rect->right && rect->top < rect->bottom;
}

// The pixels of the horizontal or vertical line from (x0, y0) to (x1, y1) as GDI draws it: the
// end point left out, whichever way the line runs. False for a slanted line, which nothing
// here draws.
inline bool line_pixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PixelRect* rect) {
    if (y0 == y1) {
        *rect = {x0 <= x1 ? x0 : x1 + 1, y0, x0 <= x1 ? x1 : x0 + 1, y0 + 1};
        return true;
    }
    if (x0 == x1) {
        *rect = {x0, y0 <= y1 ? y0 : y1 + 1, x0 + 1, y0 <= y1 ? y1 : y0 + 1};
        return true;
    }
    return false;
}
