// How the document's lines sit on a printed page: the cells each takes, how many are wider
// than the page (and so cut at its edge), and the page widened so the widest fits. The
// converter's --fit-width and the browser's page setup take the same arithmetic.
#pragma once

#include "document/line_list.h"
#include "page/print_layout.h"

#include <cstdint>

// The cells a line's text takes on the page: up to its last glyph that is not a space.
int32_t line_columns(const char* text);

// What the document's lines need of a page width cells wide.
struct LineWidths {
    int32_t lines;
    int32_t widest; // cells, of the widest line
    int32_t cut;    // the lines wider than the page
};

LineWidths measure_lines(const LineList* document, int32_t page_width);

// The printed page widened to hold widest cells, its height by the same scale, so the text
// keeps its shape: the page bitmap is drawn as before and put on the same area of the paper,
// only smaller. A page already as wide is left as it is. False when the widened page would be
// beyond any size the pages can be drawn at.
bool fit_layout_to_width(PrintLayout* layout, int32_t widest);
