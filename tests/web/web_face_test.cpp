// The browser viewer's portable parts: the canvas target against the software raster at every
// scale, and the text of selected cells.
#include "page/page_drawing.h"
#include "render/line_renderer.h"
#include "support/test_files.h"
#include "support/test_font.h"
#include "web/canvas_target.h"
#include "web/cell_text.h"
#include "document/document_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The canvas's pixel at picture pixel (x, y) and device offset (dx, dy), as a COLORREF.
uint32_t canvas_colour(const CanvasPixels& canvas, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    const int32_t s = canvas.scale;
    size_t at = static_cast<size_t>(y * s + dy) * canvas.width * s + x * s + dx;
    return canvas.pixels[at] & 0x00FFFFFFu;
}

TEST(CanvasTarget, IsTheSoftwareRasterWithEveryPixelAWholeSquare) {
    // Markup, underline, a tab, glyphs past the right edge and a status that starts left of
    // it: every operation and its clipping.
    std::string text = bytes("\xFF"
                             "1bold\xFF"
                             "0 \xFF_under\xFF.\tx\n");
    text += std::string(200, 'w') + "\n";
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + "\n";
    std::string path = write_temp_file("canvas.txt", text);
    LineList list{nullptr};
    load_document(&list, path.c_str());
    std::remove(path.c_str());
    FontSet fonts{};
    make_test_fonts(&fonts);
    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, fonts);

    const struct {
        int32_t width, height, top, scale;
    } cases[] = {
        {640, 400, 0, 1}, {640, 400, 0, 2}, {577, 100, 1, 3},
        {300, 50, 3, 4},  {60, 18, 0, 2}, // narrower than the status, lower than a line
    };
    for (const auto& c : cases) {
        Raster raster = make_raster(c.width, c.height, COLOUR_WHITE);
        draw_view(raster_target(raster), glyphs, list, c.top, c.width, c.height);
        CanvasPixels canvas{};
        reset_canvas_pixels(canvas, c.width, c.height, c.scale, COLOUR_WHITE);
        draw_view(canvas_target(canvas), glyphs, list, c.top, c.width, c.height);
        ASSERT_EQ(canvas.pixels.size(), raster.pixels.size() * c.scale * c.scale);
        int differences = 0;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                for (int32_t d = 0; d < c.scale * c.scale; ++d)
                    if (canvas_colour(canvas, x, y, d % c.scale, d / c.scale) !=
                            raster.pixels[y * c.width + x] &&
                        differences++ < 3)
                        ADD_FAILURE() << c.width << "x" << c.height << " at " << c.scale
                                      << ": pixel " << x << "," << y;
        // Canvas pixels are opaque RGBA: the alpha byte is set everywhere.
        for (uint32_t pixel : canvas.pixels)
            ASSERT_EQ(pixel >> 24, 0xFFu);
    }
    release_glyph_surfaces(&glyphs);
    free_fonts(&fonts);
    free_lines(&list);
}

TEST(CellText, IsTheCellsCharactersWithoutTheMarkup) {
    const struct {
        std::string line;
        int32_t first, end;
        const char* text;
    } cases[] = {
        {bytes("abc"), 0, -1, "abc"},
        {bytes("abc"), 1, 2, "b"},
        {bytes("abc"), 5, -1, ""},
        // Cyrillic and box drawing by the fonts' code page.
        {bytes("\x8F\xE0\xA8\xA2\xA5\xE2 \xC9\xCD\xBB"), 0, -1, u8"Привет ╔═╗"},
        // Markup takes no cell: font changes and underline go, their letters stay.
        {bytes("\xFF"
               "1\xA6\xA8\xE0\xFF"
               "0\xAD\xEB\xA9"),
         0, -1, u8"жирный"},
        {bytes("\xFF_ab\xFF.cd"), 1, 3, "bc"},
        {bytes("a\xFF/b"), 0, -1, "ab"}, // an unknown code is consumed
        {bytes("ab\xFF"), 0, -1, "ab"},  // an escape at the end is dropped
        // The pictures of control bytes stay, a doubled escape is the no-break space.
        {bytes("\x01\x02\x7F"), 0, -1, u8"☺☻⌂"},
        {bytes("a\xFF\xFF"
               "b"),
         0, -1, u8"a\u00A0b"},
        // A tab gives a tab when it starts in the range; the cells it skips give nothing.
        {bytes("ab\tc"), 0, -1, "ab\tc"},
        {bytes("ab\tc"), 2, 9, "\tc"},
        {bytes("ab\tc"), 3, 9, "c"},
        {bytes("ab\tc"), 0, 2, "ab"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        append_cells_text(out, reinterpret_cast<const unsigned char*>(c.line.data()), c.line.size(),
                          c.first, c.end);
        EXPECT_EQ(out, std::string("x") + c.text) << c.line << " " << c.first << ".." << c.end;
    }
}

} // namespace
