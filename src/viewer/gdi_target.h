// Drawing on GDI: the off-screen page the screen and the printer pages are drawn on, and the
// drawing target's three operations on a device context, with each font's glyph surface as a
// one-bit bitmap in a memory context of its own.
#pragma once

#include "render/glyph_surfaces.h"

#include <windows.h>

// A memory context holding a bitmap, both compatible with another context.
struct OffscreenPage {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous; // the bitmap the context held before
};

// A width x height page compatible with dc, with black text on a white background; its pixels
// are not set.
OffscreenPage make_offscreen_page(HDC dc, int32_t width, int32_t height);
void release_offscreen_page(OffscreenPage* page);

struct GdiTarget {
    HDC dc; // drawn on
    // Per font: the memory context holding the one-bit bitmap made from the surface's bits,
    // and the bitmap the context held before. Null for a font whose surface has no bits.
    HDC font_contexts[FONT_COUNT];
    HBITMAP font_bitmaps[FONT_COUNT];
    HGDIOBJ previous[FONT_COUNT];
};

// Makes the fonts' memory contexts, compatible with dc, from glyphs, which must stay made
// until the target is released.
void make_gdi_target(GdiTarget* gdi, HDC dc, const GlyphSurfaces& glyphs);
void release_gdi_target(GdiTarget* gdi);

// The target as the renderer sees it; gdi must outlive it.
DrawTarget gdi_draw_target(GdiTarget& gdi);

// An off-screen page with the fonts' glyph surfaces and a target drawing on it: what the
// repaint, the load band and each printed page draw on before it is copied or stretched out.
struct GdiPage {
    OffscreenPage page;
    GlyphSurfaces glyphs;
    GdiTarget gdi;
    DrawTarget target; // draws on page through gdi
};

// Makes a width x height page compatible with dc, ready to draw with fonts; its pixels are not
// set. The page must stay where it is until it is released.
void make_gdi_page(GdiPage* page, HDC dc, const FontSet& fonts, int32_t width, int32_t height);
void release_gdi_page(GdiPage* page);
