// The Type 3 fonts: glyph procedures from the bitmaps, the ToUnicode CMap, the font
// dictionaries.
#include "convert/pdf/pdf_type3_fonts.h"

#include "render/cp866_unicode.h"
#include "render/line_renderer.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The glyph's box in glyph space: the whole cell, the baseline at y = 0.
constexpr int32_t CELL_BOTTOM = PDF_BASELINE_ROW - LINE_HEIGHT;

// A glyph's advance: a ten-thousandth of a pixel more than the cell. A renderer that keeps the
// text position in fixed point and truncates each advance (Ghostscript, at 1/256 pixel) would
// otherwise lose a step at every glyph whenever the page's scale comes out a hair under the
// device's, and a long string would drift a pixel left; the extra ten-thousandth is truncated
// away there, and elsewhere moves the hundredth glyph of a line by a hundredth of a pixel.
constexpr double GLYPH_ADVANCE = 8.0001;

void append_utf16_hex(std::string& out, uint32_t c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
    out += hex;
}

} // namespace

std::string glyph_procedure(const unsigned char* rows) {
    char text[64];
    std::string procedure;
    std::snprintf(text, sizeof text, "%.*f 0 0 %d %d %d d1\n", PDF_NUMBER_PLACES, GLYPH_ADVANCE,
                  CELL_BOTTOM, CELL_WIDTH, PDF_BASELINE_ROW);
    procedure += text;
    unsigned done[GLYPH_ROWS] = {}; // the ink of each row already covered
    bool ink = false;
    for (int32_t r = 0; r < GLYPH_ROWS; ++r) {
        unsigned row = rows[r] & ~done[r];
        for (int32_t x = 0; x < CELL_WIDTH;) {
            if (!(row & (0x80u >> x))) {
                ++x;
                continue;
            }
            int32_t from = x;
            while (x < CELL_WIDTH && (row & (0x80u >> x)))
                ++x;
            unsigned run = (0xFFu >> from) & ~(0xFFu >> x);
            // Only where the row below has exactly this run, bounded on both sides.
            unsigned edges = (from > 0 ? 0x80u >> (from - 1) : 0u) | (x < 8 ? 0x80u >> x : 0u);
            int32_t bottom = r + 1;
            while (bottom < GLYPH_ROWS && (rows[bottom] & run) == run && !(rows[bottom] & edges)) {
                done[bottom] |= run;
                ++bottom;
            }
            std::snprintf(text, sizeof text, "%d %d %d %d re\n", from, PDF_BASELINE_ROW - bottom,
                          x - from, bottom - r);
            procedure += text;
            ink = true;
        }
    }
    if (ink) procedure += "f\n";
    return procedure;
}

std::string to_unicode_cmap() {
    std::string cmap = "/CIDInit /ProcSet findresource begin\n"
                       "12 dict begin\n"
                       "begincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n"
                       "/CMapType 2 def\n"
                       "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    // At most 100 entries a block. NUL, which no line holds, reads as a space.
    for (int first = 0; first < 256; first += 64) {
        cmap += "64 beginbfchar\n";
        for (int code = first; code < first + 64; ++code) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X> <", code);
            cmap += hex;
            append_utf16_hex(cmap, code == 0 ? 0x20 : CP866_UNICODE[code]);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\n"
            "CMapName currentdict /CMap defineresource pop\n"
            "end\n"
            "end\n";
    return cmap;
}

void add_type3_font_parts(PdfDocumentParts* parts, const FontSet& fonts, const UsedGlyphs& used) {
    parts->to_unicode = to_unicode_cmap();
    parts->glyph_advance = GLYPH_ADVANCE;
    const int32_t box[4] = {0, CELL_BOTTOM, CELL_WIDTH, PDF_BASELINE_ROW};
    std::copy(box, box + 4, parts->font_box);
    // A glyph space unit is a pixel: 1 / PDF_TEXT_SIZE of the text size.
    const double matrix[6] = {1.0 / PDF_TEXT_SIZE, 0, 0, 1.0 / PDF_TEXT_SIZE, 0, 0};
    std::copy(matrix, matrix + 6, parts->font_matrix);
    for (int n = 0; n < FONT_COUNT; ++n) {
        int first = 256, last = -1;
        for (int g = 0; g < 256; ++g)
            if (glyph_used(used, n, g)) {
                first = std::min(first, g);
                last = g;
            }
        if (last < 0) continue;
        PdfFontPart font{n, first, {}};
        const unsigned char* glyphs = fonts.fonts[n].glyphs;
        for (int g = first; g <= last; ++g) {
            unsigned char blank[GLYPH_ROWS] = {};
            font.procedures.push_back(
                glyph_used(used, n, g) ? glyph_procedure(glyphs ? glyphs + GLYPH_ROWS * g : blank)
                                       : std::string());
        }
        parts->fonts.push_back(std::move(font));
    }
}
