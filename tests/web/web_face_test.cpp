// The browser viewer's portable parts: the canvas target against the software raster at every
// scale, the text of selected cells, and the find box's walk over the lines.
#include "page/page_drawing.h"
#include "render/line_renderer.h"
#include "support/test_files.h"
#include "support/test_font.h"
#include "web/canvas_target.h"
#include "web/cell_text.h"
#include "web/document_find.h"
#include "document/document_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// Lines of a word in both cases, whole or cut by a font change, among other words, some ended
// by CR LF: 2.5 MB, so the walk crosses a storage block's end.
std::string find_walk_document() {
    const char* words[] = {"\xA4\xAE\xA3\xAE\xA2\xAE\xE0", // договор
                           "\x84\x8E\x83\x8E\x82\x8E\x90", // ДОГОВОР
                           "\xA4\xAE\xA3\xFF"
                           "1\xAE\xA2\xAE\xE0\xFF"
                           "0",                                // дог|овор in bold
                           "\xAF\xAE\xE1\xE2\xA0\xA2\xAA\xA0", // поставка
                           "x"};
    uint32_t state = 33;
    auto next = [&state](uint32_t limit) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % limit;
    };
    std::string text;
    while (text.size() < (5u << 19)) {
        for (uint32_t w = next(12); w > 0; --w)
            text += std::string(words[next(5)]) + (next(9) == 0 ? "\t" : " ");
        text += next(7) == 0 ? "\r\n" : "\n";
    }
    return text;
}

struct FoundLines {
    std::vector<std::pair<int32_t, uint32_t>> matches; // line and start of each
    bool stop_each;                                    // stop the walk at every line visited
};

// A walk in slices of every size, stopped at each line with a match or not, finds what each
// line's own matches are, line by line.
TEST(DocumentFind, WalkInSlicesFindsEachLinesMatches) {
    const std::string text = find_walk_document();
    LineList list{nullptr};
    load_document_bytes(&list, text.data(), text.size(), 0);
    DocumentFind find;
    const char needle[] = u8"договор";
    set_document_find(&find, needle, sizeof needle - 1, false);
    ASSERT_TRUE(find.can_match);
    std::vector<std::pair<int32_t, uint32_t>> expected;
    std::vector<DocumentMatch> matches;
    int32_t line = 0;
    for (const LineNode* node = list.head; node; node = node->next, ++line) {
        matches.clear();
        line_matches(&find, node, line, false, &matches);
        for (const DocumentMatch& m : matches)
            expected.emplace_back(m.line, m.start);
    }
    ASSERT_GT(expected.size(), 1000u);
    for (int32_t slice : {1, 7, 4096, INT32_MAX})
        for (bool stop_each : {false, true}) {
            FoundLines found{{}, stop_each};
            FindWalk walk{list.head, 0};
            while (walk.node)
                walk_matches(
                    &find, &walk, slice,
                    [](void* context, const std::vector<DocumentMatch>& ms) {
                        auto* f = static_cast<FoundLines*>(context);
                        for (const DocumentMatch& m : ms)
                            f->matches.emplace_back(m.line, m.start);
                        return !f->stop_each;
                    },
                    &found);
            EXPECT_EQ(walk.line, line) << slice;
            EXPECT_EQ(found.matches, expected)
                << "slices of " << slice << (stop_each ? ", stopped" : "");
        }
    release_search(&find.searcher);
    free_lines(&list);
}

} // namespace
