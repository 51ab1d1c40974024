// The canvas pixels: the three drawing operations at a whole-number scale.
#include "web/canvas_target.h"

#include "render/font_set.h"

#include <algorithm>
#include <cstring>

namespace {

// Canvas pixels are R, G, B, A bytes: a little-endian word 0xAABBGGRR, so a COLORREF with
// its alpha byte set.
constexpr uint32_t OPAQUE = 0xFF000000u;

// For each glyph row byte of a surface (a 0 bit ink), the eight words its pixels AND into an
// opaque canvas: opaque black for ink, all ones for the rest.
struct RowMasks {
    uint32_t words[256][8];
};

RowMasks make_row_masks() {
    RowMasks masks{};
    for (unsigned row = 0; row < 256; ++row)
        for (int px = 0; px < 8; ++px)
            masks.words[row][px] = (row >> (7 - px)) & 1 ? 0xFFFFFFFFu : COLOUR_BLACK | OPAQUE;
    return masks;
}

const RowMasks ROW_MASKS = make_row_masks();

// Device pixels [left, right) x [top, bottom), already clipped.
void fill_device(CanvasPixels& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 uint32_t pixel) {
    const ptrdiff_t stride = static_cast<ptrdiff_t>(canvas.width) * canvas.scale;
    for (int32_t y = top; y < bottom; ++y) {
        uint32_t* row = canvas.pixels.data() + y * stride;
        std::fill(row + left, row + right, pixel);
    }
}

void fill_canvas(CanvasPixels& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 uint32_t colour) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, canvas.width);
    bottom = std::min(bottom, canvas.height);
    if (left >= right || top >= bottom) return;
    const int32_t s = canvas.scale;
    fill_device(canvas, left * s, top * s, right * s, bottom * s, colour | OPAQUE);
}

void fill_on_canvas(void* context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    uint32_t colour) {
    fill_canvas(*static_cast<CanvasPixels*>(context), left, top, right, bottom, colour);
}

void and_cell_on_canvas(void* context, int, unsigned char, const unsigned char* rows, int32_t x,
                        int32_t y) {
    CanvasPixels& canvas = *static_cast<CanvasPixels*>(context);
    const int32_t s = canvas.scale;
    const ptrdiff_t stride = static_cast<ptrdiff_t>(canvas.width) * s;
    const int32_t first_px = std::max(0, -x), end_px = std::min(8, canvas.width - x);
    if (first_px >= end_px) return;
    for (int32_t r = 0; r < GLYPH_ROWS; ++r) {
        const int32_t ty = y + r;
        if (ty < 0 || ty >= canvas.height) continue;
        const unsigned row = rows[2 * r];
        if (row == 0xFF) continue; // all white: AND leaves the target unchanged
        uint32_t* top_row = canvas.pixels.data() + ty * s * stride;
        if (s == 1 && first_px == 0 && end_px == 8) {
            // The screen's own pixels, the cell whole on the canvas: its row ANDed in as eight
            // words, ink black and the rest unchanged, which the compiler does with vectors.
            const uint32_t* masks = ROW_MASKS.words[row];
            uint32_t* at = top_row + x;
            for (int32_t px = 0; px < 8; ++px)
                at[px] &= masks[px];
            continue;
        }
        for (int32_t px = first_px; px < end_px; ++px) {
            if ((row >> (7 - px)) & 1) continue;
            uint32_t* at = top_row + (x + px) * s;
            for (int32_t k = 0; k < s; ++k)
                std::fill(at + k * stride, at + k * stride + s, COLOUR_BLACK | OPAQUE);
        }
    }
}

void line_on_canvas(void* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    CanvasPixels& canvas = *static_cast<CanvasPixels*>(context);
    // The end point is left out, whichever way the line runs, as GDI does.
    if (y0 == y1) {
        int32_t from = x0 <= x1 ? x0 : x1 + 1, to = x0 <= x1 ? x1 : x0 + 1;
        fill_canvas(canvas, from, y0, to, y0 + 1, COLOUR_BLACK);
    } else if (x0 == x1) {
        int32_t from = y0 <= y1 ? y0 : y1 + 1, to = y0 <= y1 ? y1 : y0 + 1;
        fill_canvas(canvas, x0, from, x0 + 1, to, COLOUR_BLACK);
    }
}

} // namespace

void reset_canvas_pixels(CanvasPixels& canvas, int32_t width, int32_t height, int32_t scale,
                         uint32_t colour) {
    canvas.width = std::max(width, 0);
    canvas.height = std::max(height, 0);
    canvas.scale = std::max(scale, 1);
    const size_t size = static_cast<size_t>(canvas.width) * canvas.scale * canvas.height *
                        static_cast<size_t>(canvas.scale);
    canvas.pixels.resize(size);
    if (size == 0) return; // an empty vector may have no storage at all to fill
    const uint32_t pixel = colour | OPAQUE;
    // Opaque white, the page's background, is one byte value throughout: a plain memset, which
    // WebAssembly does as one bulk fill.
    if (pixel == 0xFFFFFFFFu)
        std::memset(canvas.pixels.data(), 0xFF, size * sizeof(uint32_t));
    else
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), pixel);
}

DrawTarget canvas_target(CanvasPixels& canvas) {
    return DrawTarget{&canvas, fill_on_canvas, and_cell_on_canvas, line_on_canvas};
}
