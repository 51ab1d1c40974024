// The font files shipped in FONTS: their size, font 0's CP866 coverage, and box drawing that
// joins from line to line and from font to font.
#include "render/font_set.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string read_font_file(int n) {
    std::ifstream file(source_path("FONTS/font" + std::to_string(n) + ".fnt"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

unsigned char row(const std::string& font, int glyph, int r) {
    return static_cast<unsigned char>(font[GLYPH_ROWS * glyph + r]);
}

std::string glyph(const std::string& font, int code) {
    return font.substr(GLYPH_ROWS * code, GLYPH_ROWS);
}

bool has_ink(const std::string& font, int code) {
    return glyph(font, code).find_first_not_of('\0') != std::string::npos;
}

TEST(ShippedFonts, EachFileHolds256GlyphsOf19Rows) {
    for (int n = 0; n < FONT_COUNT; ++n)
        EXPECT_EQ(read_font_file(n).size(), FONT_BYTES) << n;
}

TEST(ShippedFonts, FontZeroInksEveryCp866CodeButTheBlankOnes) {
    std::string font = read_font_file(0);
    ASSERT_EQ(font.size(), FONT_BYTES);
    for (int code = 0; code < GLYPH_COUNT; ++code) {
        // NUL, the space and the no-break space 0xFF (what the doubled escape shows).
        bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
        EXPECT_EQ(has_ink(font, code), !blank) << std::hex << code;
    }
}

TEST(ShippedFonts, FontZeroHasCyrillicLettersWhereCp866PutsThem) {
    // Letters without a Latin twin must not look like any ASCII glyph: a Latin or CP437 table in
    // their place would. (Twins such as А and A may well share their picture.)
    std::string font = read_font_file(0);
    ASSERT_EQ(font.size(), FONT_BYTES);
    const struct {
        int code;
        const char* letter;
    } letters[] = {
        {0x81, "Б"}, {0x86, "Ж"}, {0x8F, "П"}, {0x9F, "Я"}, {0xA1, "б"},
        {0xA6, "ж"}, {0xE8, "ш"}, {0xEF, "я"}, {0xF0, "Ё"}, {0xF1, "ё"},
    };
    for (const auto& letter : letters)
        for (int ascii = 0x21; ascii < 0x7F; ++ascii)
            EXPECT_NE(glyph(font, letter.code), glyph(font, ascii))
                << letter.letter << " looks like " << static_cast<char>(ascii);
}

TEST(ShippedFonts, BoxDrawingJoinsAcrossLinesAndCells) {
    // Vertical strokes reach the top and bottom rows in the same columns, so they meet the line
    // above and below; horizontal strokes reach both side columns.
    const int vertical[] = {0xB3, 0xBA, 0xC5, 0xCE, 0xDB, 0xDD, 0xDE};
    const int horizontal[] = {0xC4, 0xC5, 0xCD, 0xCE, 0xDC, 0xDF};
    for (int n = 0; n < FONT_COUNT; ++n) {
        std::string font = read_font_file(n);
        ASSERT_EQ(font.size(), FONT_BYTES) << n;
        for (int code : vertical) {
            EXPECT_NE(row(font, code, 0), 0) << "font " << n << " code " << std::hex << code;
            EXPECT_EQ(row(font, code, 0), row(font, code, GLYPH_ROWS - 1))
                << "font " << n << " code " << std::hex << code;
        }
        for (int code : horizontal) {
            bool across = false;
            for (int r = 0; r < GLYPH_ROWS; ++r)
                across = across || (row(font, code, r) & 0x81) == 0x81;
            EXPECT_TRUE(across) << "font " << n << " code " << std::hex << code;
        }
    }
}

TEST(ShippedFonts, AllFontsShareFontZerosBoxDrawing) {
    // A table keeps its lines where the text inside it changes font.
    std::string zero = read_font_file(0);
    for (int n = 1; n < FONT_COUNT; ++n) {
        std::string font = read_font_file(n);
        ASSERT_EQ(font.size(), FONT_BYTES) << n;
        for (int code = 0xB0; code <= 0xDF; ++code)
            EXPECT_EQ(glyph(font, code), glyph(zero, code))
                << "font " << n << " code " << std::hex << code;
    }
}

TEST(ShippedFonts, AreTenDifferentFaces) {
    for (int a = 0; a < FONT_COUNT; ++a)
        for (int b = a + 1; b < FONT_COUNT; ++b)
            EXPECT_NE(read_font_file(a), read_font_file(b)) << "fonts " << a << " and " << b;
}

} // namespace
