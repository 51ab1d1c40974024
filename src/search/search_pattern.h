// The patterns of a search, prepared: literal text in CP866 with its comparison table, or a
// regular expression on the visible text in UTF-8, and for each the literal text that every
// match holds, which admits lines to the slower comparison.
#pragma once

#include "search/regex_engine.h"

#include <string>
#include <vector>

enum CaseMode {
    CASE_SMART,     // case-blind unless the pattern has an upper-case letter
    CASE_SENSITIVE, // letters as typed
    CASE_BLIND,     // upper and lower case alike
};

struct SearchOptions {
    CaseMode case_mode = CASE_SMART;
    bool yo_is_ye = false;      // ё and е (Ё and Е) match each other
    bool whole_words = false;   // matches with no letter, digit or _ either side
    bool fixed_strings = false; // the patterns are text, not regular expressions
    bool hidden = false;        // hidden lines are searched too
};

struct SearchPattern {
    bool regex;
    bool never;                // text with a character no document holds: matches nothing
    std::string literal;       // text: its CP866 bytes, folded
    const unsigned char* fold; // how text and documents' bytes compare
    RegexCode* code;
    // CP866 bytes, folded by key_fold, that the visible text of every line with a match holds;
    // empty when no such text is known (every line is tried).
    std::string key;
    const unsigned char* key_fold;
};

struct Searcher {
    SearchOptions options;
    std::vector<SearchPattern> patterns;
    const RegexEngine* engine;
    const unsigned char* subject_fold; // what regular expressions' subjects are folded by
};

// Prepares the patterns (UTF-8 each). False, with a message naming the pattern, when one is not
// UTF-8, is empty, or is not a valid expression (or is one and engine is null).
bool prepare_search(const std::vector<std::string>& patterns, const SearchOptions& options,
                    const RegexEngine* engine, Searcher* out, std::string* error);
void release_search(Searcher* searcher);

// Whether a pattern asks for upper case under CASE_SMART: an upper-case letter, not counting
// the letters of a regular expression's escapes (\W, \S, \p{Lu}).
bool pattern_has_upper_case(const std::u32string& pattern, bool regex);

// Text that every match of the regular expression holds (the longest such run of literal
// characters outside groups and classes), or empty; conservative: empty whenever unsure.
std::u32string required_literal(const std::u32string& pattern);
