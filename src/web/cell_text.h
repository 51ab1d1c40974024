// The text of cells, for copying and saving: each drawn cell's character by the fonts' own
// mapping (render/cp866_unicode.h), the markup left out, as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Appends the text of the cells [first_column, end_column) of one line of document bytes; an
// end_column below 0 means to the end of the line. A tab that starts in the range gives a tab.
void append_cells_text(std::string& out, const unsigned char* bytes, size_t length,
                       int32_t first_column, int32_t end_column);

// The cells the line takes: its column after the last character (a tab moves to the next
// stop, markup codes take none).
int32_t line_cells(const unsigned char* bytes, size_t length);
