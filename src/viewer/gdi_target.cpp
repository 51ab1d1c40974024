// Drawing on GDI: the off-screen page, and the drawing target's operations: FillRect, BitBlt
// with SRCAND from a font's one-bit memory bitmap, and MoveToEx/LineTo in the default black pen.
#include "viewer/gdi_target.h"

namespace {

void fill_dc(void* context, int32_t left, int32_t top, int32_t right, int32_t bottom,
             uint32_t colour) {
    RECT rect{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(static_cast<GdiTarget*>(context)->dc, &rect, brush);
    DeleteObject(brush);
}

// The font's own bitmap is copied, so the rows passed in are not needed here.
void and_cell_on_dc(void* context, int font, unsigned char glyph, const unsigned char*, int32_t x,
                    int32_t y) {
    const GdiTarget* gdi = static_cast<GdiTarget*>(context);
    BitBlt(gdi->dc, x, y, 8, GLYPH_ROWS, gdi->font_contexts[font], 0, GLYPH_ROWS * glyph, SRCAND);
}

void line_on_dc(void* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    HDC dc = static_cast<GdiTarget*>(context)->dc;
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

} // namespace

OffscreenPage make_offscreen_page(HDC dc, int32_t width, int32_t height) {
    OffscreenPage page;
    page.dc = CreateCompatibleDC(dc);
    page.bitmap = CreateCompatibleBitmap(dc, width, height);
    page.previous = SelectObject(page.dc, page.bitmap);
    // Copying a one-bit glyph image paints its 0 bits in the text colour and its 1 bits in the
    // background colour: black ink and white around it, whatever the context's defaults.
    SetTextColor(page.dc, COLOUR_BLACK);
    SetBkColor(page.dc, COLOUR_WHITE);
    return page;
}

void release_offscreen_page(OffscreenPage* page) {
    SelectObject(page->dc, page->previous);
    DeleteObject(page->bitmap);
    DeleteDC(page->dc);
    *page = OffscreenPage{};
}

void make_gdi_target(GdiTarget* gdi, HDC dc, const GlyphSurfaces& glyphs) {
    gdi->dc = dc;
    for (int n = 0; n < FONT_COUNT; ++n) {
        gdi->font_contexts[n] = nullptr;
        gdi->font_bitmaps[n] = nullptr;
        gdi->previous[n] = nullptr;
        const unsigned char* bits = glyphs.fonts[n].bits;
        if (!bits) continue;
        HDC context = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateBitmap(8, GLYPH_COUNT * GLYPH_ROWS, 1, 1, bits);
        gdi->font_contexts[n] = context;
        gdi->font_bitmaps[n] = bitmap;
        gdi->previous[n] = SelectObject(context, bitmap);
    }
}

void release_gdi_target(GdiTarget* gdi) {
    for (int n = 0; n < FONT_COUNT; ++n) {
        if (!gdi->font_contexts[n]) continue;
        SelectObject(gdi->font_contexts[n], gdi->previous[n]);
        DeleteObject(gdi->font_bitmaps[n]);
        DeleteDC(gdi->font_contexts[n]);
        gdi->font_contexts[n] = nullptr;
        gdi->font_bitmaps[n] = nullptr;
        gdi->previous[n] = nullptr;
    }
}

DrawTarget gdi_draw_target(GdiTarget& gdi) {
    return DrawTarget{&gdi, fill_dc, and_cell_on_dc, line_on_dc};
}

void make_gdi_page(GdiPage* page, HDC dc, const FontSet& fonts, int32_t width, int32_t height) {
    page->page = make_offscreen_page(dc, width, height);
    page->glyphs = GlyphSurfaces{};
    make_glyph_surfaces(&page->glyphs, fonts);
    page->gdi = GdiTarget{};
    make_gdi_target(&page->gdi, page->page.dc, page->glyphs);
    page->target = gdi_draw_target(page->gdi);
}

void release_gdi_page(GdiPage* page) {
    release_gdi_target(&page->gdi);
    release_glyph_surfaces(&page->glyphs);
    release_offscreen_page(&page->page);
}
