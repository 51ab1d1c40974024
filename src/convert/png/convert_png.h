// png: every printed page as a one-bit PNG, drawn on the software raster.
#pragma once

#include "convert/convert_format.h"
#include "render/software_raster.h"

// Draws the pages on threads of its own, and names the page files itself once every page is
// written: outputs gets no open files.
FormatResult convert_png(const ConvertSource& source, const ConvertOptions& options,
                         OutputFiles* outputs);

// The page bitmap of page number of total, from *cursor on, on the software raster; *cursor
// moves to the first line of the next page.
struct GlyphSurfaces;
Raster converter_page(const GlyphSurfaces& glyphs, const PrintLayout& layout,
                      const LineNode** cursor, int32_t number, int32_t total);

// For tests: the threads that draw the pages, 0 (the default) for one a processor the process
// may run on.
void set_png_thread_limit(int32_t threads);
