// The line renderer on the software raster, read back cell by cell with the test font.
#include "render/line_renderer.h"
#include "support/test_font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Draws one line at the origin of a white raster that is 19 rows high and 8 pixels wide for each
// column. The fonts can be freed before returning because the raster keeps only pixels.
Raster draw(const std::string& bytes, int columns = 20) {
    FontSet fonts{};
    make_test_fonts(&fonts);
    Raster raster = raster_picture(
        fonts, columns * 8, 19, COLOUR_WHITE,
        [&](const DrawTarget& target, const GlyphSurfaces& glyphs) {
            draw_line(target, glyphs, 0, 0, reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size());
        });
    free_fonts(&fonts);
    return raster;
}

TEST(DrawLine, PlacesGlyphsFontsUnderlineAndTabs) {
    // Literals are split after \xFF where a hex digit follows, since a hex escape takes in every
    // hex digit after it: "\xFF1" would be one oversized character. An underscore, a full stop or
    // a slash ends the escape by itself.
    struct Case {
        const char* name;
        std::string bytes;
        int columns;
        // One entry a column: font:code, with a trailing _ when underlined, or a full stop for a
        // blank cell. In "ab\tc" the tab stands at column 2 and moves to column 8, so six blanks
        // come before 0:99; a tab already at column 8 moves on to 16.
        const char* cells;
    } cases[] = {
        {"empty line", "", 3, ". . ."},
        {"plain text", "ab", 3, "0:97 0:98 ."},
        {"tab to column 8", "ab\tc", 9, "0:97 0:98 . . . . . . 0:99"},
        {"tab at column 8", "12345678\tx", 17,
         "0:49 0:50 0:51 0:52 0:53 0:54 0:55 0:56 . . . . . . . . 0:120"},
        {"font change takes no column",
         "\xFF"
         "1xy",
         3, "1:120 1:121 ."},
        {"underline on and off", "\xFF_ab\xFF.c", 4, "0:97_ 0:98_ 0:99 ."},
        {"tab skips underline", "\xFF_a\tb", 9, "0:97_ . . . . . . . 0:98_"},
        {"unlisted code vanishes", "\xFF/a", 2, "0:97 ."},
        {"hidden-line code is unlisted here",
         "\xFF\xE8"
         "a",
         2, "0:97 ."},
        {"trailing escape discarded", "ab\xFF", 3, "0:97 0:98 ."},
        {"font 3 from the start",
         "\xFF"
         "3z",
         2, "3:122 ."},
        {"font 9 and back to 0",
         "\xFF"
         "9a\xFF"
         "0b",
         3, "9:97 0:98 ."},
        {"doubled escape is character 255",
         "a\xFF\xFF"
         "b",
         4, "0:97 0:255 0:98 ."},
        {"character 255 in the current font, underlined",
         "\xFF"
         "2\xFF_\xFF\xFF",
         2, "2:255_ ."},
        {"control bytes are glyphs", std::string("\x01\x0D\x1A", 3), 3, "0:1 0:13 0:26"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_cells(draw(c.bytes, c.columns), 0, c.columns), c.cells) << c.name;
}

// The first line ends with font 3 and the underline still on. The second has no escapes, so it
// would show 3:98_ if draw_line kept its state between calls.
TEST(DrawLine, EveryLineStartsInFontZeroWithoutUnderline) {
    FontSet fonts{};
    make_test_fonts(&fonts);
    const unsigned char first[] = {0xFF, '3', 0xFF, '_', 'a'};
    const unsigned char second[] = {'b'};
    // Two columns by two lines of 19 rows; the second line is drawn at y 19.
    Raster raster = raster_picture(fonts, 16, 38, COLOUR_WHITE,
                                   [&](const DrawTarget& target, const GlyphSurfaces& glyphs) {
                                       draw_line(target, glyphs, 0, 0, first, sizeof first);
                                       draw_line(target, glyphs, 0, 19, second, sizeof second);
                                   });
    free_fonts(&fonts);
    EXPECT_EQ(read_cells(raster, 0, 2), "3:97_ .");
    EXPECT_EQ(read_cells(raster, 1, 2), "0:98 .");
}

TEST(DrawLine, InkCombinesByAndAndTheTargetClips) {
    FontSet fonts{};
    auto* glyphs = static_cast<unsigned char*>(std::calloc(FONT_BYTES, 1));
    glyphs[19 * 65 + 3] = 0x81; // A: row 3, leftmost and rightmost pixels
    glyphs[19 * 66 + 3] = 0x18; // B: row 3, the middle two
    fonts.fonts[0] = {"font0.fnt", glyphs};
    const unsigned char a[] = {'A'}, b[] = {'B'};
    // One and a half cells wide, so that a glyph at x 8 is cut in half. The background is neither
    // black nor white, which shows whether blank glyph pixels leave it as it was.
    Raster raster = raster_picture(fonts, 12, 19, 0x336699,
                                   [&](const DrawTarget& target, const GlyphSurfaces& surfaces) {
                                       draw_line(target, surfaces, 0, 0, a, 1);
                                       // Drawn over A in the same cell. Were the cell copied
                                       // instead of combined, B's blank pixels would wipe out A's
                                       // outer two; combined, row 3 reads #..##..#.
                                       draw_line(target, surfaces, 0, 0, b, 1);
                                       // half outside the right edge
                                       draw_line(target, surfaces, 8, 0, a, 1);
                                       // B's row 3 lands on y 0 and its middle pixels, columns 3
                                       // and 4, on x -1 and 0, so a single pixel is left inside.
                                       draw_line(target, surfaces, -4, -3, b, 1);
                                   });
    free_fonts(&fonts);

    std::string rows;
    for (int y = 0; y < 19; ++y) {
        std::string row;
        for (int x = 0; x < 12; ++x) {
            uint32_t p = raster.pixels[y * 12 + x];
            // A question mark stands for a colour that is neither ink nor background, so a wrong
            // way of combining shows up in the failure text.
            row += p == COLOUR_BLACK ? '#' : p == 0x336699 ? '.' : '?';
        }
        if (row != "............") rows += std::to_string(y) + ":" + row + " ";
    }
    // The union of A and B at x 0..7 and A's left pixel at x 8, B at x -1..0 on row 0.
    EXPECT_EQ(rows, "0:#........... 3:#..##..##... ");
}

// Ink rows of a 12-pixel-wide raster as "row:pixels " for every row that is not blank.
std::string ink_rows(const Raster& raster, uint32_t background) {
    std::string rows;
    for (int y = 0; y < raster.height; ++y) {
        std::string row;
        for (int x = 0; x < raster.width; ++x) {
            uint32_t p = raster.pixels[y * raster.width + x];
            row += p == COLOUR_BLACK ? '#' : p == background ? '.' : '?';
        }
        // A row with a question mark counts as not blank, so stray colours are reported as well as
        // ink.
        if (row.find_first_not_of('.') != std::string::npos)
            rows += std::to_string(y) + ":" + row + " ";
    }
    return rows;
}

// Underlined cells wholly past the right edge once made the raster's fill run backwards over
// the heap.
TEST(DrawLine, UnderlinedCellsPastTheEdgesAreClipped) {
    // In the first case the cells start at x -4, 4, 12 and 20, so c and d lie wholly outside. Row
    // 0 of a test glyph is its code in binary: a (01100001) shows its last four bits, b (01100010)
    // all eight. Row 1 is solid and row 18 is the underline.
    struct Case {
        const char* name;
        int32_t x, y;
        const char* bytes;
        const char* rows;
    } cases[] = {
        {"past the right edge", -4, 0, "\xFF_abcd",
         "0:...#.##...#. 1:############ 18:############ "},
        {"far past the right edge", 4000, 0, "\xFF_ab", ""},
        {"far past the left edge", -4000, 0, "\xFF_ab", ""},
        {"above the top", 0, -18, "\xFF_ab", "0:############ "},
        {"below the bottom", 0, 19, "\xFF_ab", ""},
    };
    FontSet fonts{};
    make_test_fonts(&fonts);
    for (const Case& c : cases) {
        Raster raster = raster_picture(
            fonts, 12, 19, 0x336699, [&](const DrawTarget& target, const GlyphSurfaces& glyphs) {
                draw_line(target, glyphs, c.x, c.y, reinterpret_cast<const unsigned char*>(c.bytes),
                          std::strlen(c.bytes));
            });
        EXPECT_EQ(ink_rows(raster, 0x336699), c.rows) << c.name;
    }
    free_fonts(&fonts);
}

// A target that only writes down what it is asked to draw, as a target that emits glyphs
// rather than pixels sees it.
struct Recorder {
    // The surfaces given to draw_line, kept so that record_cell can check the row pointer it
    // receives. They must outlive the recorder's use.
    const GlyphSurfaces* glyphs;
    std::string calls;
};

void record_fill(void* context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 uint32_t) {
    static_cast<Recorder*>(context)->calls += "fill " + std::to_string(left) + "," +
                                              std::to_string(top) + "," + std::to_string(right) +
                                              "," + std::to_string(bottom) + "; ";
}

// A glyph takes 2 * 19 = 38 bytes of its surface, so the rows of glyph 97 must start at byte 3686.
// The pointer itself is compared, not the bytes, so a copy of the rows would be reported as other
// rows.
void record_cell(void* context, int font, unsigned char glyph, const unsigned char* rows, int32_t x,
                 int32_t y) {
    auto* recorder = static_cast<Recorder*>(context);
    // The rows handed over are that glyph's own rows in that font's surface.
    bool own_rows = rows == recorder->glyphs->fonts[font].bits + 2 * GLYPH_ROWS * glyph;
    recorder->calls += "cell " + std::to_string(font) + ":" + std::to_string(glyph) + " at " +
                       std::to_string(x) + "," + std::to_string(y) +
                       (own_rows ? "" : " (other rows)") + "; ";
}

void record_line(void* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    static_cast<Recorder*>(context)->calls += "line " + std::to_string(x0) + "," +
                                              std::to_string(y0) + "-" + std::to_string(x1) + "," +
                                              std::to_string(y1) + "; ";
}

// With the line at x 16, a is column 0 and b column 1 (x 24). The tab goes from column 2 to column
// 8, x 16 + 64 = 80, so tab stops count from the start of the line and not from the target's edge.
// Underlines lie at y 38 + 18 = 56.
TEST(DrawLine, TellsTheTargetWhichGlyphOfWhichFont) {
    FontSet fonts{};
    make_test_fonts(&fonts);
    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, fonts);
    Recorder recorder{&glyphs, ""};
    DrawTarget target{&recorder, record_fill, record_cell, record_line};
    const unsigned char bytes[] = {'a', 0xFF, '7', 0xFF, '_', 'b', '\t', 0xFF, 0xFF};
    draw_line(target, glyphs, 16, 38, bytes, sizeof bytes);
    EXPECT_EQ(recorder.calls, "cell 0:97 at 16,38; "
                              "cell 7:98 at 24,38; line 24,56-32,56; "
                              "cell 7:255 at 80,38; line 80,56-88,56; ");

    // A font whose surface has no bits is not asked for at all.
    std::free(glyphs.fonts[7].bits);
    // Cleared so that release_glyph_surfaces does not free the same block again.
    glyphs.fonts[7].bits = nullptr;
    recorder.calls.clear();
    draw_line(target, glyphs, 0, 0, bytes, sizeof bytes);
    // The font 7 cells are gone, but their columns still count and their underlines are still
    // drawn, at x 8 and 64.
    EXPECT_EQ(recorder.calls, "cell 0:97 at 0,0; line 8,18-16,18; line 64,18-72,18; ");
    release_glyph_surfaces(&glyphs);
    free_fonts(&fonts);
}

// Cutting the first rectangle to the 12-pixel width would leave left at 20 and right at 12, a
// width of -8. Such a width has to count as empty, just like the rectangles that are reversed from
// the start.
TEST(SoftwareRaster, EmptyAndOutsideRectanglesChangeNothing) {
    struct Case {
        const char* name;
        int32_t left, top, right, bottom;
    } cases[] = {
        {"right of the raster", 20, 0, 28, 1},   {"below the raster", 0, 30, 12, 31},
        {"left of the raster", -20, 0, -10, 19}, {"reversed", 10, 0, 5, 19},
        {"upside down", 0, 10, 12, 5},
    };
    for (const Case& c : cases) {
        // A fresh raster for each case, so that ink from one cannot be blamed on the next.
        Raster raster = make_raster(12, 19, 0x336699);
        DrawTarget target = raster_target(raster);
        target_fill(target, c.left, c.top, c.right, c.bottom, COLOUR_BLACK);
        EXPECT_EQ(ink_rows(raster, 0x336699), "") << c.name;
    }
}

TEST(DrawLine, UnderlineIsTheCellsBottomRow) {
    Raster raster = draw("\xFF_ ", 2);
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 19; ++y) {
            bool black = raster.pixels[y * 16 + x] == COLOUR_BLACK;
            // The test font's space has ink of its own: row 0 is 32 in binary, which is the pixel
            // at x 2, and row 1 is solid. Row 18 comes from the underline alone. The second cell
            // has no character and stays white.
            bool expected = x < 8 && (y == 18 || (y == 0 && ((32 >> (7 - x)) & 1)) || y == 1);
            ASSERT_EQ(black, expected) << x << "," << y;
        }
    }
}

} // namespace
