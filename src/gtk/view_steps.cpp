// The window's scrolling steps, by the view model.
#include "gtk/view_steps.h"

int32_t clamp_top(int64_t top, int32_t line_count) {
    return clamp_top(ViewModel{0, 0, line_count, 0}, top);
}

int32_t page_down_top(int32_t top, int32_t visible, int32_t line_count) {
    return scroll_target(ViewModel{top, 0, line_count, visible}, SCROLL_PAGE_DOWN);
}

int32_t page_up_top(int32_t top, int32_t visible, int32_t line_count) {
    return scroll_target(ViewModel{top, 0, line_count, visible}, SCROLL_PAGE_UP);
}
