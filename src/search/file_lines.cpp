// The lines of a file by the loader's rules: 511-byte pieces of which only the one that ends
// with the line feed is kept, CR LF read as LF, a piece holding a NUL dropped, a piece
// beginning with 0xFF 0xE8 hidden, the text ended by its first Ctrl+Z.
#include "search/file_lines.h"

#include <cstring>

namespace {

constexpr size_t PIECE = 511;
constexpr unsigned char CTRL_Z = 0x1A;

// What the viewer keeps of the line [begin, feed): fills line but for its numbers; false when
// it drops it.
bool shown_piece(const unsigned char* begin, const unsigned char* feed, FileLine* line) {
    size_t length = static_cast<size_t>(feed - begin);
    if (length && feed[-1] == '\r') --length;
    // Every piece but the last is 511 bytes without a line feed.
    size_t skip = length / PIECE * PIECE;
    line->bytes = begin + skip;
    line->length = length - skip;
    if (line->length && std::memchr(line->bytes, 0, line->length)) return false;
    line->hidden = line->length >= 2 && line->bytes[0] == 0xFF && line->bytes[1] == 0xE8;
    return true;
}

// Counts the line [at, feed] and moves the cut past it; whether it is to be given.
bool take_line(FileLineCut* cut, const unsigned char* feed, FileLine* line, bool with_hidden) {
    bool kept = shown_piece(cut->at, feed, line);
    line->number = cut->number;
    line->view_line = cut->view_lines;
    cut->at = feed + 1;
    ++cut->number;
    if (kept && !line->hidden) ++cut->view_lines;
    return kept && (with_hidden || !line->hidden);
}

} // namespace

FileLineCut start_file_lines(const unsigned char* bytes, size_t size) {
    const void* stop = std::memchr(bytes, CTRL_Z, size);
    const unsigned char* end = stop ? static_cast<const unsigned char*>(stop) : bytes + size;
    return FileLineCut{bytes, end, 1, 0};
}

bool next_file_line(FileLineCut* cut, FileLine* line, bool with_hidden) {
    while (cut->at < cut->end) {
        const void* found = std::memchr(cut->at, '\n', static_cast<size_t>(cut->end - cut->at));
        if (!found) {
            cut->at = cut->end;
            return false;
        }
        if (take_line(cut, static_cast<const unsigned char*>(found), line, with_hidden))
            return true;
    }
    return false;
}

bool file_line_at(FileLineCut* cut, const unsigned char* at, FileLine* line, bool with_hidden) {
    FileLine passed;
    while (cut->at < cut->end) {
        const void* found = std::memchr(cut->at, '\n', static_cast<size_t>(cut->end - cut->at));
        if (!found) {
            cut->at = cut->end;
            return false;
        }
        const unsigned char* feed = static_cast<const unsigned char*>(found);
        if (feed >= at) return take_line(cut, feed, line, with_hidden);
        take_line(cut, feed, &passed, with_hidden);
    }
    return false;
}
