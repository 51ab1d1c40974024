// The line renderer.
#include "render/line_renderer.h"

namespace {

// Draws a line cell by cell: draw_line takes runs from the markup walk and places each glyph by
// its column, and draw_cell ANDs the glyph in, then underlines it along the cell's bottom row, y +
// 18.
void draw_cell(const DrawTarget& target, const GlyphSurfaces& glyphs, int font, int32_t x,
               int32_t y, unsigned char glyph, bool underline) {
    target_and_cell(target, glyphs, font, glyph, x, y);
    if (underline) target_line(target, x, y + LINE_HEIGHT - 1, x + CELL_WIDTH, y + LINE_HEIGHT - 1);
}

} // namespace

void draw_line(const DrawTarget& target, const GlyphSurfaces& glyphs, int32_t x, int32_t y,
               const unsigned char* bytes, size_t length) {
    LineWalk walk = start_line_walk(bytes, length);
    LineRun run;
    // A tab's run has count 0, so its null glyphs pointer is not read.
    while (next_line_run(&walk, &run))
        for (size_t k = 0; k < run.count; ++k)
            draw_cell(target, glyphs, run.font,
                      x + CELL_WIDTH * (run.column + static_cast<int32_t>(k)), y, run.glyphs[k],
                      run.underline);
}
