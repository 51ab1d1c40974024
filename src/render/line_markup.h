// The walk of one line's markup: the runs of cells a line of document bytes puts on the grid,
// with the font and underline in force for each. The line renderer draws these runs and the
// converter's text writer reads them, so both consume the markup alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr unsigned char MARKUP_ESCAPE = 0xFF;
constexpr int32_t TAB_COLUMNS = 8;

// Consecutive cells of one font and underline, or one tab. A tab draws nothing, not even
// underline; it moves the column from column to end_column.
struct LineRun {
    const unsigned char* glyphs; // count glyph numbers, one a cell; null for a tab
    size_t count;
    int32_t column;     // the first cell's column
    int32_t end_column; // the column after the run
    int font;
    bool underline;
};

// Where a walk has got to. Every line starts in font 0 without underline.
struct LineWalk {
    const unsigned char* at;
    const unsigned char* end;
    int32_t column;
    int font;
    bool underline;
};

inline LineWalk start_line_walk(const unsigned char* bytes, size_t length) {
    return LineWalk{bytes, bytes + length, 0, 0, false};
}

// The first escape or tab from p on, or end. Eight bytes are looked at together first: a
// byte is one of the two when it or it with the tab's bits flipped is zero, and a word has a
// zero byte when subtracting 1 from each byte borrows into a top bit that was clear. Lines of
// text are mostly runs of dozens of glyphs, and the byte loop this spares is most of the
// converter's time.
inline const unsigned char* find_run_end(const unsigned char* p, const unsigned char* end) {
    constexpr uint64_t ONES = 0x0101010101010101ull;
    constexpr uint64_t TOPS = 0x8080808080808080ull;
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        uint64_t escapes = ~word; // an escape byte is 0xFF
        uint64_t tabs = word ^ (ONES * '\t');
        if ((((escapes - ONES) & ~escapes) | ((tabs - ONES) & ~tabs)) & TOPS) break;
        p += 8;
    }
    while (p < end && *p != MARKUP_ESCAPE && *p != '\t')
        ++p;
    return p;
}

// The next run of the line; false at its end. The escape byte and the byte after it form a
// markup code and take no column: "0".."9" select a font, "_" and "." turn underline on and
// off, a second 0xFF is the character 255, anything else is consumed. An escape as the line's
// last byte is dropped.
inline bool next_line_run(LineWalk* walk, LineRun* run) {
    while (walk->at < walk->end) {
        unsigned char b = *walk->at;
        if (b == MARKUP_ESCAPE) {
            if (walk->end - walk->at < 2) {
                walk->at = walk->end;
                return false;
            }
            unsigned char code = walk->at[1];
            walk->at += 2;
            if (code >= '0' && code <= '9') {
                walk->font = code - '0';
            } else if (code == '_') {
                walk->underline = true;
            } else if (code == '.') {
                walk->underline = false;
            } else if (code == MARKUP_ESCAPE) {
                // The escape doubled is the character 255 itself, a cell like any other.
                *run = LineRun{walk->at - 1,     1,          walk->column,
                               walk->column + 1, walk->font, walk->underline};
                ++walk->column;
                return true;
            }
            continue;
        }
        if (b == '\t') {
            int32_t next = walk->column / TAB_COLUMNS * TAB_COLUMNS + TAB_COLUMNS;
            *run = LineRun{nullptr, 0, walk->column, next, walk->font, walk->underline};
            walk->column = next;
            ++walk->at;
            return true;
        }
        const unsigned char* start = walk->at;
        const unsigned char* p = find_run_end(start, walk->end);
        size_t count = static_cast<size_t>(p - start);
        int32_t column = walk->column;
        walk->column += static_cast<int32_t>(count);
        walk->at = p;
        *run = LineRun{start, count, column, walk->column, walk->font, walk->underline};
        return true;
    }
    return false;
}
