// The view page on the software raster: which lines land where, the status text and the rule;
// and the status band of a load in progress with its share.
#include "page/page_drawing.h"
#include "page/view_model.h"
#include "render/line_renderer.h"
#include "support/test_files.h"
#include "support/test_font.h"
#include "document/document_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

Raster draw_document(int lines, int top, int width, int height) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += std::string(1, static_cast<char>('A' + i % 26)) + "\n";
    std::string path = write_temp_file("view.txt", text);
    LineList list{nullptr};
    load_document(&list, path.c_str());
    std::remove(path.c_str());

    FontSet fonts{};
    make_test_fonts(&fonts);
    Raster raster = raster_picture(fonts, width, height, COLOUR_WHITE,
                                   [&](const DrawTarget& target, const GlyphSurfaces& glyphs) {
                                       draw_view(target, glyphs, list, top, width, height);
                                   });
    free_fonts(&fonts);
    free_lines(&list);
    return raster;
}

bool rule_is_drawn(const Raster& raster) {
    for (int y = 0; y < raster.height; ++y)
        if (raster.pixels[y * raster.width + MARGIN_RULE_X] != COLOUR_BLACK) return false;
    return true;
}

TEST(DrawView, ShowsTheLinesFromTheTopLineThatFit) {
    Raster view = draw_document(30, 5, 640, 400);
    // 400 / 19 = 21 lines: lines 5 .. 25 at y = 0 .. 380.
    EXPECT_EQ(read_cell(view, 0, 0), "0:70");  // F, line 5
    EXPECT_EQ(read_cell(view, 0, 19), "0:89"); // Y, line 24
    EXPECT_EQ(glyph_row(view, 380, 0, 1), "5A");
    // Line 20 (the 21st shown) and the status text share the bottom band: both inks show.
    EXPECT_EQ(glyph_row(view, 381, 71, 80), "91 E2 E0 AE AA A0 3A 20 35");
    EXPECT_EQ(glyph_row(view, 380, 71, 72), "00");
    EXPECT_TRUE(rule_is_drawn(view));
}

TEST(DrawView, EmptyDocumentShowsOnlyTheStatusAndTheRule) {
    Raster view = draw_document(0, 0, 600, 100);
    // 600 / 8 = 75 columns; "Строка: 0" is 9 bytes, so it starts at column 66, y = 81; the
    // rule at x = 576 runs through the colon in column 72.
    EXPECT_EQ(glyph_row(view, 81, 66, 75), "91 E2 E0 AE AA A0 BA 20 30");
    EXPECT_TRUE(rule_is_drawn(view));
    // Above the status band nothing but the rule is inked.
    for (int y = 0; y < 81; ++y)
        for (int x = 0; x < 600; ++x)
            ASSERT_EQ(view.pixels[y * 600 + x] == COLOUR_BLACK, x == MARGIN_RULE_X)
                << x << "," << y;
}

TEST(DrawView, PositionPastTheLastLineShowsAnEmptyPage) {
    Raster view = draw_document(100, 100, 640, 190);
    EXPECT_EQ(read_cells(view, 0, 3), ". . .");
    EXPECT_EQ(glyph_row(view, 171, 69, 80), "91 E2 E0 AE AA A0 3A 20 31 30 30");
}

TEST(LoadShare, IsTheWholePerCentReadHeldWithinZeroAndHundred) {
    struct Case {
        uint64_t read, size;
        uint32_t share;
    } cases[] = {
        {0, 1000, 0},
        {9, 1000, 0}, // 0.9 % shows as 0 until a whole per cent is read
        {10, 1000, 1},
        {999, 1000, 99}, // 100 only once all is read
        {1000, 1000, 100},
        {1500, 1000, 100},                             // the file grew while it was read
        {uint64_t(1) << 40, uint64_t(1) << 41, 50},    // a terabyte of two: no overflow
        {uint64_t(3) << 30, (uint64_t(20) << 30), 15}, // 3 GiB of a 20 GiB file
        {100, 0, 0},                                   // size unknown
    };
    for (const Case& c : cases)
        EXPECT_EQ(load_share(c.read, c.size), c.share) << c.read << " of " << c.size;
}

TEST(LoadBand, ShowsTheShareRightAlignedAsTheStatusWithTheRule) {
    FontSet fonts{};
    make_test_fonts(&fonts);
    struct Case {
        uint32_t share;
        const char* cells; // the glyph row of the band's last 14 columns
    } cases[] = {
        // "Загрузка: 7 %" is 13 bytes, "Загрузка: 37 %" 14 and "Загрузка: 100 %" 15.
        {7, "00 87 A0 A3 E0 E3 A7 AA A0 3A 20 37 20 25"},
        {37, "87 A0 A3 E0 E3 A7 AA A0 3A 20 33 37 20 25"},
        {100, "A0 A3 E0 E3 A7 AA A0 3A 20 31 30 30 20 25"},
    };
    for (const Case& c : cases) {
        Raster band = raster_picture(fonts, 640, LINE_HEIGHT, COLOUR_WHITE,
                                     [&](const DrawTarget& target, const GlyphSurfaces& glyphs) {
                                         draw_load_band(target, glyphs, c.share, 640);
                                     });
        EXPECT_EQ(glyph_row(band, 0, 66, 80), c.cells) << c.share;
        EXPECT_TRUE(rule_is_drawn(band)) << c.share;
    }
    free_fonts(&fonts);
}

} // namespace
