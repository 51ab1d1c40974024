// The lines on the printed page: their cells, by the renderer's markup walk, against the
// page's width.
#include "page/print_fit.h"

#include "render/line_markup.h"
#include "render/line_renderer.h"

#include <algorithm>
#include <cstring>

namespace {

// A widened page beyond this many pixels a side is refused: its bitmap could not be had.
constexpr int64_t MAX_FITTED_PIXELS = 1 << 20;

} // namespace

int32_t line_columns(const char* text) {
    LineWalk walk =
        start_line_walk(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    LineRun run;
    int32_t columns = 0;
    while (next_line_run(&walk, &run)) {
        size_t shown = run.count;
        while (shown > 0 && run.glyphs[shown - 1] == ' ')
            --shown;
        if (shown > 0) columns = run.column + static_cast<int32_t>(shown);
    }
    return columns;
}

LineWidths measure_lines(const LineList* document, int32_t page_width) {
    LineWidths widths{0, 0, 0};
    for (const LineNode* node = document->head; node; node = node->next) {
        int32_t columns = line_columns(node->text);
        widths.widest = std::max(widths.widest, columns);
        // A cell the right edge crosses is cut too.
        if (int64_t{columns} * CELL_WIDTH > page_width) ++widths.cut;
        ++widths.lines;
    }
    return widths;
}

bool fit_layout_to_width(PrintLayout* layout, int32_t widest) {
    int64_t width = int64_t{widest} * CELL_WIDTH;
    if (width <= layout->width) return true;
    int64_t height = int64_t{layout->height} * width / layout->width;
    if (width > MAX_FITTED_PIXELS || height > MAX_FITTED_PIXELS) return false;
    // sx and sy stay the printed page's: the widened page has no whole printer pixels a pixel.
    layout->width = static_cast<int32_t>(width);
    layout->height = static_cast<int32_t>(height);
    layout->lines_per_page = lines_per_page(layout->height);
    return true;
}
