// txt: the UTF-8 of the fonts' glyph codes (CP866 as the fonts draw it).
#pragma once

#include <cstddef>

// The UTF-8 of a run of count glyphs; returns its end. Writes up to 16 bytes of padding
// past it.
unsigned char* glyphs_text(unsigned char* out, const unsigned char* glyphs, size_t count);
