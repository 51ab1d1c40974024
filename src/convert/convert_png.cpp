// png: every page as the printer's page bitmap, drawn on the software raster.
#include "convert/convert_format.h"
#include "convert/png_file.h"

#include "render/glyph_surfaces.h"
#include "render/software_raster.h"
#include "page/print_page.h"

#include <cerrno>
#include <cstring>

// Draws the document page by page and writes each page to its own PNG output. One line cursor runs
// through the conversion: drawing a page moves it to the next page's first line, and null ends the
// loop. The glyph surfaces are made once for all pages.
Raster converter_page(const GlyphSurfaces& glyphs, const PrintLayout& layout,
                      const LineNode** cursor, int32_t number, int32_t total) {
    Raster page = make_raster(layout.width, layout.height, COLOUR_WHITE);
    DrawTarget target = raster_target(page);
    *cursor = draw_print_page(target, glyphs, *cursor, layout.width, layout.height,
                              layout.lines_per_page, number, total);
    return page;
}

std::string convert_png(const ConvertSource& source, const ConvertOptions& options,
                        OutputFiles* outputs) {
    PrintLayout layout = converter_layout(options);
    if (!layout.printable) return "the margins leave no room on the paper";
    int32_t total = page_count(count_lines(source.document), layout.lines_per_page);
    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, *source.fonts);
    std::string error;
    // With no pages the cursor starts null, so no output is opened and the empty error means
    // success.
    const LineNode* cursor = total > 0 ? source.document->head : nullptr;
    for (int32_t number = 1; cursor && error.empty(); ++number) {
        Raster page = converter_page(glyphs, layout, &cursor, number, total);
        // Pages count from 1, outputs from 0: page 3 goes to output 2.
        FILE* file = open_output(outputs, number - 1, &error);
        // EIO stands in for an errno of 0, so that the message ends the loop.
        if (file && !write_png(file, page, options.png_scale))
            error = std::strerror(errno ? errno : EIO);
    }
    release_glyph_surfaces(&glyphs);
    return error;
}
