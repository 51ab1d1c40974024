// The virtual printer: the papers, resolutions, margins and screen scale that the converter's
// pages and the browser's print are laid out with, and the page setup's margins in the window.
// Every front end takes them from this one table, so that a page laid out on the same paper is
// the same page wherever it is printed.
#pragma once

#include "page/print_layout.h"

#include <cstddef>
#include <cstdint>

// A sheet upright, in hundredths of a millimetre.
struct PaperSize {
    int32_t width;
    int32_t height;
};

struct Paper {
    const char* name;  // as the converter's --paper and the browser's page setup name it
    const char* label; // as a page setup shows it (and the browser's @page size keyword)
    PaperSize size;
};

// Every named paper, the default first.
extern const Paper PAPERS[];
extern const size_t PAPER_COUNT;

// The paper of that name in any case, or null.
const Paper* find_paper(const char* name);

constexpr int32_t CONVERT_DPI = 300;       // the converter's pages unless told otherwise
constexpr int32_t BROWSER_PRINT_DPI = 600; // the browser's printed pages
// Margins in hundredths of a millimetre, as page setup keeps them: 15 mm unless the user sets
// others, and page setup refuses less than 10 mm.
constexpr int32_t DEFAULT_MARGIN = 1500;
constexpr int32_t LEAST_MARGIN = 1000;
constexpr PageMargins DEFAULT_MARGINS{DEFAULT_MARGIN, DEFAULT_MARGIN, DEFAULT_MARGIN,
                                      DEFAULT_MARGIN};
// The screen's pixels per millimetre where none is measured: what a 96-dpi screen gives the
// window (96 / 25.4, truncated).
constexpr int32_t SCREEN_PPMM = 3;

// What a printer context of this paper at dpi dots an inch reports: the size in whole
// millimetres and the resolution in dots, each rounded to the nearest.
PrinterMetrics paper_printer(PaperSize paper, int32_t dpi);
