// The Type 3 fonts: glyph procedures from the bitmaps, the ToUnicode CMap, the font
// dictionaries.
#include "convert/pdf_type3_fonts.h"

#include "render/cp866_unicode.h"
#include "render/line_renderer.h"

#include <algorithm>
#include <cstdio>

namespace {

// The glyph's box in glyph space: the whole cell, the baseline at y = 0.
constexpr int32_t CELL_BOTTOM = PDF_BASELINE_ROW - LINE_HEIGHT;

// A glyph's advance: a ten-thousandth of a pixel more than the cell. A renderer that keeps the
// text position in fixed point and truncates each advance (Ghostscript, at 1/256 pixel) would
// otherwise lose a step at every glyph whenever the page's scale comes out a hair under the
// device's, and a long string would drift a pixel left; the extra ten-thousandth is truncated
// away there, and elsewhere moves the hundredth glyph of a line by a hundredth of a pixel.
constexpr const char* GLYPH_ADVANCE = "8.0001";

void append_utf16_hex(std::string& out, uint32_t c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
    out += hex;
}

} // namespace

std::string glyph_procedure(const unsigned char* rows) {
    char text[64];
    std::string procedure;
    std::snprintf(text, sizeof text, "%s 0 0 %d %d %d d1\n", GLYPH_ADVANCE, CELL_BOTTOM, CELL_WIDTH,
                  PDF_BASELINE_ROW);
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

QPDFObjectHandle add_type3_fonts(QPDF* pdf, const FontSet& fonts, const UsedGlyphs& used) {
    QPDFObjectHandle font_dictionary = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle to_unicode = pdf->newStream(to_unicode_cmap());
    for (int n = 0; n < FONT_COUNT; ++n) {
        int first = 256, last = -1;
        for (int g = 0; g < 256; ++g)
            if (glyph_used(used, n, g)) {
                first = std::min(first, g);
                last = g;
            }
        if (last < 0) continue;
        QPDFObjectHandle procedures = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle differences = QPDFObjectHandle::newArray();
        QPDFObjectHandle widths = QPDFObjectHandle::newArray();
        const unsigned char* glyphs = fonts.fonts[n].glyphs;
        for (int g = first; g <= last; ++g) {
            widths.appendItem(glyph_used(used, n, g) ? QPDFObjectHandle::newReal(GLYPH_ADVANCE)
                                                     : QPDFObjectHandle::newInteger(0));
            if (!glyph_used(used, n, g)) continue;
            char name[8];
            std::snprintf(name, sizeof name, "/g%02X", static_cast<unsigned>(g));
            differences.appendItem(QPDFObjectHandle::newInteger(g));
            differences.appendItem(QPDFObjectHandle::newName(name));
            unsigned char blank[GLYPH_ROWS] = {};
            procedures.replaceKey(
                name, pdf->newStream(glyph_procedure(glyphs ? glyphs + GLYPH_ROWS * g : blank)));
        }
        QPDFObjectHandle encoding = QPDFObjectHandle::newDictionary();
        encoding.replaceKey("/Type", QPDFObjectHandle::newName("/Encoding"));
        encoding.replaceKey("/Differences", differences);
        QPDFObjectHandle font = QPDFObjectHandle::newDictionary();
        font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
        font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type3"));
        font.replaceKey("/FontBBox",
                        QPDFObjectHandle::parse("[0 " + std::to_string(CELL_BOTTOM) + " " +
                                                std::to_string(CELL_WIDTH) + " " +
                                                std::to_string(PDF_BASELINE_ROW) + "]"));
        // A glyph space unit is a pixel: 1 / PDF_TEXT_SIZE of the text size.
        static_assert(PDF_TEXT_SIZE == 10, "the font matrix below is 1 / PDF_TEXT_SIZE");
        font.replaceKey("/FontMatrix", QPDFObjectHandle::parse("[0.1 0 0 0.1 0 0]"));
        font.replaceKey("/CharProcs", procedures);
        font.replaceKey("/Encoding", encoding);
        font.replaceKey("/FirstChar", QPDFObjectHandle::newInteger(first));
        font.replaceKey("/LastChar", QPDFObjectHandle::newInteger(last));
        font.replaceKey("/Widths", widths);
        font.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        font.replaceKey("/ToUnicode", to_unicode);
        font_dictionary.replaceKey("/F" + std::to_string(n), pdf->makeIndirectObject(font));
    }
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", font_dictionary);
    return pdf->makeIndirectObject(resources);
}
