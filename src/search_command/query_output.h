// A query's results as they are printed: each file (best first) with its best lines, as text
// with the marked words coloured on a terminal, or as JSON lines, one object a file.
#pragma once

#include "search_command/query_lines.h"

#include <cstdio>
#include <string>

struct FoundFile {
    std::string path; // where it is on the machine that indexed it
    size_t rank;      // from 1
    int percent;      // Xapian's score of it against the best possible
    FoundLines lines;
};

// The file's heading and lines: "PATH", then "LINE:TEXT" for each line, then an empty line.
void print_found_file(FILE* out, const FoundFile& file, bool colour);

// One JSON object: {"path", "rank", "percent", "lines": [{"line", "view_line", "text",
// "matches": [{"start", "end"}]}]}, text null and "problem" said when there is no text; start
// and end count characters (code points) of text, as the scan's JSON counts them.
void print_found_file_json(FILE* out, const FoundFile& file);
