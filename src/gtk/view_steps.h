// The scrolling and find arithmetic the window follows: the steps of the keys, the wheel and the
// scroll bar, the clamp, where a find starts, and the progress band's delay. Kept in this one
// place until the shared view model in src/page takes it over.
#pragma once

#include "page/print_layout.h"

#include <cstdint>

// A load shows its progress once it has run this long.
constexpr unsigned PROGRESS_DELAY_MS = 500;

// The whole lines a picture height_pixels high shows; the last row of cells may be cut.
int32_t visible_lines(int32_t height_pixels);

// The top line after a step, clamped to 0 ... line_count (the window's range: End shows the
// empty place after the last line).
int32_t clamp_top(int64_t top, int32_t line_count);
int32_t page_down_top(int32_t top, int32_t visible, int32_t line_count);
int32_t page_up_top(int32_t top, int32_t visible, int32_t line_count);

// The line a find starts from: the one below the top line.
int32_t find_start(int32_t top);

// The virtual printer's facts: the screen's pixels per millimetre the printed page is drawn
// at, and the page-setup margins in hundredths of a millimetre.
constexpr int32_t SCREEN_PPMM = 3;
constexpr int32_t DEFAULT_MARGIN = 1500;
constexpr int32_t LEAST_MARGIN = 1000;

// A sheet of paper (hundredths of a millimetre) as a printer of dpi dots per inch reports it:
// its size in millimetres and in dots, each rounded to the nearest.
PrinterMetrics paper_printer(int32_t width, int32_t height, int32_t dpi_x, int32_t dpi_y);
