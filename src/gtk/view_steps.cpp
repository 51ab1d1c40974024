// The window's scrolling and find arithmetic.
#include "gtk/view_steps.h"

#include "render/line_renderer.h"

int32_t visible_lines(int32_t height_pixels) {
    return height_pixels > 0 ? height_pixels / LINE_HEIGHT : 0;
}

int32_t clamp_top(int64_t top, int32_t line_count) {
    if (top < 0) return 0;
    if (top > line_count) return line_count;
    return static_cast<int32_t>(top);
}

// A page is the lines shown less one, so the last line of one page is the first of the next.
int32_t page_down_top(int32_t top, int32_t visible, int32_t line_count) {
    return clamp_top(int64_t{top} + visible - 1, line_count);
}

int32_t page_up_top(int32_t top, int32_t visible, int32_t line_count) {
    return clamp_top(int64_t{top} - visible + 1, line_count);
}

int32_t find_start(int32_t top) {
    return top + 1;
}

namespace {

int32_t rounded_units(int32_t hundredths, int64_t per_inch) {
    return static_cast<int32_t>((int64_t{hundredths} * per_inch + 1270) / 2540);
}

} // namespace

PrinterMetrics paper_printer(int32_t width, int32_t height, int32_t dpi_x, int32_t dpi_y) {
    return PrinterMetrics{(width + 50) / 100, (height + 50) / 100, rounded_units(width, dpi_x),
                          rounded_units(height, dpi_y)};
}
