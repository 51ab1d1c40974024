// The view page.
#include "viewer/page_drawing.h"

#include "render/line_renderer.h"
#include "viewer/ui_texts.h"

#include <cstdio>
#include <cstring>

namespace {

const unsigned char* bytes_of(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

} // namespace

void draw_view(const DrawTarget& target, const GlyphSurfaces& glyphs, const LineList& list,
               int32_t top, int32_t width, int32_t height) {
    // Lines above the top are skipped a block at a time, and the walk stops below the last
    // visible line: the picture is the one a walk of the whole list would draw.
    int32_t visible = height / LINE_HEIGHT;
    LineNode* node = line_at(&list, top);
    for (int32_t k = 0; node && k < visible; ++k, node = node->next)
        draw_line(target, glyphs, 0, k * LINE_HEIGHT, bytes_of(node->text),
                  std::strlen(node->text));

    char status[32];
    int length = std::snprintf(status, sizeof status, STATUS_FORMAT, static_cast<unsigned>(top));
    draw_line(target, glyphs, (width / CELL_WIDTH - length) * CELL_WIDTH, height - LINE_HEIGHT,
              bytes_of(status), static_cast<size_t>(length));

    target_line(target, MARGIN_RULE_X, 0, MARGIN_RULE_X, height);
}
