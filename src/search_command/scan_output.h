// What the scan prints for the lines and files with matches.
#pragma once

#include "search/file_scan.h"
#include "search_command/scan_request.h"

#include <cstdint>
#include <string>

struct OutputStyle {
    ScanOutput output;
    bool json;
    bool color;      // the terminal's colours for the path, the numbers and the matches
    bool null_names; // a NUL after the paths -l and -c print, in place of ":" or line end
};

// A line with matches: path:line:column: text (the column the first match's cell, from 1), or
// with json an object a match.
void write_matched_line(const OutputStyle& style, const std::string& path, const MatchedLine& line,
                        std::string* out);

// A file's summary for -c (the lines with a match) and -l.
void write_file_summary(const OutputStyle& style, const std::string& path, int64_t lines,
                        std::string* out);

// text as a JSON string, quotes and all; bytes that are not UTF-8 become U+FFFD.
void append_json_string(const std::string& text, std::string* out);
