// pdf: the ten bitmap fonts as Type 3 fonts of the document, each glyph the bitmap's ink
// as whole-pixel rectangles, with a ToUnicode map from the fonts' CP866 table so the text can
// be searched and copied.
#pragma once

#include "convert/pdf/pdf_document.h"
#include "convert/pdf/pdf_page_content.h"

#include <string>

// The glyph procedure of one 8 x 19 glyph (rows as the font file has them, bit 0x80 the left
// column) in glyph space, one unit a pixel, the origin on the baseline row: each run of ink in
// a row one rectangle, carried down over the rows below that repeat it.
std::string glyph_procedure(const unsigned char* rows);

// The ToUnicode CMap of codes 0x00-0xFF: each byte's character as the fonts draw it.
std::string to_unicode_cmap();

// The fonts of the parts: a font /F0 ... /F9 for every font with a glyph in use, holding the
// glyphs in use, and what all of them share.
void add_type3_font_parts(PdfDocumentParts* parts, const FontSet& fonts, const UsedGlyphs& used);
