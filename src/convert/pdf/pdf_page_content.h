// pdf: the drawing target that writes one printed page as a PDF content stream. Glyph cells
// become text in the ten Type 3 fonts, the character codes the document's own bytes, a run of
// cells of one font one string; fills and lines become rectangles.
#pragma once

#include "render/draw_target.h"
#include "render/font_set.h"
#include "render/line_renderer.h"

#include <cstdint>
#include <string>

// The glyphs in use, per font: glyph g is bit g % 64 of word g / 64.
struct UsedGlyphs {
    uint64_t words[FONT_COUNT][4];
};

inline bool glyph_used(const UsedGlyphs& used, int font, int glyph) {
    return (used.words[font][glyph / 64] >> (glyph % 64)) & 1u;
}

inline void use_glyph(UsedGlyphs* used, int font, int glyph) {
    used->words[font][glyph / 64] |= uint64_t{1} << (glyph % 64);
}

// Whether a cell at (x, y) shows on a width x height page. A cell wholly off the page shows
// nothing on paper, nor in the text; the clip cuts those the edge crosses.
inline bool cell_on_page(int32_t x, int32_t y, int32_t width, int32_t height) {
    return x < width && x + CELL_WIDTH > 0 && y < height && y + LINE_HEIGHT > 0;
}

// The page so far. Text space and the page's user space are the page bitmap's pixels, y down;
// the text matrix flips y back so the glyphs stand upright.
struct PdfPageContent {
    std::string stream;
    std::string shapes; // rectangles not yet filled: they cannot go inside a text object
    UsedGlyphs used;
    int32_t width; // the page bitmap, W x H
    int32_t height;
    bool in_text;     // inside BT ... ET
    int font;         // the font Tf selected, -1 before the first
    bool showing;     // a string is open
    int32_t next_x;   // where the open string's next cell goes
    int32_t cell_top; // the open string's line
    bool rectangle_pending;
    int32_t rectangle[4]; // left, top, right, bottom of the last line, still growing
};

// The page's content begins: the page bitmap's pixels put on D of the paper by the matrix
// (a 0 0 -d e f), clipped to W x H.
void start_pdf_page(PdfPageContent* page, int32_t width, int32_t height, const double matrix[6]);
// Closes what is open; page->stream is then the whole content stream.
void finish_pdf_page(PdfPageContent* page);

DrawTarget pdf_target(PdfPageContent* page);

// The glyphs pages show, gathered without their content: the fonts are written before the
// pages' contents, so what they hold is counted over every page first.
struct GlyphCensus {
    UsedGlyphs used;
    int32_t width; // the page bitmap, W x H
    int32_t height;
};

DrawTarget census_target(GlyphCensus* census);

// The text size in page pixels: ten, so that the fonts' glyph space unit, 0.1 of it, is one
// pixel, and readers see a font of about the line's size, monospaced at 0.8 em.
constexpr int32_t PDF_TEXT_SIZE = 10;
// The glyph origin's row in the cell: text sits on a baseline the way readers expect it.
constexpr int32_t PDF_BASELINE_ROW = 15;
