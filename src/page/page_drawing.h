// What the window shows, drawn onto any drawing target: the screen's repaint path and the
// software-raster pictures it is compared with use this one function. The printed page has
// the same shape and draws through draw_lines_and_bottom_text too.
#pragma once

#include "document/line_list.h"
#include "render/glyph_surfaces.h"

constexpr int32_t MARGIN_RULE_X = 576; // column 72

// Up to line_count lines from first at y = 0, 19, ..., then length bytes of text right-aligned
// on the cell grid in the bottom 19 pixels of the width x height page. Returns the line after
// the last one drawn, null after the list's end.
const LineNode* draw_lines_and_bottom_text(const DrawTarget& target, const GlyphSurfaces& glyphs,
                                           const LineNode* first, int32_t line_count,
                                           const char* text, int32_t length, int32_t width,
                                           int32_t height);

// The lines top, top + 1, ... that fit height ÷ 19, the status "Строка: top" right-aligned on
// the cell grid in the bottom 19 pixels, and the margin rule. The background is not filled.
void draw_view(const DrawTarget& target, const GlyphSurfaces& glyphs, const LineList& list,
               int32_t top, int32_t width, int32_t height);

// The same view panned sideways: every line drawn from its column left_column on at x = 0
// (the columns before it off the picture's left), the status and the rule where the window
// has them. left_column 0 is draw_view's picture.
void draw_view_from_column(const DrawTarget& target, const GlyphSurfaces& glyphs,
                           const LineList& list, int32_t top, int32_t left_column, int32_t width,
                           int32_t height);

// The status band while a document loads, on a target whose row 0 is the band's top: "Загрузка:
// share %" right-aligned on the cell grid as the status is, and the margin rule through the
// band's 19 rows. The background is not filled.
void draw_load_band(const DrawTarget& target, const GlyphSurfaces& glyphs, uint32_t share,
                    int32_t width);
