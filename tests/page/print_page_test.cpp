// The printed page on the software raster: which lines each page takes, the footer, and what
// a printed page leaves out.
#include "page/print_page.h"
#include "page/print_layout.h"
#include "support/test_files.h"
#include "support/test_font.h"
#include "document/document_loader.h"

#include "render/line_renderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Line i holds the single byte 0x30 + i, so every line's glyph is its own.
struct Document {
    LineList list{nullptr};
    explicit Document(int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += std::string(1, static_cast<char>(0x30 + i)) + "\n";
        std::string path = write_temp_file("print_page.txt", text);
        load_document(&list, path.c_str());
        std::remove(path.c_str());
    }
    ~Document() { free_lines(&list); }
};

struct Fonts {
    FontSet set{};
    Fonts() { make_test_fonts(&set); }
    ~Fonts() { free_fonts(&set); }
};

struct PrintedPage {
    Raster raster;
    const LineNode* next;
};

PrintedPage print_page(const Fonts& fonts, const LineNode* first, int32_t width, int32_t height,
                       int32_t lines, int32_t number, int32_t total) {
    PrintedPage page{{}, nullptr};
    page.raster = raster_picture(fonts.set, width, height, COLOUR_WHITE,
                                 [&](const DrawTarget& target, const GlyphSurfaces& glyphs) {
                                     page.next = draw_print_page(target, glyphs, first, width,
                                                                 height, lines, number, total);
                                 });
    return page;
}

std::string blank_cells(int count) {
    std::string cells;
    for (int c = 0; c < count; ++c)
        cells += c ? " ." : ".";
    return cells;
}

int inked_pixels(const Raster& raster, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += raster.pixels[y * raster.width + x] == COLOUR_BLACK;
    return count;
}

TEST(DrawPrintPage, WorkedExamplePrintsThirtyOneLinesOnThreePages) {
    Fonts fonts;
    Document document(31);
    PrintLayout layout = compute_print_layout({50, 80, 600, 960}, {1000, 1000, 1000, 1000}, 3, 3);
    ASSERT_EQ(layout.width, 240);
    ASSERT_EQ(layout.height, 300);
    int32_t total = page_count(count_lines(&document.list), layout.lines_per_page);
    ASSERT_EQ(total, 3);

    std::vector<Raster> pages;
    const LineNode* cursor = document.list.head;
    for (int32_t number = 1; cursor; ++number) {
        ASSERT_LE(number, total);
        PrintedPage page = print_page(fonts, cursor, layout.width, layout.height,
                                      layout.lines_per_page, number, total);
        pages.push_back(page.raster);
        cursor = page.next;
    }
    ASSERT_EQ(pages.size(), 3u);

    // Lines 0 .. 13, 14 .. 27 and 28 .. 30, each page from y = 0.
    for (int k = 0; k < 14; ++k) {
        EXPECT_EQ(read_cell(pages[0], 0, k), "0:" + std::to_string(0x30 + k)) << k;
        EXPECT_EQ(read_cell(pages[1], 0, k), "0:" + std::to_string(0x30 + 14 + k)) << k;
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(read_cell(pages[2], 0, k), "0:" + std::to_string(0x30 + 28 + k)) << k;
    EXPECT_EQ(read_cells(pages[2], 3, 30), blank_cells(30));
    // 240 / 8 = 30 columns; the 6-byte footer starts at column 24, y = 300 - 19 = 281, below
    // the 14th line's cells (y = 247 .. 265).
    EXPECT_EQ(glyph_row(pages[0], 281, 24, 30), "31 20 A8 A7 20 33"); // 1 из 3
    EXPECT_EQ(glyph_row(pages[1], 281, 24, 30), "32 20 A8 A7 20 33");
    EXPECT_EQ(glyph_row(pages[2], 281, 24, 30), "33 20 A8 A7 20 33");
    EXPECT_EQ(glyph_row(pages[0], 247, 0, 1), "3D"); // line 13
    // Between the last line and the footer nothing, nor below the footer's cells; on the last
    // page nothing below line 30.
    EXPECT_EQ(inked_pixels(pages[0], 0, 266, 240, 281), 0);
    EXPECT_EQ(inked_pixels(pages[0], 0, 285, 240, 300), 0);
    EXPECT_EQ(inked_pixels(pages[2], 0, 57, 240, 281), 0);
}

// A target that only notes where each cell goes.
struct CellTops {
    std::vector<int32_t> tops;
};

DrawTarget cell_recorder(CellTops* cells) {
    DrawTarget target{};
    target.context = cells;
    target.fill = [](void*, int32_t, int32_t, int32_t, int32_t, uint32_t) {};
    target.and_cell = [](void* context, int, unsigned char, const unsigned char*, int32_t,
                         int32_t y) { static_cast<CellTops*>(context)->tops.push_back(y); };
    target.line = [](void*, int32_t, int32_t, int32_t, int32_t) {};
    return target;
}

// Heights of every remainder by 19, from the lowest page that holds a line and its footer:
// every cell on the page is either the footer's, at y = H - 19, or ends at or above it.
TEST(DrawPrintPage, NoLinesCellReachesTheFootersBand) {
    Fonts fonts;
    Document document(80);
    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, fonts.set);
    for (int32_t height = 2 * LINE_HEIGHT; height < 2 * LINE_HEIGHT + 2 * LINE_HEIGHT; ++height) {
        CellTops cells;
        int32_t lines = lines_per_page(height);
        const LineNode* next = draw_print_page(cell_recorder(&cells), glyphs, document.list.head,
                                               240, height, lines, 1, 9);
        EXPECT_EQ(next, line_at(&document.list, lines)) << height;
        int footer_cells = 0;
        for (int32_t top : cells.tops) {
            if (top == height - LINE_HEIGHT) {
                ++footer_cells;
                continue;
            }
            EXPECT_LE(top + LINE_HEIGHT, height - LINE_HEIGHT) << "page height " << height;
        }
        EXPECT_EQ(footer_cells, 6) << height; // "1 из 9"
        EXPECT_EQ(cells.tops.size(), static_cast<size_t>(lines) + 6) << height;
    }
    release_glyph_surfaces(&glyphs);
}

TEST(DrawPrintPage, RightAlignsTheFooterOnTheCellGrid) {
    Fonts fonts;
    struct Case {
        int32_t width, number, total;
        int column;
        const char* glyphs;
    } cases[] = {
        {240, 1, 3, 24, "31 20 A8 A7 20 33"},
        {240, 10, 12, 22, "31 30 20 A8 A7 20 31 32"},
        {245, 2, 2, 24, "32 20 A8 A7 20 32"}, // 245 / 8 = 30 columns: the grid, not the edge
        {661, 7, 9, 76, "37 20 A8 A7 20 39"},
    };
    for (const Case& c : cases) {
        PrintedPage page = print_page(fonts, nullptr, c.width, 100, 5, c.number, c.total);
        int length = static_cast<int>((std::string(c.glyphs).size() + 1) / 3);
        EXPECT_EQ(glyph_row(page.raster, 81, c.column, c.column + length), c.glyphs)
            << c.width << " " << c.number << "/" << c.total;
        EXPECT_EQ(inked_pixels(page.raster, 0, 0, c.column * 8, 100), 0) << c.width;
    }
}

TEST(DrawPrintPage, CarriesNeitherTheStatusTextNorTheMarginRule) {
    Fonts fonts;
    Document document(3);
    // Wide enough for the screen's rule at x = 576.
    PrintedPage page = print_page(fonts, document.list.head, 640, 100, 5, 1, 1);
    EXPECT_EQ(inked_pixels(page.raster, 576, 0, 577, 100), 0);
    // The bottom band holds the footer "1 из 1" alone, at column 80 - 6.
    EXPECT_EQ(glyph_row(page.raster, 81, 70, 80), "00 00 00 00 31 20 A8 A7 20 31");
    EXPECT_EQ(read_cells(page.raster, 0, 2), "0:48 .");
    EXPECT_EQ(read_cell(page.raster, 0, 2), "0:50");
    EXPECT_EQ(page.next, nullptr);
}

TEST(DrawPrintPage, PageLowerThanALineStillTakesOneLine) {
    Fonts fonts;
    Document document(3);
    PrintLayout layout = compute_print_layout({50, 80, 600, 960}, {1000, 1000, 1000, 5900}, 3, 3);
    ASSERT_EQ(layout.height, 12);
    ASSERT_EQ(layout.lines_per_page, 1);
    const char* const first_glyphs[] = {"30", "31", "32"};
    int pages = 0;
    for (const LineNode* cursor = document.list.head; cursor && pages < 3; ++pages) {
        PrintedPage page = print_page(fonts, cursor, layout.width, layout.height,
                                      layout.lines_per_page, pages + 1, 3);
        // The line's top rows show, cut at the page's bottom; the footer's cells start 7
        // rows above the page, so only their blank rows would fall on it.
        EXPECT_EQ(glyph_row(page.raster, 0, 0, 1), first_glyphs[pages]);
        EXPECT_EQ(inked_pixels(page.raster, 8, 0, layout.width, layout.height), 0);
        cursor = page.next;
    }
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(page_count(3, layout.lines_per_page), 3);
}

} // namespace
