// font_sheet: draws the ten fonts with the program's own renderer (each font's name, its 256
// glyphs, a box-drawing sample and pangrams) and writes the picture as a PNG file with the
// converter's PNG writer (libpng).
//
//     font_sheet FONTS_DIRECTORY OUTPUT.png
#include "convert/png/png_file.h"
#include "render/cp866_unicode.h"
#include "render/font_set.h"
#include "render/glyph_surfaces.h"
#include "render/line_renderer.h"
#include "render/software_raster.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The sheet's texts are written here in UTF-8 and turned into the CP866 bytes a document would
// hold.

// Reads one UTF-8 character at text[i], moving i past it.
uint32_t next_code_point(const std::string& text, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    uint32_t c = byte(i++);
    if (c < 0x80) return c;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    c &= 0x3Fu >> more;
    while (more-- > 0 && i < text.size())
        c = (c << 6) | (byte(i++) & 0x3Fu);
    return c;
}

// The byte the fonts draw c with, by the one table of the fonts' code page.
unsigned char cp866_byte(uint32_t c) {
    for (int b = 0x20; b < 0x100; ++b)
        if (CP866_UNICODE[b] == c) return static_cast<unsigned char>(b);
    return '?';
}

std::string cp866(const std::string& utf8) {
    std::string bytes;
    for (size_t i = 0; i < utf8.size();)
        bytes += static_cast<char>(cp866_byte(next_code_point(utf8, i)));
    return bytes;
}

const char* const CAPTIONS[FONT_COUNT] = {
    u8"0  Обычный / Regular",     u8"1  Жирный / Bold",
    u8"2  Курсив / Italic",       u8"3  Жирный курсив / Bold Italic",
    u8"4  Чёткий / Clear",        u8"5  Чёткий жирный / Clear Bold",
    u8"6  Светлый / Light",       u8"7  Контурный / Outline",
    u8"8  Капитель / Small Caps", u8"9  Надстрочный / Superscript",
};

// One string a line, so the frame reads as it is drawn.
// clang-format off
const char* const BOX_SAMPLE[] = {
    u8"╔═══╤═══╗ ┌──┬──┐",
    u8"║Абв│Abc║ │Яя│Zz│ ░▒▓█",
    u8"╟───┼───╢ ├──┼──┤ ▀▄▌▐",
    u8"║Где│Def║ │12│34│ ░▒▓█",
    u8"╚═══╧═══╝ └──┴──┘",
};
// clang-format on

const char* const PANGRAMS[] = {
    u8"Съешь же ещё этих мягких французских булок, да выпей чаю.",
    u8"The quick brown fox jumps over the lazy dog. 0123456789",
};

constexpr int32_t MARGIN = 8;
constexpr int32_t TABLE_COLUMNS = 32;
constexpr int32_t BOX_SAMPLE_X = (TABLE_COLUMNS + 2) * CELL_WIDTH; // beside the table
constexpr int32_t BLOCK_WIDTH = 58 * CELL_WIDTH;
constexpr int32_t BLOCK_LINES = 1 + GLYPH_COUNT / TABLE_COLUMNS + 2 + 1;
constexpr int32_t BLOCKS_PER_COLUMN = 5;

void draw_text(const DrawTarget& target, const GlyphSurfaces& glyphs, int32_t x, int32_t y,
               const std::string& bytes) {
    draw_line(target, glyphs, x, y, reinterpret_cast<const unsigned char*>(bytes.data()),
              bytes.size());
}

// The same text in font n: a markup code in front selects it.
std::string in_font(int n, const std::string& bytes) {
    return std::string{static_cast<char>(MARKUP_ESCAPE), static_cast<char>('0' + n)} + bytes;
}

// All 256 glyphs of font n, 32 a line. Through draw_line a tab byte moves on and the escape byte
// starts markup, so 0x09 is drawn straight from the surface and 0xFF is written doubled.
void draw_glyph_table(const DrawTarget& target, const GlyphSurfaces& glyphs, int n, int32_t x,
                      int32_t y) {
    for (int row = 0; row < GLYPH_COUNT / TABLE_COLUMNS; ++row) {
        std::string bytes;
        for (int column = 0; column < TABLE_COLUMNS; ++column) {
            int code = row * TABLE_COLUMNS + column;
            if (code == '\t')
                bytes += ' ';
            else if (code == MARKUP_ESCAPE)
                bytes += std::string(2, static_cast<char>(code));
            else
                bytes += static_cast<char>(code);
        }
        draw_text(target, glyphs, x, y + row * LINE_HEIGHT, in_font(n, bytes));
    }
    target_and_cell(target, glyphs, n, '\t', x + '\t' * CELL_WIDTH, y);
}

void draw_face(const DrawTarget& target, const GlyphSurfaces& glyphs, int n, int32_t x, int32_t y) {
    draw_text(target, glyphs, x, y, cp866(CAPTIONS[n]));
    y += LINE_HEIGHT;
    draw_glyph_table(target, glyphs, n, x, y);
    int32_t line = 0;
    for (const char* text : BOX_SAMPLE)
        draw_text(target, glyphs, x + BOX_SAMPLE_X, y + LINE_HEIGHT * line++,
                  in_font(n, cp866(text)));
    y += LINE_HEIGHT * (GLYPH_COUNT / TABLE_COLUMNS);
    for (const char* text : PANGRAMS) {
        draw_text(target, glyphs, x, y, in_font(n, cp866(text)));
        y += LINE_HEIGHT;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font_sheet FONTS_DIRECTORY OUTPUT.png\n");
        return 2;
    }
    FontSet fonts{};
    for (int n = 0; n < FONT_COUNT; ++n) {
        std::string path = std::string(argv[1]) + "/font" + std::to_string(n) + ".fnt";
        load_font(&fonts.fonts[n], path.c_str());
        if (!fonts.fonts[n].glyphs) {
            std::fprintf(stderr, "font_sheet: cannot read %s\n", path.c_str());
            return 1;
        }
    }

    int32_t columns = (FONT_COUNT + BLOCKS_PER_COLUMN - 1) / BLOCKS_PER_COLUMN;
    Raster raster =
        make_raster(MARGIN + columns * (BLOCK_WIDTH + MARGIN),
                    MARGIN + BLOCKS_PER_COLUMN * BLOCK_LINES * LINE_HEIGHT, COLOUR_WHITE);
    DrawTarget target = raster_target(raster);
    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, fonts);
    for (int n = 0; n < FONT_COUNT; ++n)
        draw_face(target, glyphs, n, MARGIN + (n / BLOCKS_PER_COLUMN) * (BLOCK_WIDTH + MARGIN),
                  MARGIN + (n % BLOCKS_PER_COLUMN) * BLOCK_LINES * LINE_HEIGHT);
    release_glyph_surfaces(&glyphs);
    free_fonts(&fonts);

    FILE* file = std::fopen(argv[2], "wb");
    bool written = file && write_png(file, raster, PngForm{1, 0, 0});
    if (file && std::fclose(file) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "font_sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
