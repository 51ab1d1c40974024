// The window's scrolling steps in the terms its handlers use, made by the shared view model
// (page/view_model.h), which also gives the visible lines, where a find starts and the
// progress band's delay; the virtual printer (page/virtual_printer.h) gives the screen scale
// and the margins.
#pragma once

#include "page/view_model.h"
#include "page/virtual_printer.h"

#include <cstdint>

// The top line after a step, clamped to 0 ... line_count (the window's range: End shows the
// empty place after the last line).
int32_t clamp_top(int64_t top, int32_t line_count);
int32_t page_down_top(int32_t top, int32_t visible, int32_t line_count);
int32_t page_up_top(int32_t top, int32_t visible, int32_t line_count);
