// The drawing target's operations on a GDI device context (Windows build only).
#pragma once

#include "render/draw_target.h"

void gdi_fill(void* dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
              uint32_t colour);
void gdi_and_cell(void* dc, void* glyph_context, int32_t x, int32_t y, int32_t source_row);
void gdi_line(void* dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void gdi_make_surface(void* dc, GlyphSurface* surface);
void gdi_release_surface(GlyphSurface* surface);
