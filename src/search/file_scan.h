// The scan of one file's bytes for a search's patterns: every line a reader sees that has a
// match, with the matches in its visible text.
#pragma once

#include "search/file_lines.h"
#include "search/key_scan.h"
#include "search/line_match.h"
#include "search/visible_text.h"

#include <vector>

// A line with matches, as the visit gets it.
struct MatchedLine {
    FileLine line; // its number and view_line only when the scan was asked for them
    const VisibleText* text;
    const std::vector<LineMatch>* matches;
};

// Returns false to end the scan of the file.
typedef bool (*VisitMatchedLine)(void* context, const MatchedLine& line);

// What one thread's scans reuse from file to file.
struct ScanScratch {
    std::vector<KeyScan> keys; // one a pattern, made for the searcher by start_scan
    const Searcher* prepared_for;
    MatchScratch match;
    VisibleText text;
    std::vector<LineMatch> matches;
    std::vector<const unsigned char*> next_key; // where each pattern's key is next
};

inline ScanScratch make_scan_scratch() {
    return ScanScratch{{}, nullptr, {}, {}, {}, {}};
}

// Visits the lines with matches of the size bytes at bytes, a whole file, in order. numbered
// asks for each line's number and view_line (which costs a walk of every line before it).
void scan_file_bytes(const Searcher& searcher, const unsigned char* bytes, size_t size,
                     bool numbered, ScanScratch* scratch, VisitMatchedLine visit, void* context);
