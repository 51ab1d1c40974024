// The browser's own find: the text a reader sees (after the markup walk), case-blind unless
// asked, over the document's lines, in slices the page can run between its turns. A match is
// a line and the visible characters [start, end) of it, with the cells they take.
#pragma once

#include "document/line_list.h"
#include "search/visible_text.h"

#include <cstdint>
#include <string>
#include <vector>

struct DocumentMatch {
    int32_t line;
    uint32_t start; // of the line's visible characters
    uint32_t end;
    int32_t column; // the cells [column, end_column)
    int32_t end_column;
};

// What a find is for and what it reuses from line to line.
struct DocumentFind {
    std::string needle;        // CP866, folded; empty: nothing is found
    const unsigned char* fold; // how the needle and the lines' characters compare
    VisibleText text;
    std::string chars;
};

// Sets the text to find (UTF-8). A character no document holds leaves nothing to find.
void set_document_find(DocumentFind* find, const char* utf8, size_t length, bool match_case);

// The matches in one line, left to right and none overlapping, appended to out; with cells
// only when with_cells (a count needs none).
void line_matches(DocumentFind* find, const LineNode* node, int32_t line, bool with_cells,
                  std::vector<DocumentMatch>* out);
