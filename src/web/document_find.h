// The browser's own find over the open document: the search core's matching (the text a reader
// sees, case-blind unless asked), walked over the document's lines in slices the page can run
// between its turns. A match is a line and the visible characters [start, end) of it, with the
// cells they take.
#pragma once

#include "document/line_list.h"
#include "search/key_scan.h"
#include "search/line_match.h"
#include "search/search_pattern.h"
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
    Searcher searcher;
    bool can_match; // the text was given and every character of it is one a document holds
    KeyScan key;
    MatchScratch scratch;
    std::vector<LineMatch> found;
    VisibleText text;
    std::string chars;
};

// Where a walk over the lines has got to.
struct FindWalk {
    const LineNode* node; // null at the document's end
    int32_t line;
};

// Sets the text to find (UTF-8). Text with a character no document holds finds nothing.
void set_document_find(DocumentFind* find, const char* utf8, size_t length, bool match_case);

// The matches in one line, left to right and none overlapping, appended to out; with their
// cells only when with_cells (a count needs none).
void line_matches(DocumentFind* find, const LineNode* node, int32_t line, bool with_cells,
                  std::vector<DocumentMatch>* out);

// Returns false to stop the walk.
typedef bool (*VisitMatches)(void* context, const std::vector<DocumentMatch>& matches);

// Walks at most max_lines lines from walk on, visiting each line with a match (its matches
// without cells); walk ends after the last line looked at. False when visit stopped it.
bool walk_matches(DocumentFind* find, FindWalk* walk, int32_t max_lines, VisitMatches visit,
                  void* context);
