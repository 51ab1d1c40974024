// A file's visible text cut into terms: each line's words, stemmed, at consecutive positions
// (a phrase may run on into the next line, as wrapped text does), and where each line starts
// among them, so a query can name the lines its terms are in.
#pragma once

#include "search_command/index_record.h"

#include <xapian.h>

#include <string>

// One thread's cutter: a term generator with its stemmer, and the buffers of a line.
struct TermCutter {
    Xapian::TermGenerator generator;
    std::string file; // the bytes of the file being cut
    std::string chars;
    std::string utf8;
};

void start_term_cutter(TermCutter* cutter);

// The document of a file of size bytes, path relative to the archive, as it was when read.
// Hidden lines are not a reader's text and give no terms.
Xapian::Document cut_file_terms(TermCutter* cutter, const unsigned char* bytes, size_t size,
                                const std::string& path, FileState state);

// The query parser that reads queries as the cutter reads text: the same words, the same stems.
Xapian::QueryParser index_query_parser(const Xapian::Database& db);

// Reads the archive's file at archive/path and cuts it into document; false with error set
// when it cannot be read. bytes gets the file's size as read.
bool cut_archive_file(TermCutter* cutter, const std::string& archive, const std::string& path,
                      Xapian::Document* document, std::string* error, uint64_t* bytes);
