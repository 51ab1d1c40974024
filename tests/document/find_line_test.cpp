// find_line against the plain scan it stands for: strncmp of the m needle bytes at every
// offset of every line at or after the first line searched, on random CP866-like documents.
#include "document/line_blocks.h"
#include "document/line_list.h"
#include "document/test_knobs.h"
#include "document/document_loader.h"
#include "document/line_find.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

int32_t plain_find(const Lines& lines, int32_t first, const std::string& needle) {
    size_t m = needle.size();
    for (size_t i = first > 0 ? static_cast<size_t>(first) : 0; i < lines.size(); ++i) {
        const char* text = lines[i].c_str();
        size_t n = std::strlen(text);
        if (n < m) continue;
        for (size_t k = 0; k + m <= n; ++k)
            if (std::strncmp(text + k, needle.c_str(), m) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

struct Document {
    std::string path;
    LineList list;
    Lines lines; // as loaded, read back from the list
};

// With dropped, one line in eight is one the loader leaves out (hidden, holding a NUL, or
// longer than a chunk), so the lines kept after it are not where the file had them.
Document load_random_document(std::mt19937& random, const std::string& alphabet, size_t count,
                              size_t max_length, const char* name, bool dropped = false) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) {
        size_t length = random() % (max_length + 1);
        std::string line;
        for (size_t k = 0; k < length; ++k)
            line += alphabet[random() % alphabet.size()];
        if (dropped && random() % 8 == 0) {
            const std::string kinds[] = {"\xFF\xE8" + line, line + '\0' + line,
                                         line + std::string(520, alphabet[0])};
            line = kinds[random() % 3];
        }
        bytes += line + (random() % 4 ? "\r\n" : "\n");
    }
    Document document{write_temp_file(name, bytes), {nullptr}, {}};
    load_document(&document.list, document.path.c_str());
    document.lines = line_texts(document.list);
    return document;
}

void release(Document& document) {
    free_lines(&document.list);
    std::remove(document.path.c_str());
}

// A needle of one of the kinds that stress the scan, and a first line near where it came from.
struct Search {
    std::string needle;
    int32_t first;
};

Search random_search(std::mt19937& random, const Document& document, const std::string& alphabet) {
    const Lines& lines = document.lines;
    int32_t count = static_cast<int32_t>(lines.size());
    int32_t source = static_cast<int32_t>(random() % lines.size());
    const std::string& line = lines[source];
    const std::string& next = lines[(source + 1) % count];
    std::string needle;
    switch (random() % 7) {
    case 0: // a piece of a line
        if (!line.empty()) {
            size_t offset = random() % line.size();
            needle = line.substr(offset, 1 + random() % (line.size() - offset));
        }
        break;
    case 1: needle = line; break;                                        // as long as its line
    case 2: needle = line + alphabet[random() % alphabet.size()]; break; // one byte longer
    case 3: // the end of a line and the start of the next: never matches across the line end
        if (!line.empty() && !next.empty())
            needle = line.substr(line.size() - 1 - random() % line.size()) +
                     next.substr(0, 1 + random() % next.size());
        break;
    case 4: // a line's end written out: no line holds one
        needle = line.substr(line.size() - std::min<size_t>(line.size(), 2)) +
                 (random() % 2 ? "\r\n" : "\n") + next.substr(0, random() % (next.size() + 1));
        break;
    case 5: // markup codes
        needle = std::string("\xFF") + alphabet[random() % alphabet.size()];
        if (random() % 2) needle += alphabet[random() % alphabet.size()];
        break;
    default:
        for (size_t k = 1 + random() % 5; k > 0; --k)
            needle += alphabet[random() % alphabet.size()];
    }
    if (needle.empty()) needle = std::string(1, alphabet[0]);
    const int32_t firsts[] = {source - 1, source, source + 1, 0,
                              static_cast<int32_t>(random() % (count + 2)) - 1};
    return {needle, firsts[random() % 5]};
}

void expect_plain_results(std::mt19937& random, const Document& document,
                          const std::string& alphabet, int searches, const char* name) {
    for (int s = 0; s < searches; ++s) {
        Search search = random_search(random, document, alphabet);
        const std::string& needle = search.needle;
        ASSERT_EQ(find_line(&document.list, search.first, needle.c_str(), needle.size()),
                  plain_find(document.lines, search.first, needle))
            << name << ": needle of " << needle.size() << " bytes from line " << search.first;
    }
}

struct RandomDocumentCase {
    const char* name;
    std::string alphabet; // CP866 bytes; no NUL, CR or LF
    size_t lines;
    size_t max_length;
    bool dropped;
};

TEST(FindLine, EqualsThePlainScanOnRandomDocuments) {
    const RandomDocumentCase cases[] = {
        // а е и н о т с р, space and a comma
        {"Cyrillic text", "\xA0\xA5\xA8\xAD\xAE\xE2\xE1\xE0 ,", 3000, 100, false},
        // а о and a space: every other offset nearly matches
        {"three bytes", "\xA0\xAE ", 3000, 60, false},
        {"markup codes",
         "\xFF\xFF\xA0\xAE"
         "01_. ",
         3000, 80, false},
        {"long lines", "\xA0\xA5\xA8\xAD\xAE ", 300, 510, false},
        {"short lines", "\xA0\xAE", 5000, 3, false},
        {"dropped lines among them", "\xA0\xA5\xA8\xAD\xAE ", 3000, 100, true},
    };
    std::mt19937 random(866);
    for (const RandomDocumentCase& c : cases) {
        Document document = load_random_document(random, c.alphabet, c.lines, c.max_length,
                                                 "find-random.psr", c.dropped);
        ASSERT_FALSE(document.lines.empty()) << c.name;
        expect_plain_results(random, document, c.alphabet, 400, c.name);
        release(document);
    }
}

// Each storage block's text is searched separately; needles from the lines on either side of
// the places where one block ends and the next begins.
TEST(FindLine, EqualsThePlainScanAcrossStorageBlocks) {
    const std::string alphabet = "\xA0\xA5\xA8\xAD\xAE\xE2\xE1\xE0\xAF\xA3\xFF ";
    std::mt19937 random(1251);
    // Lines of 50 bytes on average: a little over three blocks' worth of text alone.
    size_t lines = 3 * LINE_BLOCK_SIZE / 50;
    Document document = load_random_document(random, alphabet, lines, 100, "find-blocks.psr");
    std::vector<int32_t> block_starts;
    int32_t index = 0;
    for (LineNode* node = document.list.head; node; node = node->next, ++index)
        if (node->next && block_of(node->next) != block_of(node)) block_starts.push_back(index + 1);
    ASSERT_GE(block_starts.size(), 2u);

    for (int32_t start : block_starts) {
        const std::string& before = document.lines[start - 1];
        const std::string& after = document.lines[start];
        const std::string needles[] = {
            before,
            after,
            before.substr(before.size() / 2),
            after.substr(0, after.size() / 2 + 1),
            before.substr(before.size() - 2) + after.substr(0, 2),
        };
        for (const std::string& needle : needles) {
            if (needle.empty()) continue;
            for (int32_t first : {start - 1, start, start + 1}) {
                EXPECT_EQ(find_line(&document.list, first, needle.c_str(), needle.size()),
                          plain_find(document.lines, first, needle))
                    << "block from line " << start << ", search from " << first;
            }
        }
    }
    expect_plain_results(random, document, alphabet, 20, "several blocks");
    release(document);
}

// The scan's paths: none, SSE2 and AVX2, each where the processor has it (a path the processor
// lacks falls back to the next narrower one, which then runs twice).
const int VECTOR_PATHS[] = {0, 1, 2};

// Restores the widest scan when a test ends, whichever way it ends.
struct FindVectorLimit {
    explicit FindVectorLimit(int widest) { set_find_vector_limit(widest); }
    ~FindVectorLimit() { set_find_vector_limit(2); }
};

// Lines loaded from memory, each ended by CR LF or LF in turn.
LineList load_lines(const Lines& lines) {
    std::string bytes;
    for (size_t i = 0; i < lines.size(); ++i)
        bytes += lines[i] + (i % 2 ? "\r\n" : "\n");
    LineList list{nullptr};
    load_document_bytes(&list, bytes.data(), bytes.size(), 0);
    return list;
}

// Random documents whose bytes the scan's table of CP866 text holds to be rare (so the key bytes
// it looks for are at nearly every place and the whole needle is compared there),
// documents of one byte, ordinary text, and documents shorter than one vector step, on every
// path.
TEST(FindLine, EqualsThePlainScanOnEveryVectorPath) {
    const RandomDocumentCase cases[] = {
        // ъ Ъ ф and a space: rare in Russian text, common here
        {"bytes the table calls rare", "\xEA\x9A\xE4 ", 2000, 90, false},
        {"one byte", "\xA0", 2000, 70, false},
        // а е и н о т с р г ф, space, comma, markup escape
        {"Cyrillic text", "\xA0\xA5\xA8\xAD\xAE\xE2\xE1\xE0\xA3\xE4 ,\xFF", 3000, 100, true},
        {"a document shorter than a step", "\xA0\xE4 ", 3, 12, false},
        {"lines of about a step", "\xAE\xE4\xA3", 1500, 140, false},
    };
    std::mt19937 random(1999);
    for (int widest : VECTOR_PATHS) {
        FindVectorLimit limit(widest);
        for (const RandomDocumentCase& c : cases) {
            Document document = load_random_document(random, c.alphabet, c.lines, c.max_length,
                                                     "find-paths.psr", c.dropped);
            ASSERT_FALSE(document.lines.empty()) << c.name;
            std::string name = std::string(c.name) + ", vector path " + std::to_string(widest);
            expect_plain_results(random, document, c.alphabet, 300, name.c_str());
            release(document);
        }
    }
}

// The vector loop stops a little before the end of a block's text and the rest is scanned
// without it: a needle at every place near that end, and near the start of the text searched,
// in a line of every length around the loop's step, with lines of near matches around it.
TEST(FindLine, FindsTheNeedleAtEveryPlaceAroundTheEndsOfTheText) {
    // "переподготовка": its rarest letter, г, is at offset 7; then ф, a needle of one byte;
    // then 70 bytes, longer than a step, with its rare bytes 60 apart.
    const std::string needles[] = {
        "\xAF\xA5\xE0\xA5\xAF\xAE\xA4\xA3\xAE\xE2\xAE\xA2\xAA\xA0",
        "\xE4",
        std::string(5, '\xAE') + "\xE4" + std::string(59, '\xAE') + "\x9A" + "\xAE\xAE\xAE\xAE",
    };
    for (int widest : VECTOR_PATHS) {
        FindVectorLimit limit(widest);
        for (const std::string& needle : needles) {
            // The needle with its last byte changed: it has the rare bytes, never a match.
            std::string near = needle;
            near.back() = near.back() == '\xAE' ? '\xA0' : '\xAE';
            for (size_t before = 0; before <= 140; ++before) {
                for (size_t after : {size_t(0), size_t(1), size_t(31), size_t(63), size_t(64),
                                     size_t(65), size_t(130)}) {
                    std::string filler(std::max(before, after), '\xAE');
                    for (size_t k = 0; k < filler.size(); k += 7)
                        filler[k] = near[k % near.size()];
                    const Lines lines = {
                        near + filler.substr(0, before),
                        filler.substr(0, before) + needle + filler.substr(0, after),
                        near + filler.substr(0, after) + near,
                    };
                    LineList list = load_lines(lines);
                    ASSERT_EQ(line_texts(list), lines);
                    for (int32_t first : {0, 1, 2}) {
                        ASSERT_EQ(find_line(&list, first, needle.data(), needle.size()),
                                  plain_find(lines, first, needle))
                            << "needle of " << needle.size() << " bytes, " << before
                            << " before it and " << after << " after, from line " << first
                            << ", vector path " << widest;
                    }
                    free_lines(&list);
                }
            }
        }
    }
}

// Storage blocks released and kept for the next load still hold their earlier bytes past the
// new text's end. Filled with copies of the needle, they must never give a match, wherever in
// a vector step the text ends.
TEST(FindLine, NeverFindsBytesPastTheEndOfTheText) {
    const std::string needle = "\xA3\xAE\xE2\xAE\xA2\xAA\xA0"; // готовка
    keep_released_blocks(2);
    for (int widest : VECTOR_PATHS) {
        FindVectorLimit limit(widest);
        LineBlock* block = allocate_line_block(true);
        ASSERT_NE(block, nullptr);
        char* bytes = reinterpret_cast<char*>(block);
        for (size_t at = 0; at + needle.size() <= LINE_BLOCK_SIZE; at += needle.size())
            std::memcpy(bytes + at, needle.data(), needle.size());
        release_line_block(block);
        for (size_t length = 0; length < 270; ++length) {
            const Lines lines = {"\xA0\xA5", std::string(length, '\xAE')};
            LineList list = load_lines(lines);
            ASSERT_EQ(line_texts(list), lines);
            EXPECT_EQ(find_line(&list, 0, needle.data(), needle.size()), -1)
                << "last line of " << lines[1].size() << " bytes, vector path " << widest;
            free_lines(&list);
        }
    }
    keep_released_blocks(0);
}

} // namespace
