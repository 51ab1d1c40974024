// The cells' text, by the same markup walk the renderer draws.
#include "web/cell_text.h"

#include "render/cp866_unicode.h"
#include "render/line_markup.h"

#include <algorithm>
#include <cstring>

void append_cells_text(std::string& out, const unsigned char* bytes, size_t length,
                       int32_t first_column, int32_t end_column) {
    // With the largest column as the end, the clipping below needs no special case for an open
    // range.
    if (end_column < 0) end_column = INT32_MAX;
    LineWalk walk = start_line_walk(bytes, length);
    LineRun run;
    while (next_line_run(&walk, &run) && run.column < end_column) {
        if (!run.glyphs) {
            // A run without glyphs is a tab, copied only where it starts: one at column 3 adds
            // nothing to a range from 5.
            if (run.column >= first_column) out += '\t';
            continue;
        }
        // For a run over columns 8 to 14 and the range [10, 12), this reads glyphs 2 and 3.
        const int32_t from = std::max(run.column, first_column);
        const int32_t to = std::min(run.end_column, end_column);
        for (int32_t c = from; c < to; ++c) {
            unsigned char utf8[3];
            size_t n = utf8_encode(CP866_UNICODE[run.glyphs[c - run.column]], utf8);
            out.append(reinterpret_cast<const char*>(utf8), n);
        }
    }
}

int32_t line_cells(const unsigned char* bytes, size_t length) {
    // Without tabs or escapes each byte fills one cell, so no walk is needed.
    if (!std::memchr(bytes, '\t', length) && !std::memchr(bytes, MARKUP_ESCAPE, length))
        return static_cast<int32_t>(length);
    LineWalk walk = start_line_walk(bytes, length);
    LineRun run;
    // Stays 0 when the walk yields no run.
    int32_t end = 0;
    while (next_line_run(&walk, &run))
        end = run.end_column;
    return end;
}
