// The seam to a regular expression library, so the search core builds without one (the
// browser's module has none): the command passes PCRE2's (search/pcre2/), a build without one
// passes null and regular expressions are refused.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct RegexCode;

struct ByteRange {
    size_t start;
    size_t end;
};

struct RegexEngine {
    // The pattern (UTF-8) compiled for UTF-8 subjects, Unicode letters and digits as word
    // characters; whole_words holds its matches to places with no word character either side.
    // Null with a message when the pattern is not a valid expression.
    RegexCode* (*compile)(const std::string& pattern, bool caseless, bool whole_words,
                          std::string* error);
    // Every match in the subject from left to right, none overlapping (an empty one moves the
    // next try on a character), as byte ranges; may be called on several threads at once.
    void (*find_all)(const RegexCode* code, const char* subject, size_t length,
                     std::vector<ByteRange>* out);
    void (*release)(RegexCode* code);
};
