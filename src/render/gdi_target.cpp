// The drawing target on GDI: FillRect, BitBlt with SRCAND from a one-bit memory bitmap, and
// MoveToEx/LineTo in the context's default black pen.
#include "render/gdi_target.h"

#include "render/font_set.h"

#include <windows.h>

// Carries out the fill, glyph copy and line on a device context passed as void*. gdi_make_surface
// selects a font's one-bit bitmap into a memory context, gdi_and_cell copies cells out of that
// context, and gdi_release_surface takes it apart again.
void gdi_fill(void* dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
              uint32_t colour)
{
    RECT rect{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(static_cast<HDC>(dc), &rect, brush);
    // The brush is made anew for each fill, so without this every call would leak a GDI object.
    DeleteObject(brush);
}

void gdi_and_cell(void* dc, void* glyph_context, int32_t x, int32_t y, int32_t source_row)
{
    // source_row counts pixel rows down the font's strip: glyph 65 starts at 65 * 19 = 1235.
    BitBlt(static_cast<HDC>(dc), x, y, 8, GLYPH_ROWS, static_cast<HDC>(glyph_context), 0,
           source_row, SRCAND);
}

void gdi_line(void* dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    MoveToEx(static_cast<HDC>(dc), x0, y0, nullptr);
    LineTo(static_cast<HDC>(dc), x1, y1);
}

void gdi_make_surface(void* dc, GlyphSurface* surface)
{
    HDC context = CreateCompatibleDC(static_cast<HDC>(dc));
    HBITMAP bitmap = CreateBitmap(8, GLYPH_COUNT * GLYPH_ROWS, 1, 1, surface->bits);
    surface->context = context;
    surface->bitmap = bitmap;
    surface->previous = SelectObject(context, bitmap);
}

void gdi_release_surface(GlyphSurface* surface)
{
    HDC context = static_cast<HDC>(surface->context);
    // GDI does not delete a bitmap that is still selected into a context, so the earlier one goes
    // back first.
    SelectObject(context, static_cast<HGDIOBJ>(surface->previous));
    DeleteObject(static_cast<HGDIOBJ>(surface->bitmap));
    DeleteDC(context);
}
