// What the window shows, drawn onto any drawing target: the screen's repaint path and the
// software-raster pictures it is compared with use this one function.
#pragma once

#include "document/line_list.h"
#include "render/glyph_surfaces.h"

constexpr int32_t MARGIN_RULE_X = 576; // column 72

// The lines top, top + 1, ... that fit height ÷ 19, the status "Строка: top" right-aligned on
// the cell grid in the bottom 19 pixels, and the margin rule. The background is not filled.
void draw_view(const DrawTarget& target, const GlyphSurfaces& glyphs, const LineList& list,
               int32_t top, int32_t width, int32_t height);
