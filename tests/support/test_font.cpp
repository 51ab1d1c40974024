// The test font and the cell reader.
#include "support/test_font.h"

#include <cstdio>
#include <cstdlib>

// Builds fonts whose glyphs carry their own number and font mark as pixels, lets a caller draw
// with them, and decodes the raster back into text a test can compare. read_cell looks for the
// very rows make_test_fonts fills, so the two must change together. The readers see cells 8 pixels
// wide from the left edge, count only COLOUR_BLACK as ink, and need the cells asked for to lie
// inside the raster.
void make_test_fonts(FontSet* fonts) {
    for (int n = 0; n < FONT_COUNT; ++n) {
        auto* glyphs = static_cast<unsigned char*>(std::calloc(FONT_BYTES, 1));
        for (int g = 0; g < GLYPH_COUNT; ++g) {
            glyphs[GLYPH_ROWS * g] = static_cast<unsigned char>(g);
            // For glyph 65 of font 2, row 0 holds 65 and row 3 holds 0xFF; calloc has already
            // blanked the rest.
            glyphs[GLYPH_ROWS * g + 1 + n] = 0xFF;
        }
        fonts->fonts[n] = {FONT_FILE_NAMES[n], glyphs};
    }
}

Raster raster_picture(const FontSet& fonts, int32_t width, int32_t height, uint32_t background,
                      const std::function<void(const DrawTarget&, const GlyphSurfaces&)>& draw) {
    Raster raster = make_raster(width, height, background);
    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, fonts);
    draw(raster_target(raster), glyphs);
    release_glyph_surfaces(&glyphs);
    return raster;
}

namespace {

// The leftmost pixel becomes the highest bit: ink at pixels 2, 3 and 7 gives 00110001, which is
// 0x31.
int row_byte(const Raster& raster, int x, int y) {
    int value = 0;
    for (int px = 0; px < 8; ++px) {
        bool ink = raster.pixels[static_cast<size_t>(y) * raster.width + x + px] == COLOUR_BLACK;
        value = value << 1 | (ink ? 1 : 0);
    }
    return value;
}

} // namespace

std::string read_cell(const Raster& raster, int column, int line) {
    int x = column * 8, y = line * GLYPH_ROWS;
    int font = -1;
    // A cell without a solid mark row counts as blank, whatever ink its top row holds.
    for (int n = 0; n < FONT_COUNT; ++n)
        if (row_byte(raster, x, y + 1 + n) == 0xFF) font = n;
    bool underline = row_byte(raster, x, y + 18) == 0xFF;
    if (font < 0) return underline ? "_" : ".";
    return std::to_string(font) + ":" + std::to_string(row_byte(raster, x, y)) +
           (underline ? "_" : "");
}

std::string read_cells(const Raster& raster, int line, int count) {
    std::string cells;
    for (int c = 0; c < count; ++c)
        cells += (c ? " " : "") + read_cell(raster, c, line);
    return cells;
}

std::string glyph_row(const Raster& raster, int y, int from, int to) {
    std::string glyphs;
    for (int c = from; c < to; ++c) {
        int value = 0;
        for (int px = 0; px < 8; ++px)
            value =
                value << 1 | (raster.pixels[size_t(y) * raster.width + c * 8 + px] == COLOUR_BLACK);
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", value);
        glyphs += (c > from ? " " : "") + std::string(hex);
    }
    return glyphs;
}
