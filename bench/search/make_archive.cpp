// Makes the search benchmark's archive: Pisarel documents of Russian prose in CP866, in folders
// of 100, the same bytes on every run and every machine, and a list of queries over their words.
//
// The words are real ones: the lemmas of Debian's Russian hunspell dictionary (hunspell-ru) with
// the inflected forms its suffix rules make ("договор", "договора", "договоров", ...), drawn by
// Zipf's law over a fixed shuffle of the lemmas, as the words of running text fall. A few English
// words with their forms come in among them. Lines are as the viewer's documents have them: CR
// LF, wrapped at 64 to 100 columns, indented paragraphs; with font changes and underline around
// words, now and then a font change inside a word, tabs, the character 255, hidden lines, and
// every tenth document a plain text file (*.txt) without markup.
//
// Usage: bench_search_archive DIRECTORY [DOCUMENTS [BYTES [QUERIES]]]
//        (20000 documents in DIRECTORY/archive, 1000000000 bytes in all, 1000 queries in
//        DIRECTORY/queries.txt in UTF-8, one a line; HUNSPELL_RU names another ru_RU.dic)
#include "random.h"
#include "render/cp866_unicode.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

double unit(Random& random) {
    return static_cast<double>(next_random(random) >> 11) * (1.0 / 9007199254740992.0);
}

// One suffix rule of the dictionary: strip, then add, where the word ends as condition says.
struct SuffixRule {
    std::string strip;
    std::string add;
    std::vector<std::string> condition; // one set of letters per position, "^..." for none of
};

// A word with its forms, each in CP866.
struct Lemma {
    std::vector<std::string> forms; // the lemma itself first
};

struct Vocabulary {
    std::vector<Lemma> lemmas;    // in the order of their ranks
    std::vector<double> rank_cdf; // Zipf's law over the ranks, cumulative
};

// The UTF-8 text as CP866; false when a character has no CP866 byte.
bool to_cp866(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        uint32_t c = b;
        size_t length = 1;
        if (b >= 0xE0 && i + 2 < text.size()) {
            c = (b & 0x0Fu) << 12 | (text[i + 1] & 0x3Fu) << 6 | (text[i + 2] & 0x3Fu);
            length = 3;
        } else if (b >= 0xC0 && i + 1 < text.size()) {
            c = (b & 0x1Fu) << 6 | (text[i + 1] & 0x3Fu);
            length = 2;
        }
        int found = -1;
        for (int k = 0x20; k < 256 && found < 0; ++k)
            if (CP866_UNICODE[k] == c) found = k;
        if (found < 0) return false;
        out += static_cast<char>(found);
        i += length;
    }
    return true;
}

// The positions of a condition such as "[^аеи]ть" or "ый": each a set of letters.
std::vector<std::string> parse_condition(const std::string& condition) {
    std::vector<std::string> sets;
    for (size_t i = 0; i < condition.size();) {
        if (condition[i] == '[') {
            size_t close = condition.find(']', i);
            if (close == std::string::npos) close = condition.size();
            sets.push_back(condition.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (condition[i] == '.') {
            sets.push_back("^");
            ++i;
        } else {
            sets.push_back(condition.substr(i, 1));
            ++i;
        }
    }
    return sets;
}

bool ends_as(const std::string& word, const std::vector<std::string>& condition) {
    if (condition.size() > word.size()) return false;
    size_t at = word.size() - condition.size();
    for (size_t k = 0; k < condition.size(); ++k) {
        const std::string& set = condition[k];
        char c = word[at + k];
        bool negated = !set.empty() && set[0] == '^';
        bool in = set.find(c, negated ? 1 : 0) != std::string::npos;
        if (in == negated) return false;
    }
    return true;
}

std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
        if (i < line.size() && line[i] == '\r') break;
    }
    return fields;
}

bool read_lines(const std::string& path, std::vector<std::string>& lines) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, file)) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    std::fclose(file);
    return true;
}

// Every rule of the affix file, by its flag, in CP866.
bool read_rules(const std::string& path, std::vector<SuffixRule> rules[128]) {
    std::vector<std::string> lines;
    if (!read_lines(path, lines)) return false;
    for (const std::string& line : lines) {
        std::vector<std::string> f = split_fields(line);
        if (f.size() < 5 || f[0] != "SFX") continue;
        unsigned char flag = static_cast<unsigned char>(f[1][0]);
        if (flag >= 128) continue;
        SuffixRule rule;
        std::string condition;
        if (!to_cp866(f[2] == "0" ? "" : f[2], rule.strip) ||
            !to_cp866(f[3] == "0" ? "" : f[3], rule.add) || !to_cp866(f[4], condition))
            continue;
        rule.add = rule.add.substr(0, rule.add.find('/'));
        rule.condition = parse_condition(condition);
        rules[flag].push_back(rule);
    }
    return true;
}

// A lemma is kept when it is two or more lower-case Russian letters and nothing else.
bool plain_russian(const std::string& cp866) {
    if (cp866.size() < 2) return false;
    for (unsigned char c : cp866)
        if (!((c >= 0xA0 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF) || c == 0xF1)) return false;
    return true;
}

// English words with their forms, for the English stemmer's share of the text.
const char* const ENGLISH[][4] = {
    {"contract", "contracts", "contracted", "contracting"},
    {"deliver", "delivers", "delivered", "delivery"},
    {"invoice", "invoices", "invoiced", "invoicing"},
    {"payment", "payments", "pay", "paid"},
    {"supply", "supplies", "supplied", "supplier"},
    {"report", "reports", "reported", "reporting"},
    {"order", "orders", "ordered", "ordering"},
    {"account", "accounts", "accounted", "accounting"},
};

bool read_vocabulary(Vocabulary& vocabulary) {
    const char* dictionary = std::getenv("HUNSPELL_RU");
    std::string dic = dictionary ? dictionary : "/usr/share/hunspell/ru_RU.dic";
    std::string aff = dic.substr(0, dic.size() - 4) + ".aff";
    static std::vector<SuffixRule> rules[128];
    std::vector<std::string> lines;
    if (!read_rules(aff, rules) || !read_lines(dic, lines) || lines.size() < 2) {
        std::fprintf(stderr, "bench_search_archive: cannot read %s (Debian's hunspell-ru)\n",
                     dic.c_str());
        return false;
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t slash = line.find('/');
        Lemma lemma;
        std::string word;
        if (!to_cp866(line.substr(0, slash), word) || !plain_russian(word)) continue;
        lemma.forms.push_back(word);
        if (slash != std::string::npos)
            for (size_t k = slash + 1; k < line.size(); ++k) {
                unsigned char flag = static_cast<unsigned char>(line[k]);
                if (flag >= 128) continue;
                for (const SuffixRule& rule : rules[flag]) {
                    if (!ends_as(word, rule.condition)) continue;
                    if (word.size() < rule.strip.size() ||
                        word.compare(word.size() - rule.strip.size(), std::string::npos,
                                     rule.strip) != 0)
                        continue;
                    std::string form = word.substr(0, word.size() - rule.strip.size()) + rule.add;
                    if (plain_russian(form) && std::find(lemma.forms.begin(), lemma.forms.end(),
                                                         form) == lemma.forms.end())
                        lemma.forms.push_back(form);
                }
            }
        vocabulary.lemmas.push_back(lemma);
    }
    // The ranks: a fixed shuffle, then the English words among the common ones.
    Random random{1866};
    std::vector<Lemma>& lemmas = vocabulary.lemmas;
    for (size_t i = lemmas.size(); i > 1; --i)
        std::swap(lemmas[i - 1], lemmas[below(random, static_cast<uint32_t>(i))]);
    size_t english_count = sizeof ENGLISH / sizeof ENGLISH[0];
    for (size_t e = 0; e < english_count; ++e) {
        Lemma lemma;
        for (const char* form : ENGLISH[e])
            lemma.forms.push_back(form);
        lemmas.insert(lemmas.begin() + static_cast<long>(200 + 97 * e), lemma);
    }
    double sum = 0;
    for (size_t r = 0; r < lemmas.size(); ++r) {
        sum += 1.0 / static_cast<double>(r + 1);
        vocabulary.rank_cdf.push_back(sum);
    }
    for (double& c : vocabulary.rank_cdf)
        c /= sum;
    return true;
}

const Lemma& draw_lemma(const Vocabulary& v, Random& random) {
    double u = unit(random);
    size_t rank = static_cast<size_t>(std::upper_bound(v.rank_cdf.begin(), v.rank_cdf.end(), u) -
                                      v.rank_cdf.begin());
    return v.lemmas[std::min(rank, v.lemmas.size() - 1)];
}

unsigned char upper_cp866(unsigned char c) {
    if (c >= 0xA0 && c <= 0xAF) return static_cast<unsigned char>(c - 0x20);
    if (c >= 0xE0 && c <= 0xEF) return static_cast<unsigned char>(c - 0x50);
    if (c == 0xF1) return 0xF0;
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    return c;
}

struct Writer {
    Random random;
    bool markup; // a Pisarel document; a text file has none
    bool sentence_start;
    bool paragraph_start;
};

// One word with what follows it: punctuation, now and then markup around it or inside it.
void append_word(const Vocabulary& v, Writer& w, std::string& out) {
    uint32_t mark = w.markup ? below(w.random, 400) : 1000;
    if (mark < 6) out += "\xFF" + std::string(1, static_cast<char>('1' + mark));
    if (mark >= 6 && mark < 10) out += "\xFF_";
    std::string word;
    if (below(w.random, 40) == 0) {
        int digits = 1 + static_cast<int>(below(w.random, 4));
        for (int k = 0; k < digits; ++k)
            word += static_cast<char>('0' + below(w.random, 10));
    } else {
        const Lemma& lemma = draw_lemma(v, w.random);
        // The lemma itself half the time, else one of its forms.
        size_t form =
            below(w.random, 2) ? 0 : below(w.random, static_cast<uint32_t>(lemma.forms.size()));
        word = lemma.forms[form];
        if (w.sentence_start)
            word[0] = static_cast<char>(upper_cp866(static_cast<unsigned char>(word[0])));
    }
    if (mark == 10 && word.size() >= 4) {
        // A font change inside the word: a reader sees one word, a byte search two pieces.
        size_t at = 1 + below(w.random, static_cast<uint32_t>(word.size() - 2));
        word = word.substr(0, at) +
               "\xFF"
               "2" +
               word.substr(at) +
               "\xFF"
               "0";
    }
    out += word;
    if (mark < 6)
        out += "\xFF"
               "0";
    if (mark >= 6 && mark < 10) out += "\xFF.";
    w.sentence_start = false;
    uint32_t stop = below(w.random, 100);
    if (stop < 8) {
        out += ',';
    } else if (stop < 14) {
        out += '.';
        w.sentence_start = true;
    } else if (stop == 14 && w.markup) {
        out += "\xFF\xFF"; // the character 255, a no-break space
    }
}

void append_line(const Vocabulary& v, Writer& w, std::string& out) {
    if (w.markup && below(w.random, 200) == 0) {
        // A hidden line: a writer's note that no reader sees.
        out += "\xFF\xE8";
        for (int k = 0; k < 6; ++k) {
            append_word(v, w, out);
            out += ' ';
        }
        out += "\r\n";
    }
    bool last_of_paragraph = below(w.random, 100) < 15;
    size_t width = last_of_paragraph ? 20 + below(w.random, 44) : 64 + below(w.random, 37);
    std::string line;
    if (w.paragraph_start) line = below(w.random, 10) == 0 ? "\t" : "     ";
    std::string word;
    for (;;) {
        word.clear();
        append_word(v, w, word);
        bool first_word = line.empty() || line.back() == ' ' || line.back() == '\t';
        if (line.size() + word.size() + 1 > width && line.size() >= 20) break;
        if (!first_word) line += ' ';
        line += word;
    }
    w.paragraph_start = last_of_paragraph;
    if (last_of_paragraph) w.sentence_start = true;
    out += line;
    out += "\r\n";
}

std::string folder_path(const std::string& directory, size_t index) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "/%03zu", index / 100);
    return directory + folder;
}

std::string document_path(const std::string& directory, size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "/doc%05zu.%s", index, index % 10 == 9 ? "txt" : "psr");
    return folder_path(directory, index) + name;
}

bool write_document(const Vocabulary& v, const std::string& directory, size_t index, size_t bytes) {
    Writer w{{0x5EA5C4ull * 1000003ull + index}, index % 10 != 9, true, true};
    std::string out;
    out.reserve(bytes + 256);
    while (out.size() < bytes)
        append_line(v, w, out);
    std::string path = document_path(directory, index);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && ok;
}

// Queries of the kinds people type: one word (common and rare), two words, a form of a word
// (found through its stem), a phrase, a prefix, OR and NOT.
std::string utf8_of(const std::string& cp866) {
    std::string out;
    for (unsigned char c : cp866) {
        unsigned char bytes[3];
        size_t n = utf8_encode(CP866_UNICODE[c], bytes);
        out.append(reinterpret_cast<char*>(bytes), n);
    }
    return out;
}

bool write_queries(const Vocabulary& v, const std::string& path, size_t count) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    Random random{2026};
    auto word = [&](bool rare) {
        const Lemma& lemma = rare ? v.lemmas[1000 + below(random, 20000)] : draw_lemma(v, random);
        return utf8_of(lemma.forms[below(random, static_cast<uint32_t>(lemma.forms.size()))]);
    };
    for (size_t i = 0; i < count; ++i) {
        std::string q;
        switch (i % 8) {
        case 0: q = word(false); break;
        case 1: q = word(true); break;
        case 2: q = word(false) + " " + word(false); break;
        case 3: q = word(false) + " " + word(true); break;
        case 4: q = "\"" + word(false) + " " + word(false) + "\""; break;
        case 5: {
            std::string w = word(true);
            q = w.substr(0, std::min<size_t>(w.size(), 8)) + "*"; // four Cyrillic letters
            break;
        }
        case 6: q = word(true) + " OR " + word(true); break;
        default: q = word(false) + " NOT " + word(false); break;
        }
        std::fprintf(file, "%s\n", q.c_str());
    }
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr,
                     "usage: bench_search_archive DIRECTORY [DOCUMENTS [BYTES [QUERIES]]]\n");
        return 2;
    }
    std::string directory = argv[1];
    size_t documents = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20000;
    double total = argc > 3 ? std::strtod(argv[3], nullptr) : 1e9;
    size_t queries = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1000;
    if (documents == 0) return 2;
    Vocabulary vocabulary;
    if (!read_vocabulary(vocabulary)) return 1;
    mkdir(directory.c_str(), 0777);
    std::string archive = directory + "/archive";
    mkdir(archive.c_str(), 0777);
    // Sizes from a quarter to 1.75 times the mean, by a generator of their own.
    std::vector<size_t> sizes(documents);
    Random size_random{20000};
    double mean = total / static_cast<double>(documents);
    for (size_t& size : sizes)
        size = static_cast<size_t>(mean * (0.25 + 1.5 * unit(size_random)));
    // The folders first, then the documents on every CPU.
    for (size_t i = 0; i < documents; i += 100)
        mkdir(folder_path(archive, i).c_str(), 0777);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < cpus; ++t)
        threads.emplace_back([&] {
            for (size_t i; (i = next++) < documents;)
                if (!write_document(vocabulary, archive, i, sizes[i])) failed = true;
        });
    for (std::thread& thread : threads)
        thread.join();
    if (failed || !write_queries(vocabulary, directory + "/queries.txt", queries)) {
        std::fprintf(stderr, "bench_search_archive: cannot write into %s\n", directory.c_str());
        return 1;
    }
    uint64_t bytes = 0;
    for (size_t size : sizes)
        bytes += size;
    std::printf("%zu documents, about %.1f MB, %zu lemmas, %zu queries in %s\n", documents,
                static_cast<double>(bytes) / 1e6, vocabulary.lemmas.size(), queries,
                archive.c_str());
    return 0;
}
