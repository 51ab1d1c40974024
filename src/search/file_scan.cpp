// The scan of a file. Every line with a match is reached through one of the patterns' keys,
// the literal text every match holds. Where no markup falls inside a key, its bytes are there
// in the raw bytes as they are in the visible text, and the vector key scan finds them. Where
// markup falls inside one, the two visible bytes either side of the markup are neighbours in
// the key: the scan also goes from escape to escape and stops at a line where a run of markup
// codes stands between two such bytes. The scan takes whichever place is nearest, tries that
// line whole with every pattern and goes on after it.
//
// A line is tried only when it holds, somewhere, a byte of each of a key's three places (a
// visible character is always a byte of its line); one pass over the line says that, and
// whether it has markup or a NUL. A pattern with no key (an expression with no literal text in
// every match) has every line tried.
#include "search/file_scan.h"

#include "render/line_markup.h"

#include <cstring>

namespace {

constexpr size_t PIECE = 511;
constexpr uint32_t NUL_BIT = 1;
constexpr uint32_t ESCAPE_BIT = 2;
constexpr size_t KEYED_PATTERNS = 10; // patterns beyond have every line they reach tried

// The start of the line that holds at, looking back no further than floor (a line's start).
const unsigned char* line_start(const unsigned char* floor, const unsigned char* at) {
    while (at > floor && at[-1] != '\n')
        --at;
    return at;
}

void prepare_scratch(const Searcher& searcher, ScanScratch* scratch) {
    scratch->keys.clear();
    std::memset(scratch->byte_bits, 0, sizeof scratch->byte_bits);
    scratch->byte_bits[0] = NUL_BIT;
    scratch->byte_bits[MARKUP_ESCAPE] = ESCAPE_BIT;
    scratch->every_line = false;
    for (size_t k = 0; k < searcher.patterns.size(); ++k) {
        const SearchPattern& pattern = searcher.patterns[k];
        scratch->keys.push_back(prepare_key_scan(pattern.key, pattern.key_fold));
        const KeyScan& key = scratch->keys.back();
        scratch->every_line = scratch->every_line || (!pattern.never && key.length == 0);
        if (k >= KEYED_PATTERNS) continue;
        scratch->all_places[k] = 0;
        for (int place = 0; place < 3; ++place) {
            uint32_t bit = uint32_t(4) << (3 * k + static_cast<size_t>(place));
            scratch->all_places[k] |= bit;
            for (int v = 0; v < key.counts[place]; ++v)
                scratch->byte_bits[key.variants[place][v]] |= bit;
        }
    }
    scratch->neighbours.assign(65536 / 8, 0);
    scratch->every_markup_line = false;
    for (size_t k = 0; k < searcher.patterns.size(); ++k) {
        const SearchPattern& pattern = searcher.patterns[k];
        if (pattern.never) continue;
        const std::string& key = pattern.key;
        const unsigned char* fold = pattern.key_fold;
        for (size_t j = 0; j < key.size(); ++j)
            scratch->every_markup_line =
                scratch->every_markup_line || static_cast<unsigned char>(key[j]) == MARKUP_ESCAPE;
        for (size_t j = 0; j + 1 < key.size(); ++j)
            for (int a = 0; a < 256; ++a) {
                if (fold[a] != static_cast<unsigned char>(key[j])) continue;
                for (int b = 0; b < 256; ++b)
                    if (fold[b] == static_cast<unsigned char>(key[j + 1]))
                        scratch->neighbours[static_cast<size_t>(b * 256 + a) / 8] |=
                            static_cast<uint8_t>(1 << ((b * 256 + a) % 8));
            }
    }
    scratch->next_key.assign(searcher.patterns.size(), nullptr);
}

// The first escape from from on that may split a match: one that starts a run of markup codes
// between two bytes that are neighbours in a key (or any escape, where keys hold 0xFF); end
// when there is none. bytes is where the text starts.
const unsigned char* next_split(const ScanScratch& scratch, const unsigned char* bytes,
                                const unsigned char* from, const unsigned char* end) {
    while (from < end) {
        const void* found = std::memchr(from, MARKUP_ESCAPE, static_cast<size_t>(end - from));
        if (!found) return end;
        const unsigned char* escape = static_cast<const unsigned char*>(found);
        if (scratch.every_markup_line) return escape;
        // The run of codes, to the byte after it; a code never takes a line feed, and a
        // doubled escape is a character.
        const unsigned char* after = escape;
        while (end - after >= 2 && after[0] == MARKUP_ESCAPE && after[1] != MARKUP_ESCAPE &&
               after[1] != '\n')
            after += 2;
        if (after == escape) { // 0xFF 0xFF, or an escape before the line feed or the end
            from = escape + 2;
            continue;
        }
        if (escape > bytes && after < end) {
            size_t pair = static_cast<size_t>(*after) * 256 + escape[-1];
            if (scratch.neighbours[pair / 8] & (1 << (pair % 8))) return escape;
        }
        from = after;
    }
    return end;
}

// Whether some pattern may match a line whose bytes' bits are bits.
bool line_admitted(const Searcher& searcher, const ScanScratch& scratch, uint32_t bits) {
    for (size_t k = 0; k < searcher.patterns.size(); ++k) {
        if (searcher.patterns[k].never) continue;
        if (k >= KEYED_PATTERNS || scratch.keys[k].length == 0 ||
            (bits & scratch.all_places[k]) == scratch.all_places[k])
            return true;
    }
    return false;
}

// The columns of a line without markup, counted over its tabs.
void plain_map(const unsigned char* bytes, size_t length, VisibleText* text) {
    text->offsets.resize(length + 1);
    text->columns.resize(length + 1);
    int32_t column = 0;
    for (size_t k = 0; k < length; ++k) {
        text->offsets[k] = static_cast<uint32_t>(k);
        text->columns[k] = column;
        column = bytes[k] == '\t' ? column / TAB_COLUMNS * TAB_COLUMNS + TAB_COLUMNS : column + 1;
    }
    text->offsets[length] = static_cast<uint32_t>(length);
    text->columns[length] = column;
}

} // namespace

void prepare_scan_scratch(const Searcher& searcher, ScanScratch* scratch) {
    prepare_scratch(searcher, scratch);
}

void scan_file_bytes(const Searcher& searcher, const unsigned char* bytes, size_t size,
                     ScanNeeds needs, ScanScratch* scratch, VisitMatchedLine visit, void* context) {
    FileLineCut cut = start_file_lines(bytes, size);
    const unsigned char* end = cut.end;
    const size_t patterns = searcher.patterns.size();
    const bool every_line = scratch->every_line;
    for (size_t k = 0; k < patterns; ++k)
        scratch->next_key[k] = nullptr;
    const unsigned char* next_markup = nullptr;
    const unsigned char* pos = bytes; // always a line's start
    while (pos < end) {
        // The nearest place any pattern's key or an escape is, from pos on.
        const unsigned char* nearest = every_line ? pos : end;
        if (!every_line) {
            for (size_t k = 0; k < patterns; ++k) {
                if (searcher.patterns[k].never) continue;
                if (!scratch->next_key[k] || scratch->next_key[k] < pos)
                    scratch->next_key[k] = find_key(scratch->keys[k], pos, end);
                if (scratch->next_key[k] < nearest) nearest = scratch->next_key[k];
            }
            if (!next_markup || next_markup < pos)
                next_markup = next_split(*scratch, bytes, pos, end);
            if (next_markup < nearest) nearest = next_markup;
        }
        if (nearest >= end) break;
        const void* feed_at = std::memchr(nearest, '\n', static_cast<size_t>(end - nearest));
        if (!feed_at) break; // a last line without its line feed is not shown
        const unsigned char* begin = line_start(pos, nearest);
        const unsigned char* feed = static_cast<const unsigned char*>(feed_at);
        pos = feed + 1;

        // The piece the viewer keeps of the line, and what its bytes hold.
        size_t length = static_cast<size_t>(feed - begin);
        if (length && feed[-1] == '\r') --length;
        const unsigned char* piece = begin + length / PIECE * PIECE;
        length -= static_cast<size_t>(piece - begin);
        uint32_t bits = 0;
        for (size_t k = 0; k < length; ++k)
            bits |= scratch->byte_bits[piece[k]];
        if (bits & NUL_BIT) continue;
        bool markup = bits & ESCAPE_BIT;
        bool hidden = markup && length >= 2 && piece[0] == MARKUP_ESCAPE && piece[1] == 0xE8;
        if (hidden && !searcher.options.hidden) continue;
        if (!line_admitted(searcher, *scratch, bits)) continue;

        VisibleText& text = scratch->text;
        text.chars.clear();
        if (markup)
            append_visible_chars(piece, length, &text.chars);
        else
            text.chars.assign(reinterpret_cast<const char*>(piece), length);
        if (!find_line_matches(searcher, text.chars.data(), text.chars.size(), &scratch->match,
                               &scratch->matches))
            continue;
        if (needs.map && markup)
            visible_text(piece, length, &text);
        else if (needs.map)
            plain_map(piece, length, &text);
        MatchedLine matched{FileLine{piece, length, 0, 0, hidden}, &text, &scratch->matches};
        if (needs.numbers) file_line_at(&cut, piece, &matched.line, true);
        if (!visit(context, matched)) return;
    }
}
