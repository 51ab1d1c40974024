// What a reader sees of lines and files, worked out from the document format's own rules and
// nothing of the program's code, for the search's tests to hold the search against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The visible characters of a line (one CP866 byte each, a tab as '\t'), the line's byte each
// comes from and the cell it takes.
struct ModelText {
    std::string chars;
    std::vector<uint32_t> offsets;
    std::vector<int32_t> columns;
};
ModelText model_visible_text(const std::string& line);

// A line of a file as the viewer keeps it, with its number in the file (from 1) and its index
// among the shown lines.
struct ModelLine {
    std::string bytes;
    int64_t number;
    int32_t view_line;
    bool hidden;
};
std::vector<ModelLine> model_file_lines(const std::string& file, bool with_hidden);

// UTF-8 to CP866 and back through the C library's converter (letters and ASCII only: it has
// no pictures for the control bytes).
std::string cp866(const std::string& utf8);
std::string utf8(const std::string& cp866_text);
