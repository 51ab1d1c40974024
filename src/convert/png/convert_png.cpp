// png: every page as the printer's page bitmap, drawn on the software raster.
#include "convert/png/convert_png.h"

#include "convert/convert_pages.h"
#include "convert/png/png_file.h"
#include "render/glyph_surfaces.h"
#include "page/print_page.h"

#include <cerrno>
#include <cstring>

namespace {

std::string write_png_pages(const ConvertSource& source, const ConvertOptions& options,
                            const PrintLayout& layout, int32_t total, OutputFiles* outputs) {
    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, *source.fonts);
    std::string error;
    const LineNode* cursor = total > 0 ? source.document->head : nullptr;
    for (int32_t number = 1; cursor && error.empty(); ++number) {
        Raster page = converter_page(glyphs, layout, &cursor, number, total);
        FILE* file = open_output(outputs, number - 1, &error);
        if (file && !write_png(file, page, options.png_scale))
            error = std::strerror(errno ? errno : EIO);
    }
    release_glyph_surfaces(&glyphs);
    return error;
}

} // namespace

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
    return convert_pages(source, options, outputs, write_png_pages);
}
