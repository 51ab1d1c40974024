// A file's bytes cut into the lines the viewer shows, as the loader cuts them, but keeping
// count of the lines it does not show: each shown line (and each hidden one, for a search that
// asks for them) comes with its line number in the file, as editors and grep count lines, and
// its index among the viewer's lines.
#pragma once

#include <cstddef>
#include <cstdint>

// One line: the bytes the viewer keeps for it (the last piece of a line longer than 510 bytes,
// without its CR LF or LF).
struct FileLine {
    const unsigned char* bytes;
    size_t length;
    int64_t number;    // the file's line, from 1: every line feed before it counted
    int32_t view_line; // the viewer's index of the line; for a hidden line, that of the next
                       // shown one (the lines shown before it)
    bool hidden;       // the piece begins with 0xFF 0xE8
};

// Where the cutting has got to. The text ends at its first Ctrl+Z; a last line without its line
// feed is not a line.
struct FileLineCut {
    const unsigned char* at;
    const unsigned char* end;
    int64_t number;     // of the line at at
    int32_t view_lines; // shown lines before at
};

FileLineCut start_file_lines(const unsigned char* bytes, size_t size);

// The next line from the cut on: a shown one, or a hidden one when with_hidden; lines the
// viewer drops (pieces of a long line, a piece holding a NUL) are passed over. False at the end.
bool next_file_line(FileLineCut* cut, FileLine* line, bool with_hidden);

// The line that holds the byte at (at or after the cut's position, before its end), and the
// cut moved past it; lines before it are counted. False when the viewer drops that line, or it
// is hidden and not with_hidden (the cut is moved past it all the same), or at is past the text.
bool file_line_at(FileLineCut* cut, const unsigned char* at, FileLine* line, bool with_hidden);
