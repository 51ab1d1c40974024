// The picture comparisons of the page, printing and converter tests.
#include "support/page_compare.h"

#include "page/print_page.h"
#include "render/glyph_surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string stretch_difference_at(const Raster& printed, const PrintArea& d, int ox, int oy,
                                  const Raster& bitmap, double edge_tolerance) {
    // Maps a dot's centre back to a bitmap coordinate along one axis. With 100 pixels over 300
    // dots and the origin at 0, dot 4 gives 4.5 * 100 / 300 = 1.5, so pixel 1. The distance to the
    // nearest pixel edge, 0.5 pixel, is turned back into 1.5 dots before it is held against the
    // tolerance.
    auto source = [&](int dot, int origin, int extent, int pixels, bool* near_edge) {
        double at = (dot - origin + 0.5) * pixels / extent;
        *near_edge =
            std::min(at - std::floor(at), std::ceil(at) - at) * extent / pixels < edge_tolerance;
        return static_cast<int>(at);
    };
    int left = d.x + ox, top = d.y + oy;
    for (int y = 0; y < printed.height; ++y)
        for (int x = 0; x < printed.width; ++x) {
            uint32_t want = COLOUR_WHITE;
            if (x >= left && x < left + d.width && y >= top && y < top + d.height) {
                bool near_x, near_y;
                int bx = source(x, left, d.width, bitmap.width, &near_x);
                int by = source(y, top, d.height, bitmap.height, &near_y);
                // Being near an edge on one axis is enough to leave the dot unchecked, as either
                // neighbour could show there.
                if (near_x || near_y) continue;
                want = bitmap.pixels[size_t(by) * bitmap.width + bx];
            }
            uint32_t got = printed.pixels[size_t(y) * printed.width + x];
            if (got != want)
                return "dot (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(got) + ", expected " + std::to_string(want);
        }
    return "";
}

// Sizes are compared first, since the loop uses one index for both pixel arrays.
std::string first_difference(const Raster& actual, const Raster& expected) {
    char text[160];
    if (actual.width != expected.width || actual.height != expected.height) {
        std::snprintf(text, sizeof text, "size %dx%d, expected %dx%d", actual.width, actual.height,
                      expected.width, expected.height);
        return text;
    }
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        if (actual.pixels[i] != expected.pixels[i]) {
            // The index is turned back into a place by row: in a picture 10 wide, index 23 is
            // pixel (3, 2).
            std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, expected %06X",
                          static_cast<int>(i % actual.width), static_cast<int>(i / actual.width),
                          actual.pixels[i], expected.pixels[i]);
            return text;
        }
    }
    return "";
}

std::vector<Raster> expected_pages(const LineList& document, const FontSet& fonts,
                                   const PrintLayout& layout) {
    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, fonts);
    int32_t total = page_count(count_lines(&document), layout.lines_per_page);
    std::vector<Raster> pages;
    // With no pages to print the cursor starts null, and the result is empty.
    const LineNode* cursor = total > 0 ? document.head : nullptr;
    for (int32_t number = 1; cursor; ++number) {
        pages.push_back(make_raster(layout.width, layout.height, COLOUR_WHITE));
        // Drawing a page returns the line the next one starts from, and null ends the loop. The
        // glyph surfaces serve every page, so they are released only after the last.
        cursor = draw_print_page(raster_target(pages.back()), glyphs, cursor, layout.width,
                                 layout.height, layout.lines_per_page, number, total);
    }
    release_glyph_surfaces(&glyphs);
    return pages;
}
