// The lines of a found file that show why it was found: the lines holding the most of the
// query's terms, found from the terms' positions and the file's line starts in the index, then
// read from the file itself, with the words of those terms marked.
#pragma once

#include "search_command/index_record.h"

#include <xapian.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct MatchLine {
    int64_t number;    // the file's line, from 1
    int32_t view_line; // the viewer's index of it
    std::string text;  // its visible text in UTF-8, when the file could be read
    std::vector<std::pair<uint32_t, uint32_t>> marks; // the marked words: byte ranges of text
};

struct FoundLines {
    std::vector<MatchLine> lines; // in the file's order
    bool have_text;
    std::string problem; // why there is no text: the file cannot be read, or changed since
};

// Up to most lines of document (of db, recorded as record, at path on this machine) that hold
// the query's terms which match it.
FoundLines find_match_lines(const Xapian::Database& db, Xapian::docid document,
                            const FileRecord& record, const std::vector<std::string>& terms,
                            const std::string& path, size_t most);

// The byte ranges of text's words whose stems are among terms.
std::vector<std::pair<uint32_t, uint32_t>>
mark_terms(const std::string& text, const std::vector<std::string>& terms, Xapian::Stem& stemmer);
