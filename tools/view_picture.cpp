// view_picture: the window's picture of a document, drawn by the software raster, as a binary
// PGM file: the view at a size, top line and first column, one printed page at screen scale, or the
// band that stands for the status while a document loads. The browser tests compare the page's
// canvas with it.
//
//     view_picture FONTS_DIRECTORY DOCUMENT view WIDTH HEIGHT TOP [LEFT_COLUMN] OUTPUT.pgm
//     view_picture FONTS_DIRECTORY DOCUMENT page WIDTH HEIGHT LINES_PER_PAGE PAGE OUTPUT.pgm
//     view_picture FONTS_DIRECTORY - band WIDTH SHARE OUTPUT.pgm
//
// PAGE counts from 1; the footer's total is the document's page count at LINES_PER_PAGE.
#include "page/page_drawing.h"
#include "page/print_layout.h"
#include "page/print_page.h"
#include "render/font_set.h"
#include "render/line_renderer.h"
#include "render/software_raster.h"
#include "document/document_loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool write_pgm(const char* path, const Raster& raster) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    std::fprintf(file, "P5\n%d %d\n255\n", raster.width, raster.height);
    std::string bytes;
    bytes.reserve(raster.pixels.size());
    for (uint32_t pixel : raster.pixels)
        bytes += static_cast<char>(pixel == COLOUR_BLACK ? 0 : 255);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

int usage() {
    std::fprintf(stderr,
                 "usage: view_picture FONTS DOCUMENT view WIDTH HEIGHT TOP [LEFT] OUT.pgm\n"
                 "       view_picture FONTS DOCUMENT page WIDTH HEIGHT LINES PAGE OUT.pgm\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string mode = argv[3];
    const int wanted = mode == "view" ? 8 : mode == "page" ? 9 : mode == "band" ? 7 : 0;
    if (argc != wanted && !(mode == "view" && argc == wanted + 1)) return usage();
    FontSet fonts{};
    for (int n = 0; n < FONT_COUNT; ++n) {
        fonts.fonts[n].file_name = FONT_FILE_NAMES[n];
        load_font(&fonts.fonts[n], (std::string(argv[1]) + "/" + FONT_FILE_NAMES[n]).c_str());
    }
    LineList document{nullptr};
    if (mode != "band") load_document(&document, argv[2]);
    const int32_t width = std::atoi(argv[4]);
    const int32_t height = mode == "band" ? LINE_HEIGHT : std::atoi(argv[5]);
    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, fonts);
    Raster raster = make_raster(width, height, COLOUR_WHITE);
    if (mode == "band") {
        draw_load_band(raster_target(raster), glyphs, static_cast<uint32_t>(std::atoi(argv[5])),
                       width);
    } else if (mode == "view") {
        const int32_t left = argc == 9 ? std::atoi(argv[7]) : 0;
        draw_view_from_column(raster_target(raster), glyphs, document, std::atoi(argv[6]), left,
                              width, height);
    } else {
        const int32_t lines = std::atoi(argv[6]), page = std::atoi(argv[7]);
        const int32_t total = page_count(count_lines(&document), lines);
        draw_print_page(raster_target(raster), glyphs, line_at(&document, (page - 1) * lines),
                        width, height, lines, page, total);
    }
    release_glyph_surfaces(&glyphs);
    free_lines(&document);
    free_fonts(&fonts);
    if (!write_pgm(argv[argc - 1], raster)) {
        std::fprintf(stderr, "view_picture: %s: cannot write\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}
