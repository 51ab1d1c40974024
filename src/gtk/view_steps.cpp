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
