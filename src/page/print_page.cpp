// The printed page.
#include "page/print_page.h"

#include "page/page_drawing.h"
#include "page/print_layout.h"

// Writes the footer into a local buffer, then draws lines and footer through the routine the
// view's load band also uses; the node returned is what the caller passes as first for the next
// page.
const LineNode* draw_print_page(const DrawTarget& target, const GlyphSurfaces& glyphs,
                                const LineNode* first, int32_t width, int32_t height,
                                int32_t lines_per_page, int32_t page_number, int32_t page_total) {
    char footer[32];
    int32_t length = format_footer(footer, sizeof footer, page_number, page_total);
    return draw_lines_and_bottom_text(target, glyphs, first, lines_per_page, footer, length, width,
                                      height);
}
