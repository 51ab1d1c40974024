// The PDF page's drawing target: glyph cells gathered into strings of one font along a line,
// written as Tj, and rectangles for fills and lines.
#include "convert/pdf/pdf_page_content.h"

#include "render/line_renderer.h"
#include "render/pixel_rect.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>

namespace {

void append_number(std::string& out, int32_t value) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void append_numbers(std::string& out, std::initializer_list<int32_t> values) {
    for (int32_t value : values) {
        append_number(out, value);
        out += ' ';
    }
}

void close_show(PdfPageContent& page) {
    if (!page.showing) return;
    page.stream += ")Tj\n";
    page.showing = false;
}

void close_text(PdfPageContent& page) {
    close_show(page);
    if (page.in_text) page.stream += "ET\n";
    page.in_text = false;
}

// The rectangles waiting are filled, in the current colour (black).
void fill_shapes(PdfPageContent& page) {
    if (page.rectangle_pending) {
        const int32_t* r = page.rectangle;
        append_numbers(page.shapes, {r[0], r[1], r[2] - r[0], r[3] - r[1]});
        page.shapes += "re\n";
        page.rectangle_pending = false;
    }
    if (page.shapes.empty()) return;
    close_text(page);
    page.stream += page.shapes;
    page.stream += "f\n";
    page.shapes.clear();
}

// A string's byte, escaped where a literal string needs it: the parentheses and the backslash,
// and the line ends, which a reader would otherwise take as LF.
void append_code(std::string& out, unsigned char code) {
    switch (code) {
    case '(':
    case ')':
    case '\\': out += '\\'; break;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    default: break;
    }
    out += static_cast<char>(code);
}

void fill_pdf(void* context, int32_t left, int32_t top, int32_t right, int32_t bottom,
              uint32_t colour) {
    PdfPageContent& page = *static_cast<PdfPageContent*>(context);
    PixelRect r{left, top, right, bottom};
    if (!clip_to_surface(&r, page.width, page.height)) return;
    // A fill covers what was drawn before it: the waiting rectangles go first.
    fill_shapes(page);
    close_text(page);
    char rgb[64];
    std::snprintf(rgb, sizeof rgb, "%.4g %.4g %.4g rg\n", (colour & 0xFF) / 255.0,
                  ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
    page.stream += rgb;
    append_numbers(page.stream, {r.left, r.top, r.right - r.left, r.bottom - r.top});
    page.stream += "re f\n0 g\n";
}

// Ink is black and AND only adds black, so the text may go out in any order among the lines.
void and_cell_pdf(void* context, int font, unsigned char glyph, const unsigned char*, int32_t x,
                  int32_t y) {
    PdfPageContent& page = *static_cast<PdfPageContent*>(context);
    if (!cell_on_page(x, y, page.width, page.height)) return;
    use_glyph(&page.used, font, glyph);
    if (!page.showing || page.font != font || page.cell_top != y || page.next_x != x) {
        bool moved = !page.showing || page.cell_top != y || page.next_x != x;
        close_show(page);
        if (!page.in_text) {
            page.stream += "BT\n";
            page.in_text = true;
            moved = true;
        }
        if (page.font != font) {
            page.stream += "/F";
            append_number(page.stream, font);
            page.stream += ' ';
            append_number(page.stream, PDF_TEXT_SIZE);
            page.stream += " Tf\n";
            page.font = font;
        }
        // A string that does not carry on where the last one ended (after a tab, on a new
        // line) is placed afresh by its own text matrix.
        if (moved) {
            page.stream += "1 0 0 -1 ";
            append_numbers(page.stream, {x, y + PDF_BASELINE_ROW});
            page.stream += "Tm\n";
        }
        page.stream += '(';
        page.showing = true;
        page.cell_top = y;
    }
    append_code(page.stream, glyph);
    page.next_x = x + CELL_WIDTH;
}

void line_pdf(void* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    PdfPageContent& page = *static_cast<PdfPageContent*>(context);
    // The pixels the raster's line takes, and only those on the page.
    PixelRect line;
    if (!line_pixels(x0, y0, x1, y1, &line) || !clip_to_surface(&line, page.width, page.height))
        return;
    int32_t left = line.left, top = line.top, right = line.right, bottom = line.bottom;
    int32_t* r = page.rectangle;
    // An underline is drawn cell by cell: a piece that carries on the last one joins it.
    if (page.rectangle_pending && r[1] == top && r[3] == bottom && r[2] == left) {
        r[2] = right;
        return;
    }
    if (page.rectangle_pending) {
        append_numbers(page.shapes, {r[0], r[1], r[2] - r[0], r[3] - r[1]});
        page.shapes += "re\n";
    }
    r[0] = left;
    r[1] = top;
    r[2] = right;
    r[3] = bottom;
    page.rectangle_pending = true;
}

void fill_nothing(void*, int32_t, int32_t, int32_t, int32_t, uint32_t) {}

void line_nothing(void*, int32_t, int32_t, int32_t, int32_t) {}

void and_cell_census(void* context, int font, unsigned char glyph, const unsigned char*, int32_t x,
                     int32_t y) {
    GlyphCensus& census = *static_cast<GlyphCensus*>(context);
    if (cell_on_page(x, y, census.width, census.height)) use_glyph(&census.used, font, glyph);
}

} // namespace

void start_pdf_page(PdfPageContent* page, int32_t width, int32_t height, const double matrix[6]) {
    page->stream.clear();
    page->shapes.clear();
    page->used = UsedGlyphs{};
    page->width = width;
    page->height = height;
    page->in_text = false;
    page->font = -1;
    page->showing = false;
    page->rectangle_pending = false;
    char start[160];
    std::snprintf(start, sizeof start, "q\n%.9g %.9g %.9g %.9g %.9g %.9g cm\n", matrix[0],
                  matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    page->stream += start;
    page->stream += "0 0 ";
    append_numbers(page->stream, {width, height});
    page->stream += "re W n\n";
}

void finish_pdf_page(PdfPageContent* page) {
    fill_shapes(*page);
    close_text(*page);
    page->stream += "Q\n";
}

DrawTarget pdf_target(PdfPageContent* page) {
    return DrawTarget{page, fill_pdf, and_cell_pdf, line_pdf};
}

DrawTarget census_target(GlyphCensus* census) {
    return DrawTarget{census, fill_nothing, and_cell_census, line_nothing};
}
