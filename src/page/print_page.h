// One printed page at screen scale, drawn onto any drawing target: the printer's page bitmap
// and the software-raster pictures it is compared with use this one function.
#pragma once

#include "document/line_list.h"
#include "render/glyph_surfaces.h"

// Up to lines_per_page lines from first at y = 0, 19, ..., and the footer "page_number из
// page_total" right-aligned on the cell grid in the bottom 19 pixels of the width x height
// page. No status text and no margin rule; the background is not filled. Returns the first
// line of the next page, null after the last.
const LineNode* draw_print_page(const DrawTarget& target, const GlyphSurfaces& glyphs,
                                const LineNode* first, int32_t width, int32_t height,
                                int32_t lines_per_page, int32_t page_number, int32_t page_total);
