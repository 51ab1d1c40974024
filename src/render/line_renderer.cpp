// The line renderer.
#include "render/line_renderer.h"

namespace {

void draw_cell(const DrawTarget& target, const GlyphSurfaces& glyphs, int font, int32_t x,
               int32_t y, unsigned char glyph, bool underline)
{
    target_and_cell(target, glyphs, font, glyph, x, y);
    if (underline) target_line(target, x, y + LINE_HEIGHT - 1, x + CELL_WIDTH, y + LINE_HEIGHT - 1);
}

} // namespace

void draw_line(const DrawTarget& target, const GlyphSurfaces& glyphs, int32_t x, int32_t y,
               const unsigned char* bytes, size_t length)
{
    int font = 0;
    bool underline = false;
    bool escape = false;
    int32_t column = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char b = bytes[i];
        if (escape) {
            escape = false;
            if (b >= '0' && b <= '9') {
                font = b - '0';
            } else if (b == '_') {
                underline = true;
            } else if (b == '.') {
                underline = false;
            } else if (b == MARKUP_ESCAPE) {
                // The escape doubled is the character 255 itself, drawn like any other.
                draw_cell(target, glyphs, font, x + CELL_WIDTH * column, y, b, underline);
                ++column;
            }
        } else if (b == '\t') {
            column = column / 8 * 8 + 8;
        } else if (b == MARKUP_ESCAPE) {
            escape = true;
        } else {
            draw_cell(target, glyphs, font, x + CELL_WIDTH * column, y, b, underline);
            ++column;
        }
    }
}
