// The scan of one file's bytes for a search's patterns: every line a reader sees that has a
// match, with the matches in its visible text.
#pragma once

#include "search/file_lines.h"
#include "search/key_scan.h"
#include "search/line_match.h"
#include "search/visible_text.h"

#include <cstdint>
#include <vector>

// A line with matches, as the visit gets it.
struct MatchedLine {
    FileLine line;           // its number and view_line only when the scan was asked for them
    const VisibleText* text; // its chars always; its offsets and columns when asked for
    const std::vector<LineMatch>* matches;
};

// Returns false to end the scan of the file.
typedef bool (*VisitMatchedLine)(void* context, const MatchedLine& line);

// What the visit needs beyond the matches: each line's number and view_line (which costs a
// walk of every line before it), and the visible text's offsets and columns.
struct ScanNeeds {
    bool numbers;
    bool map;
};

// What one thread's scans reuse from file to file, made for one searcher.
struct ScanScratch {
    std::vector<KeyScan> keys; // one a pattern
    // For each byte value: 1 for NUL, 2 for the markup escape, and for pattern k < 10 the bits
    // 4 << 3k .. 16 << 3k when the byte is one of its key's three places' bytes.
    uint32_t byte_bits[256];
    uint32_t all_places[10]; // pattern k's three bits
    bool every_line;         // some pattern has no key: every line is tried
    // Bit b * 256 + a for each two bytes a, b that may be neighbours in a key: markup between
    // such bytes may split a match. every_markup_line when a key holds 0xFF, which the raw
    // bytes hold twice.
    std::vector<uint8_t> neighbours;
    bool every_markup_line;
    MatchScratch match;
    VisibleText text;
    std::vector<LineMatch> matches;
    std::vector<const unsigned char*> next_key; // where each pattern's key is next
};

// Makes the scratch for the searcher's scans.
void prepare_scan_scratch(const Searcher& searcher, ScanScratch* scratch);

// Visits the lines with matches of the size bytes at bytes, a whole file, in order; scratch
// was prepared for the searcher.
void scan_file_bytes(const Searcher& searcher, const unsigned char* bytes, size_t size,
                     ScanNeeds needs, ScanScratch* scratch, VisitMatchedLine visit, void* context);
