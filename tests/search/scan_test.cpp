// The scan of whole files against the model: generated documents whose lines are of every kind
// the viewer knows (markup inside words, hidden lines, lines with NUL, long lines cut into
// pieces, CR LF and LF, a Ctrl+Z with text after it), the hits the same, with their lines,
// view lines and columns.
#include "search/search_model.h"

#include "search/file_scan.h"
#include "search/pcre2/pcre2_engine.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <iconv.h>
#include <random>
#include <tuple>

namespace {

// number, view_line, column (the first cell), start, end (characters)
typedef std::tuple<int64_t, int32_t, int32_t, uint32_t, uint32_t> Hit;

// Gives one char32_t for each byte, so an index into the result is also an index into the CP866
// text. UTF-32LE is named with its byte order because plain UTF-32 may put a byte order mark
// first, which would shift every position; the cast relies on a little-endian machine.
std::u32string wide(const std::string& cp866_text) {
    iconv_t cd = iconv_open("UTF-32LE", "CP866");
    std::u32string out(cp866_text.size(), U'\0');
    char* in = const_cast<char*>(cp866_text.data());
    size_t in_left = cp866_text.size();
    char* o = reinterpret_cast<char*>(&out[0]);
    size_t out_left = out.size() * 4;
    iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    return out;
}

// towlower follows LC_CTYPE, so Cyrillic is lowered only once the fixture has set its locale. It
// maps one character to one, so positions stay as they were.
std::u32string lowered(std::u32string text) {
    for (char32_t& c : text)
        c = static_cast<char32_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

// The hits of case-blind text patterns (none overlapping one another) in the model's lines.
std::vector<Hit> model_hits(const std::string& file, const std::vector<std::string>& patterns,
                            bool with_hidden) {
    std::vector<Hit> hits;
    for (const ModelLine& line : model_file_lines(file, with_hidden)) {
        // Offsets are found in the visible characters, with the markup already taken out, and
        // columns is indexed by those same offsets.
        ModelText text = model_visible_text(line.bytes);
        std::u32string visible = lowered(wide(text.chars));
        std::vector<std::pair<size_t, size_t>> found;
        for (const std::string& pattern : patterns) {
            std::u32string p = lowered(wide(cp866(pattern)));
            // Going on from at + p.size() keeps the matches of one pattern apart. An empty pattern
            // would never advance, so none may be passed.
            for (size_t at = visible.find(p); at != std::u32string::npos;
                 at = visible.find(p, at + p.size()))
                found.push_back({at, at + p.size()});
        }
        // The patterns were searched one after another, while the scan reports a line's matches
        // from left to right; without the sort, equal hits would compare as different with two
        // patterns.
        std::sort(found.begin(), found.end());
        for (const auto& f : found)
            hits.push_back(Hit{line.number, line.view_line, text.columns[f.first],
                               static_cast<uint32_t>(f.first), static_cast<uint32_t>(f.second)});
    }
    return hits;
}

// The visit for scan_file_bytes, with the vector to fill as its context. It copies what it needs
// out of the line during the call, and true asks for the next line.
bool collect(void* context, const MatchedLine& line) {
    std::vector<Hit>* hits = static_cast<std::vector<Hit>*>(context);
    for (const LineMatch& m : *line.matches)
        hits->push_back(Hit{line.line.number, line.line.view_line, line.text->columns[m.start],
                            m.start, m.end});
    return true;
}

std::vector<Hit> scan_hits(const std::string& file, const std::vector<std::string>& patterns,
                           SearchOptions options) {
    Searcher searcher;
    std::string error;
    EXPECT_TRUE(prepare_search(patterns, options, &PCRE2_ENGINE, &searcher, &error)) << error;
    ScanScratch scratch;
    // The scratch is prepared from the searcher, so this comes after prepare_search and before the
    // scan.
    prepare_scan_scratch(searcher, &scratch);
    std::vector<Hit> hits;
    scan_file_bytes(searcher, reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                    ScanNeeds{true, true}, &scratch, collect, &hits);
    release_search(&searcher);
    return hits;
}

const char* const WORDS[] = {"поставка", "товар", "счёт", "сторона", "оплата", "срок",
                             "Москва",   "ООО",   "цена", "пункт",   "акт",    "dogovor"};

// A word of the target in some case, split by markup anywhere in it, or not.
std::string target_word(std::mt19937& random, const std::string& word) {
    // Half of the time the word is replaced by договор in capitals or with a capital first letter,
    // whatever was passed, so договор is the only word that fits here.
    std::string cp = cp866(word);
    switch (random() % 4) {
    case 0: cp = cp866("ДОГОВОР"); break;
    case 1: cp = cp866("Договор"); break;
    default: break;
    }
    // Some literals are cut after \xFF because a hex escape takes in every hex digit that follows:
    // written together, \xFF1 would be one escape too large for a char.
    static const char* const CODES[] = {"\xFF"
                                        "1",
                                        "\xFF_",
                                        "\xFF.",
                                        "\xFF"
                                        "9",
                                        "\xFF\x80",
                                        "\xFF"
                                        "0\xFF_"};
    int splits = static_cast<int>(random() % 3);
    for (int k = 0; k < splits; ++k) {
        // The + 1 lets a code also land before the first byte or after the last. A second code may
        // fall inside the first.
        size_t at = random() % (cp.size() + 1);
        cp.insert(at, CODES[random() % 6]);
    }
    return cp;
}

std::string generated_file(std::mt19937& random, int lines) {
    std::string file;
    for (int k = 0; k < lines; ++k) {
        std::string line;
        // Values 0 to 3 each make one special kind of line; the other 16 of the 20 leave it
        // ordinary.
        int kind = static_cast<int>(random() % 20);
        if (kind == 0) line = "\xFF\xE8";                             // hidden
        if (kind == 1) line = std::string(511 + random() % 600, 'x'); // pieces dropped
        int words = static_cast<int>(random() % 8);
        for (int w = 0; w < words; ++w) {
            if (random() % 5 == 0)
                line += target_word(random, "договор");
            else
                line += cp866(WORDS[random() % (sizeof WORDS / sizeof WORDS[0])]);
            line += random() % 6 == 0 ? "\t" : random() % 9 == 0 ? "\xFF\xFF" : " ";
        }
        // The length has to be given: built from the literal alone, the string would end at the
        // NUL and add nothing.
        if (kind == 2) line += std::string("\0", 1); // the line is dropped
        if (kind == 3) line += "\r";                 // a CR that stays before CR LF
        file += line;
        file += random() % 2 ? "\r\n" : "\n";
    }
    if (random() % 3 == 0) file += cp866("договор без конца строки");
    if (random() % 5 == 0) file += "\x1A" + cp866("договор после конца\r\n");
    return file;
}

class ScanAgainstModel : public ::testing::Test {
  protected:
    // Runs once before the tests of this fixture, and the locale then holds for the whole process.
    static void SetUpTestSuite() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

TEST_F(ScanAgainstModel, GeneratedFiles) {
    // A fixed seed gives the same files on each run, so the n printed on a failure is enough to
    // find the file again. One more call of random in the generator changes all that follows, and
    // with it the counts tested at the end.
    std::mt19937 random(32);
    SearchOptions shown, hidden;
    hidden.hidden = true;
    size_t hits = 0, hidden_hits = 0, split_hits = 0;
    for (int n = 0; n < 300; ++n) {
        std::string file = generated_file(random, 1 + n % 60);
        std::vector<Hit> model = model_hits(file, {"договор"}, false);
        hits += model.size();
        hidden_hits += model_hits(file, {"договор"}, true).size() - model.size();
        // Counts the hits on lines that hold a 0xFF byte but not договор in one piece in their raw
        // bytes. The model is run on each such line alone, with an LF added to end it.
        for (const ModelLine& line : model_file_lines(file, false))
            if (line.bytes.find('\xFF') != std::string::npos &&
                wide(line.bytes).find(wide(cp866("договор"))) == std::u32string::npos)
                split_hits += model_hits(line.bytes + "\n", {"договор"}, false).size();
        for (int vector = 0; vector <= 1; ++vector) {
            // Both settings are held to the model rather than to each other, so a mistake common
            // to the two would still show.
            set_key_scan_vector_limit(vector);
            ASSERT_EQ(scan_hits(file, {"договор"}, shown), model_hits(file, {"договор"}, false))
                << n;
            ASSERT_EQ(scan_hits(file, {"договор"}, hidden), model_hits(file, {"договор"}, true))
                << n;
            ASSERT_EQ(scan_hits(file, {"договор", "товар"}, shown),
                      model_hits(file, {"договор", "товар"}, false))
                << n;
            ASSERT_EQ(scan_hits(file, {"ООО"}, shown), model_hits(file, {"ООО"}, false)) << n;
        }
    }
    set_key_scan_vector_limit(1);
    // The files hold hits of every kind.
    EXPECT_GT(hits, 1000u);
    // Two empty lists are equal, so the comparisons above would pass on files without hits; these
    // floors keep the generator from drifting there.
    EXPECT_GT(hidden_hits, 20u);
    EXPECT_GT(split_hits, 200u);
}

// Expressions reach the same lines: through their literal text, and with none (every line tried).
TEST_F(ScanAgainstModel, ExpressionsFindWhatTextFinds) {
    std::mt19937 random(866);
    SearchOptions options;
    for (int n = 0; n < 100; ++n) {
        std::string file = generated_file(random, 40);
        // The plain-text hits are the measure here, and GeneratedFiles has compared that kind of
        // search with the model.
        std::vector<Hit> text = scan_hits(file, {"договор"}, options);
        EXPECT_EQ(scan_hits(file, {"догов.р"}, options), text) << n;
        EXPECT_EQ(scan_hits(file, {"(д)оговор"}, options), text) << n;
        // The first alternative wins, so each договор is matched as до, at 0 to 2 instead of 0 to
        // 7. The hits therefore differ in their ends and only their number can be compared.
        EXPECT_EQ(scan_hits(file, {"до|договор"}, options).size() >= text.size(), true) << n;
    }
}

// A visit that asks to stop gets no more lines.
TEST_F(ScanAgainstModel, TheVisitStopsTheScan) {
    std::string file = cp866("договор\nдоговор\n");
    Searcher searcher;
    std::string error;
    // A null engine is enough, as the pattern is plain text.
    ASSERT_TRUE(prepare_search({"договор"}, SearchOptions(), nullptr, &searcher, &error));
    ScanScratch scratch;
    prepare_scan_scratch(searcher, &scratch);
    int visits = 0;
    scan_file_bytes(
        searcher, reinterpret_cast<const unsigned char*>(file.data()), file.size(),
        ScanNeeds{false, false}, &scratch,
        [](void* context, const MatchedLine&) {
            // The counter comes through context because a lambda with captures could not be passed
            // as a plain function pointer. Both lines of the file match, so a scan that ignored
            // the false would count 2.
            ++*static_cast<int*>(context);
            return false;
        },
        &visits);
    EXPECT_EQ(visits, 1);
    release_search(&searcher);
}

} // namespace
