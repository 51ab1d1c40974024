// font_sheet: draws the ten fonts with the program's own renderer (each font's name, its 256
// glyphs, a box-drawing sample and pangrams) and writes the picture as a PNG file.
//
//     font_sheet FONTS_DIRECTORY OUTPUT.png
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

// CP866 0xB0 ... 0xDF in order.
const char BOX_DRAWING[] = u8"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀";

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

unsigned char cp866_byte(uint32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    if (c >= 0x0410 && c <= 0x043F) return static_cast<unsigned char>(0x80 + (c - 0x0410)); // А-п
    if (c >= 0x0440 && c <= 0x044F) return static_cast<unsigned char>(0xE0 + (c - 0x0440)); // р-я
    if (c == 0x0401) return 0xF0;                                                           // Ё
    if (c == 0x0451) return 0xF1;                                                           // ё
    std::string box = BOX_DRAWING;
    for (size_t i = 0, n = 0; i < box.size(); ++n)
        if (next_code_point(box, i) == c) return static_cast<unsigned char>(0xB0 + n);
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

// PNG: a one-bit greyscale image in "stored" (uncompressed) deflate blocks.

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t adler32(const std::string& bytes) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : bytes) {
        a = (a + c) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

std::string big_endian(uint32_t value) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>(value >> shift);
    return bytes;
}

std::string png_chunk(const char* type, const std::string& data) {
    std::string body = type + data;
    return big_endian(static_cast<uint32_t>(data.size())) + body + big_endian(crc32(body));
}

std::string zlib_stored(const std::string& data) {
    std::string out = "\x78\x01";
    size_t offset = 0;
    do {
        size_t length = std::min<size_t>(data.size() - offset, 65535);
        bool last = offset + length == data.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(~length & 0xFF);
        out += static_cast<char>((~length >> 8) & 0xFF);
        out.append(data, offset, length);
        offset += length;
    } while (offset < data.size());
    return out + big_endian(adler32(data));
}

// White pixels are 1 bits, everything else 0; each row starts with filter type 0.
std::string png_image(const Raster& raster) {
    std::string rows;
    size_t row_bytes = static_cast<size_t>(raster.width + 7) / 8;
    for (int32_t y = 0; y < raster.height; ++y) {
        rows += '\0';
        std::string row(row_bytes, '\0');
        for (int32_t x = 0; x < raster.width; ++x)
            if (raster.pixels[static_cast<size_t>(y) * raster.width + x] == COLOUR_WHITE)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        rows += row;
    }
    std::string header = big_endian(static_cast<uint32_t>(raster.width)) +
                         big_endian(static_cast<uint32_t>(raster.height)) +
                         std::string("\x01\x00\x00\x00\x00", 5); // 1 bit, greyscale
    return std::string("\x89PNG\r\n\x1A\n", 8) + png_chunk("IHDR", header) +
           png_chunk("IDAT", zlib_stored(rows)) + png_chunk("IEND", "");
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

    std::string png = png_image(raster);
    FILE* file = std::fopen(argv[2], "wb");
    if (!file || std::fwrite(png.data(), 1, png.size(), file) != png.size()) {
        std::fprintf(stderr, "font_sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fclose(file);
    return 0;
}
