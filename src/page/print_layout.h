// The print arithmetic: where the page bitmap lands on the paper, how large it is at screen
// scale, and how the document is cut into pages.
#pragma once

#include <cstddef>
#include <cstdint>

// GetDeviceCaps of the printer: HORZSIZE, VERTSIZE (mm), HORZRES, VERTRES (pixels).
struct PrinterMetrics {
    int32_t size_x_mm;
    int32_t size_y_mm;
    int32_t res_x;
    int32_t res_y;
};

// The page-setup margins, in hundredths of a millimetre.
struct PageMargins {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The destination area D on the paper, in printer pixels.
struct PrintArea {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct PrintLayout {
    // False when the job can have no pages: no device size or resolution, or margins that
    // leave no printable area. The other fields are then 0 and no bitmap may be made.
    bool printable;
    int32_t kx, ky; // printer pixels per millimetre
    PrintArea dest; // D
    int32_t ax, ay; // printable pixels per millimetre of paper
    int32_t sx, sy; // printer pixels per page-bitmap pixel, at least 1
    int32_t width;  // W, the page bitmap
    int32_t height; // H
    int32_t lines_per_page;
};

// Integer arithmetic throughout, every division truncating toward zero and every product
// formed before its division. Products that would overflow 32 bits are formed in 64 bits, so
// wherever 32 bits suffice the results are exactly those of 32-bit arithmetic. A screen
// metric of 0 or less (never measured) or a scale factor below 1 counts as a scale of 1.
PrintLayout compute_print_layout(const PrinterMetrics& printer, const PageMargins& margins,
                                 int32_t ppmm_x, int32_t ppmm_y);

// The lines above the footer's band, the bottom 19 rows: page_height ÷ 19 − 1, but at least 1,
// so that a page too low for a line and its footer still takes one and printing always moves
// through the document.
int32_t lines_per_page(int32_t page_height);

// The pages line_count lines fill at lines_per_page a page; 0 for no lines.
int32_t page_count(int32_t line_count, int32_t lines_per_page);

// The index of the first line of page page (from 0).
int32_t page_first_line(int32_t page, int32_t lines_per_page);

// The footer "number из total" as the CP866 bytes the page draws, into footer (room for
// size bytes with its terminating zero); returns its length.
int32_t format_footer(char* footer, size_t size, int32_t number, int32_t total);
