// Makes the benchmark documents: Russian-like CP866 text with CR LF line ends, the same bytes
// on every run and every machine (our own generator and sampling, no library distributions).
//
// Usage: bench_documents DIRECTORY
#include "documents.h"
#include "random.h"

#include "document/byte_frequency.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The Russian alphabet in CP866 with each letter's share of running text.
constexpr const LetterShare* LETTERS = RUSSIAN_LETTERS;
constexpr int LETTER_COUNT = sizeof RUSSIAN_LETTERS / sizeof RUSSIAN_LETTERS[0];

// Word lengths 1..MAX_WORD_LETTERS, in percent.
constexpr int MAX_WORD_LETTERS = 11;
const int WORD_LENGTH_SHARE[MAX_WORD_LETTERS] = {5, 10, 10, 12, 13, 13, 11, 9, 7, 5, 5};

struct Generator {
    Random random;
    int letter_table[4096]; // index into LETTERS, each letter filling its share of slots
    int length_table[100];
    bool sentence_start;
    bool paragraph_start;
};

void start_generator(Generator& g, uint64_t seed) {
    g.random.state = seed;
    int total = 0;
    for (const LetterShare& letter : RUSSIAN_LETTERS)
        total += static_cast<int>(letter.share);
    int slot = 0, running = 0;
    for (int k = 0; k < LETTER_COUNT; ++k) {
        running += static_cast<int>(LETTERS[k].share);
        int end = running * 4096 / total;
        for (; slot < end; ++slot)
            g.letter_table[slot] = k;
    }
    for (; slot < 4096; ++slot)
        g.letter_table[slot] = LETTER_COUNT - 1;
    slot = 0;
    for (int k = 0; k < MAX_WORD_LETTERS; ++k)
        for (int n = 0; n < WORD_LENGTH_SHARE[k]; ++n)
            g.length_table[slot++] = k + 1;
    g.sentence_start = true;
    g.paragraph_start = true;
}

// One word with what follows it (punctuation, rarely a font change or underline around it).
void append_word(Generator& g, std::string& out) {
    uint32_t markup = below(g.random, 300);
    if (markup == 0)
        out += "\xFF"
               "1";
    if (markup == 1) out += "\xFF_";
    if (below(g.random, 40) == 0) {
        int digits = 1 + static_cast<int>(below(g.random, 4));
        for (int k = 0; k < digits; ++k)
            out += static_cast<char>('0' + below(g.random, 10));
    } else {
        int letters = g.length_table[below(g.random, 100)];
        for (int k = 0; k < letters; ++k) {
            const LetterShare& letter = LETTERS[g.letter_table[below(g.random, 4096)]];
            bool upper = k == 0 && g.sentence_start;
            out += static_cast<char>(upper ? letter.upper : letter.lower);
        }
    }
    if (markup == 0)
        out += "\xFF"
               "0";
    if (markup == 1) out += "\xFF.";
    g.sentence_start = false;
    uint32_t stop = below(g.random, 100);
    if (stop < 8) {
        out += ',';
    } else if (stop < 14) {
        out += '.';
        g.sentence_start = true;
    }
}

// One line of 20 to 100 bytes, CR LF not included: most lines filled to a wrap width of 64 to
// 100 columns, the last of a paragraph shorter, the first indented. With insert, the word is
// placed in the middle of the line.
void append_line(Generator& g, std::string& out, const char* insert) {
    bool last_of_paragraph = below(g.random, 100) < 15;
    size_t width = last_of_paragraph ? 20 + below(g.random, 44) : 64 + below(g.random, 37);
    std::string line;
    if (g.paragraph_start) line = "     ";
    std::string word;
    for (;;) {
        word.clear();
        bool placing = insert && line.size() >= width / 2;
        if (placing) {
            word = insert;
            insert = nullptr;
        } else {
            append_word(g, word);
        }
        bool first_word = line.empty() || line.back() == ' ';
        size_t grown = line.size() + (first_word ? 0 : 1) + word.size();
        if (grown > width && line.size() >= 20 && !insert && !placing) break;
        if (!first_word) line += ' ';
        line += word;
    }
    g.paragraph_start = last_of_paragraph;
    if (last_of_paragraph) g.sentence_start = true;
    out += line;
    out += "\r\n";
}

bool write_document(const std::string& path, uint64_t seed, size_t max_bytes, int max_lines,
                    size_t word_at, long* word_line, long* lines_written) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    Generator g;
    start_generator(g, seed);
    std::string out;
    size_t written = 0;
    long lines = 0;
    bool word_placed = false;
    while (written + out.size() < max_bytes && lines < max_lines) {
        bool place = !word_placed && written + out.size() >= word_at;
        append_line(g, out, place ? FIND_WORD : nullptr);
        if (place) {
            word_placed = true;
            *word_line = lines + 1;
        }
        ++lines;
        if (out.size() >= (1u << 20)) {
            if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) break;
            written += out.size();
            out.clear();
        }
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    ok = std::fclose(file) == 0 && ok;
    *lines_written = lines;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_documents DIRECTORY\n");
        return 2;
    }
    std::string directory = argv[1];
    long word_line = 0, lines = 0;
    if (!write_document(directory + "/" + LARGE_DOCUMENT, 866, LARGE_BYTES, 1 << 30, LARGE_WORD_AT,
                        &word_line, &lines))
        return 1;
    std::printf("%s: %ld lines, the word in line %ld\n", LARGE_DOCUMENT, lines, word_line);
    long unused = 0;
    if (!write_document(directory + "/" + MILLION_DOCUMENT, 1251, SIZE_MAX, MILLION_LINES, SIZE_MAX,
                        &unused, &lines))
        return 1;
    std::printf("%s: %ld lines\n", MILLION_DOCUMENT, lines);
    return 0;
}
