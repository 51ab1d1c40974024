// Comparing pictures: two rasters pixel for pixel, and a page rendered at the printer's resolution
// with the page bitmap stretched onto its area on the paper, as printing and the converter's PDF
// place it; and the page bitmaps a printed document should show.
#pragma once

#include "document/line_list.h"
#include "render/font_set.h"
#include "render/software_raster.h"
#include "page/print_layout.h"

#include <string>
#include <vector>

// Where printed differs from bitmap stretched onto d moved by (ox, oy) dots: every dot shows
// the bitmap pixel under its centre, and every dot outside is white. A dot whose centre lies
// within edge_tolerance dots of a pixel's edge may show either neighbour. "" when none does.
std::string stretch_difference_at(const Raster& printed, const PrintArea& d, int ox, int oy,
                                  const Raster& bitmap, double edge_tolerance);

// The first pixel where actual differs from expected, or their sizes, in words; "" when they
// are the same picture.
std::string first_difference(const Raster& actual, const Raster& expected);

// The page bitmaps of document as printing draws them with fonts at layout, first to last, on
// the software raster.
std::vector<Raster> expected_pages(const LineList& document, const FontSet& fonts,
                                   const PrintLayout& layout);
