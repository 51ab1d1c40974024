// The print arithmetic and the pagination.
#include "page/print_layout.h"

#include "page/page_texts.h"
#include "render/line_renderer.h"

#include <cstdio>
#include <initializer_list>
#include <limits>

namespace {

bool fits_32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// ax ÷ ppmm, where a screen never measured (0) gives no quotient; a factor below 1 would
// divide the page size by 0 or turn it over, so it counts as 1.
int64_t scale_factor(int64_t pixels_per_mm, int32_t screen_ppmm) {
    int64_t factor = screen_ppmm > 0 ? pixels_per_mm / screen_ppmm : 0;
    return factor < 1 ? 1 : factor;
}

} // namespace

PrintLayout compute_print_layout(const PrinterMetrics& printer, const PageMargins& margins,
                                 int32_t ppmm_x, int32_t ppmm_y) {
    PrintLayout none{};
    // A printer context that reports no size or resolution (GetDeviceCaps gives 0 when it
    // fails) has no pixels per millimetre: the job gets no pages.
    if (printer.size_x_mm <= 0 || printer.size_y_mm <= 0 || printer.res_x <= 0 ||
        printer.res_y <= 0)
        return none;

    int64_t kx = printer.res_x / printer.size_x_mm;
    int64_t ky = printer.res_y / printer.size_y_mm;
    int64_t left = margins.left, top = margins.top;
    int64_t right = margins.right, bottom = margins.bottom;

    int64_t dest_x = kx * left / 100;
    int64_t dest_y = ky * top / 100;
    int64_t dest_width = printer.res_x - kx * (left + right) / 100;
    int64_t dest_height = printer.res_y - ky * (top + bottom) / 100;
    if (dest_width <= 0 || dest_height <= 0) return none;

    // The span runs from D.x to D.width, as if the extent were a right edge: the printed
    // picture has always been scaled so, and stays so.
    int64_t span_x = dest_width - dest_x;
    int64_t span_y = dest_height - dest_y;
    int64_t ax = span_x / printer.size_x_mm;
    int64_t ay = span_y / printer.size_y_mm;
    int64_t sx = scale_factor(ax, ppmm_x);
    int64_t sy = scale_factor(ay, ppmm_y);
    int64_t width = span_x / sx;
    int64_t height = span_y / sy;
    if (width <= 0 || height <= 0) return none;
    // Only margins far outside the paper get here; such a page has no 32-bit coordinates.
    for (int64_t value : {dest_x, dest_y, dest_width, dest_height, ax, ay, width, height})
        if (!fits_32(value)) return none;

    PrintLayout layout;
    layout.printable = true;
    layout.kx = static_cast<int32_t>(kx);
    layout.ky = static_cast<int32_t>(ky);
    layout.dest = PrintArea{static_cast<int32_t>(dest_x), static_cast<int32_t>(dest_y),
                            static_cast<int32_t>(dest_width), static_cast<int32_t>(dest_height)};
    layout.ax = static_cast<int32_t>(ax);
    layout.ay = static_cast<int32_t>(ay);
    layout.sx = static_cast<int32_t>(sx);
    layout.sy = static_cast<int32_t>(sy);
    layout.width = static_cast<int32_t>(width);
    layout.height = static_cast<int32_t>(height);
    layout.lines_per_page = lines_per_page(layout.height);
    return layout;
}

int32_t lines_per_page(int32_t page_height) {
    // The footer stands at y = H - 19; the lines end at 19 * n <= H - 19.
    int32_t lines = page_height / LINE_HEIGHT - 1;
    return lines < 1 ? 1 : lines;
}

int32_t page_count(int32_t line_count, int32_t lines_per_page) {
    if (line_count <= 0) return 0;
    if (lines_per_page < 1) lines_per_page = 1;
    return static_cast<int32_t>((int64_t{line_count} + lines_per_page - 1) / lines_per_page);
}

int32_t page_first_line(int32_t page, int32_t lines_per_page) {
    if (page <= 0) return 0;
    if (lines_per_page < 1) lines_per_page = 1;
    int64_t first = int64_t{page} * lines_per_page;
    return first > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(first);
}

int32_t format_footer(char* footer, size_t size, int32_t number, int32_t total) {
    int length = std::snprintf(footer, size, FOOTER_FORMAT, static_cast<int>(number),
                               static_cast<int>(total));
    if (length < 0) return 0;
    return static_cast<int32_t>(static_cast<size_t>(length) < size ? length : size - 1);
}
