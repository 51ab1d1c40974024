// The printed page.
#include "viewer/print_page.h"

#include "render/line_renderer.h"
#include "viewer/ui_texts.h"

#include <cstdio>
#include <cstring>

// Draws lines from first down the page, then the footer over the bottom row, and returns the first
// undrawn node, which the print loop passes back for the next page until it is null.
const LineNode* draw_print_page(const DrawTarget& target, const GlyphSurfaces& glyphs,
                                const LineNode* first, int32_t width, int32_t height,
                                int32_t lines_per_page, int32_t page_number, int32_t page_total) {
    const LineNode* node = first;
    for (int32_t k = 0; node && k < lines_per_page; ++k, node = node->next)
        draw_line(target, glyphs, 0, k * LINE_HEIGHT,
                  reinterpret_cast<const unsigned char*>(node->text), std::strlen(node->text));

    char footer[32];
    int length = std::snprintf(footer, sizeof footer, FOOTER_FORMAT, static_cast<int>(page_number),
                               static_cast<int>(page_total));
    // Whole cells only: with 8-pixel cells, width 645 and length 10 give (80 - 10) * 8 = 560.
    draw_line(target, glyphs, (width / CELL_WIDTH - length) * CELL_WIDTH, height - LINE_HEIGHT,
              reinterpret_cast<const unsigned char*>(footer), static_cast<size_t>(length));
    return node;
}
