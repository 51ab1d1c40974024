// The scan of a file. Every line with a match is reached through one of the patterns' keys:
// the vector key scan finds a key in the raw bytes, which in a line without markup are its
// visible text; and every line with markup is reached by its escape byte, and tried when it
// holds its rarest key byte (a visible character is always a byte of its line, so a line
// without that byte has no match however its markup falls). The scan takes whichever place is
// nearest, tries that line whole with every pattern and goes on after it. A pattern with no
// key (an expression with no literal text in every match) has every line tried.
#include "search/file_scan.h"

#include "render/line_markup.h"

#include <cstring>

namespace {

constexpr size_t PIECE = 511;

void prepare_keys(const Searcher& searcher, ScanScratch* scratch) {
    if (scratch->prepared_for == &searcher) return;
    scratch->keys.clear();
    for (const SearchPattern& pattern : searcher.patterns)
        scratch->keys.push_back(prepare_key_scan(pattern.key, pattern.key_fold));
    scratch->next_key.assign(searcher.patterns.size(), nullptr);
    scratch->prepared_for = &searcher;
}

// The start of the line that holds at, looking back no further than floor (a line's start).
const unsigned char* line_start(const unsigned char* floor, const unsigned char* at) {
    while (at > floor && at[-1] != '\n')
        --at;
    return at;
}

// Whether some pattern may match the markup line [piece, piece + length): its rarest key byte
// is there, or it has no key.
bool markup_line_admitted(const Searcher& searcher, const ScanScratch& scratch,
                          const unsigned char* piece, size_t length) {
    for (size_t k = 0; k < searcher.patterns.size(); ++k) {
        if (searcher.patterns[k].never) continue;
        if (scratch.keys[k].length == 0 || holds_rarest_key_byte(scratch.keys[k], piece, length))
            return true;
    }
    return false;
}

// The text of a line without markup: its bytes, its columns counted over its tabs.
void plain_text(const unsigned char* bytes, size_t length, VisibleText* text) {
    text->chars.assign(reinterpret_cast<const char*>(bytes), length);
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

void scan_file_bytes(const Searcher& searcher, const unsigned char* bytes, size_t size,
                     bool numbered, ScanScratch* scratch, VisitMatchedLine visit, void* context) {
    prepare_keys(searcher, scratch);
    FileLineCut cut = start_file_lines(bytes, size);
    const unsigned char* end = cut.end;
    const size_t patterns = searcher.patterns.size();
    bool every_line = false;
    for (size_t k = 0; k < patterns; ++k) {
        scratch->next_key[k] = nullptr;
        every_line = every_line || (!searcher.patterns[k].never && scratch->keys[k].length == 0);
    }
    const unsigned char* next_escape = nullptr;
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
            if (!next_escape || next_escape < pos) {
                const void* e = std::memchr(pos, MARKUP_ESCAPE, static_cast<size_t>(end - pos));
                next_escape = e ? static_cast<const unsigned char*>(e) : end;
            }
            if (next_escape < nearest) nearest = next_escape;
        }
        if (nearest >= end) break;
        const unsigned char* begin = line_start(pos, nearest);
        const void* feed_at = std::memchr(nearest, '\n', static_cast<size_t>(end - nearest));
        if (!feed_at) break; // a last line without its line feed is not shown
        const unsigned char* feed = static_cast<const unsigned char*>(feed_at);
        pos = feed + 1;

        // The piece the viewer keeps of the line.
        size_t length = static_cast<size_t>(feed - begin);
        if (length && feed[-1] == '\r') --length;
        const unsigned char* piece = begin + length / PIECE * PIECE;
        length -= static_cast<size_t>(piece - begin);
        bool markup = has_markup(piece, length);
        bool hidden = length >= 2 && piece[0] == MARKUP_ESCAPE && piece[1] == 0xE8;
        if (hidden && !searcher.options.hidden) continue;
        if (markup && !markup_line_admitted(searcher, *scratch, piece, length)) continue;
        if (std::memchr(piece, 0, length)) continue;

        VisibleText& text = scratch->text;
        if (markup) {
            text.chars.clear();
            append_visible_chars(piece, length, &text.chars);
        } else {
            text.chars.assign(reinterpret_cast<const char*>(piece), length);
        }
        if (!find_line_matches(searcher, text.chars.data(), text.chars.size(), &scratch->match,
                               &scratch->matches))
            continue;
        if (markup)
            visible_text(piece, length, &text);
        else
            plain_text(piece, length, &text);
        MatchedLine matched{FileLine{piece, length, 0, 0, hidden}, &text, &scratch->matches};
        if (numbered) file_line_at(&cut, piece, &matched.line, true);
        if (!visit(context, matched)) return;
    }
}
