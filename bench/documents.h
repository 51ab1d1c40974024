// The benchmark documents: their names in the data directory and the word placed near the end
// of the large one.
#pragma once

#include <cstddef>

// About 100 MB of CP866 text in CR LF lines of 20 to 100 bytes, about 1.3 million lines, with
// FIND_WORD once, in the first line that starts after LARGE_WORD_AT bytes.
constexpr const char* LARGE_DOCUMENT = "large.psr";
constexpr size_t LARGE_BYTES = 100000000;
constexpr size_t LARGE_WORD_AT = 99900000;

// Exactly MILLION_LINES lines of the same kind of text.
constexpr const char* MILLION_DOCUMENT = "million.psr";
constexpr int MILLION_LINES = 1000000;

// "переподготовка" in CP866: common letters only, and longer than any word the generator
// makes, so it cannot occur anywhere else.
constexpr const char FIND_WORD[] = "\xAF\xA5\xE0\xA5\xAF\xAE\xA4"  // перепод
                                   "\xA3\xAE\xE2\xAE\xA2\xAA\xA0"; // готовка
constexpr size_t FIND_WORD_LENGTH = sizeof FIND_WORD - 1;
