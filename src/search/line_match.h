// The matches of a search's patterns in the visible text of one line.
#pragma once

#include "search/search_pattern.h"

#include <cstdint>
#include <string>
#include <vector>

// A match: characters [start, end) of the visible text.
struct LineMatch {
    uint32_t start;
    uint32_t end;
};

// What the comparisons of one thread reuse from line to line.
struct MatchScratch {
    std::string subject;          // the line in UTF-8, for expressions
    std::vector<uint32_t> starts; // where each character's form starts in it, and its end
    std::vector<ByteRange> ranges;
    std::vector<LineMatch> found;
};

// The matches of every pattern in the count visible characters at chars (CP866 bytes), left to
// right and none overlapping: where two start together the longer is taken, and a match that
// overlaps one taken is passed over. out is emptied first; false when there is none.
bool find_line_matches(const Searcher& searcher, const char* chars, size_t count,
                       MatchScratch* scratch, std::vector<LineMatch>* out);
