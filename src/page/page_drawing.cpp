// The view page, the shape it shares with the printed page, and the status band that stands
// for the view while a document loads.
#include "page/page_drawing.h"

#include "page/page_texts.h"
#include "page/view_model.h"
#include "render/line_renderer.h"

#include <cstdio>
#include <cstring>

namespace {

const unsigned char* bytes_of(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

} // namespace

namespace {

// Up to line_count lines from first at y = 0, 19, ..., each from x on; the line after the last.
const LineNode* draw_lines(const DrawTarget& target, const GlyphSurfaces& glyphs,
                           const LineNode* first, int32_t line_count, int32_t x) {
    const LineNode* node = first;
    for (int32_t k = 0; node && k < line_count; ++k, node = node->next)
        draw_line(target, glyphs, x, k * LINE_HEIGHT, bytes_of(node->text),
                  std::strlen(node->text));
    return node;
}

// Text right-aligned on the cell grid in the bottom 19 pixels.
void draw_bottom_text(const DrawTarget& target, const GlyphSurfaces& glyphs, const char* text,
                      int32_t length, int32_t width, int32_t height) {
    draw_line(target, glyphs, (width / CELL_WIDTH - length) * CELL_WIDTH, height - LINE_HEIGHT,
              bytes_of(text), static_cast<size_t>(length));
}

} // namespace

const LineNode* draw_lines_and_bottom_text(const DrawTarget& target, const GlyphSurfaces& glyphs,
                                           const LineNode* first, int32_t line_count,
                                           const char* text, int32_t length, int32_t width,
                                           int32_t height) {
    const LineNode* node = draw_lines(target, glyphs, first, line_count, 0);
    draw_bottom_text(target, glyphs, text, length, width, height);
    return node;
}

void draw_view(const DrawTarget& target, const GlyphSurfaces& glyphs, const LineList& list,
               int32_t top, int32_t width, int32_t height) {
    draw_view_from_column(target, glyphs, list, top, 0, width, height);
}

void draw_view_from_column(const DrawTarget& target, const GlyphSurfaces& glyphs,
                           const LineList& list, int32_t top, int32_t left_column, int32_t width,
                           int32_t height) {
    // Lines above the top are skipped a block at a time, and the walk stops below the last
    // visible line: the picture is the one a walk of the whole list would draw.
    char status[32];
    int length = std::snprintf(status, sizeof status, STATUS_FORMAT, static_cast<unsigned>(top));
    draw_lines(target, glyphs, line_at(&list, top), visible_lines(height),
               -left_column * CELL_WIDTH);
    draw_bottom_text(target, glyphs, status, length, width, height);
    target_line(target, MARGIN_RULE_X, 0, MARGIN_RULE_X, height);
}

void draw_load_band(const DrawTarget& target, const GlyphSurfaces& glyphs, uint32_t share,
                    int32_t width) {
    char status[32];
    int length = std::snprintf(status, sizeof status, LOAD_STATUS_FORMAT, share);
    draw_lines_and_bottom_text(target, glyphs, nullptr, 0, status, length, width, LINE_HEIGHT);
    target_line(target, MARGIN_RULE_X, 0, MARGIN_RULE_X, LINE_HEIGHT);
}
