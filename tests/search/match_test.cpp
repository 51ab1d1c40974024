// The patterns and their matches in visible text: literal text in every case mode, ё and е,
// whole words, several patterns, and regular expressions through PCRE2.
#include "search/search_model.h"

#include "search/line_match.h"
#include "search/pcre2/pcre2_engine.h"
#include "search/search_pattern.h"

#include <gtest/gtest.h>

namespace {

// CP866 has one byte for each character, so the byte offsets that the search returns can be
// compared with wanted as they are.
struct MatchCase {
    const char* name;
    std::vector<std::string> patterns;
    SearchOptions options;
    std::string line;                        // UTF-8, converted to CP866
    std::vector<std::pair<int, int>> wanted; // the matches, in characters
};

SearchOptions with(CaseMode mode, bool yo = false, bool words = false, bool fixed = false) {
    SearchOptions options;
    options.case_mode = mode;
    options.yo_is_ye = yo;
    options.whole_words = words;
    options.fixed_strings = fixed;
    return options;
}

// Takes the patterns through the whole cycle: prepare, match, release. A refused pattern is
// reported with EXPECT_TRUE because ASSERT_TRUE cannot stand in a function that returns a value,
// so the matching goes on even then.
std::vector<std::pair<int, int>> matches_of(const std::vector<std::string>& patterns,
                                            const SearchOptions& options,
                                            const std::string& chars) {
    Searcher searcher;
    std::string error;
    EXPECT_TRUE(prepare_search(patterns, options, &PCRE2_ENGINE, &searcher, &error)) << error;
    MatchScratch scratch;
    std::vector<LineMatch> found;
    find_line_matches(searcher, chars.data(), chars.size(), &scratch, &found);
    // found is still read after the release; only the start and end offsets of each match are
    // taken from it.
    release_search(&searcher);
    std::vector<std::pair<int, int>> out;
    for (const LineMatch& m : found)
        out.push_back({static_cast<int>(m.start), static_cast<int>(m.end)});
    return out;
}

// Each wanted pair is a start and the place after the end. In the whole-words row кот_ and 1кот
// fail because an underscore and a digit count as parts of a word, while (кот) matches at 21 to
// 24. In котёк the match кот takes 0 to 3, so отёк, which would start at 1, is passed over. On аxб
// the expression x* gives an empty match at 0, x at 1 to 2, then empty ones at 2 and 3: the search
// has to step on after an empty match or it would never end.
TEST(LineMatches, TheTable) {
    const SearchOptions smart = with(CASE_SMART);
    const MatchCase cases[] = {
        {"case-blind Cyrillic",
         {"договор"},
         smart,
         "ДОГОВОР и Договор, договор",
         {{0, 7}, {10, 17}, {19, 26}}},
        {"case-blind Latin", {"abc"}, smart, "ABC aBc abc", {{0, 3}, {4, 7}, {8, 11}}},
        {"smart case: an upper-case letter",
         {"Договор"},
         smart,
         "ДОГОВОР Договор договор",
         {{8, 15}}},
        {"-s", {"договор"}, with(CASE_SENSITIVE), "ДОГОВОР договор", {{8, 15}}},
        {"-i with upper case", {"ДОГОВОР"}, with(CASE_BLIND), "договор", {{0, 7}}},
        {"every Cyrillic pair",
         {"абвгдеёжзийклмнопрстуфхцчшщъыьэюя"},
         smart,
         "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
         {{0, 33}}},
        {"Ukrainian and Belarusian letters", {"єїў"}, smart, "ЄЇЎ", {{0, 3}}},
        {"ё is not е by default", {"ёлка"}, smart, "елка ёлка ЁЛКА", {{5, 9}, {10, 14}}},
        {"ё = е", {"елка"}, with(CASE_SMART, true), "елка ёлка ЁЛКА", {{0, 4}, {5, 9}, {10, 14}}},
        {"ё = е from ё", {"ёлка"}, with(CASE_SMART, true), "елка", {{0, 4}}},
        {"ё = е case-sensitive", {"Ёлка"}, with(CASE_SMART, true), "елка Елка ЁЛКА", {{5, 9}}},
        {"whole words",
         {"кот"},
         with(CASE_SMART, false, true),
         "кот котик скот кот_ (кот) 1кот",
         {{0, 3}, {21, 24}}},
        {"whole words after a failed place",
         {"аа"},
         with(CASE_SMART, false, true),
         "ааа аа",
         {{4, 6}}},
        {"several patterns", {"кот", "пёс"}, smart, "пёс и кот", {{0, 3}, {6, 9}}},
        {"several: the longer where two start", {"ко", "кот"}, smart, "кот", {{0, 3}}},
        {"several: overlap passed over", {"кот", "отёк"}, smart, "котёк", {{0, 3}}},
        {"not overlapping", {"аа"}, smart, "аааа", {{0, 2}, {2, 4}}},
        {"a character no document holds", {"日本"}, smart, "日本", {}},
        {"fixed strings", {"a.c"}, with(CASE_SMART, false, false, true), "abc a.c", {{4, 7}}},
        {"regex", {"дог.в[оа]р"}, smart, "ДОГОВАР договор", {{0, 7}, {8, 15}}},
        {"regex smart case", {"Дог.вор"}, smart, "договор Договор", {{8, 15}}},
        {"regex escapes are not upper case", {"\\Wкот\\S"}, smart, " КОТЫ", {{0, 5}}},
        {"regex \\w knows Cyrillic", {"\\w+"}, smart, "кот, пёс", {{0, 3}, {5, 8}}},
        {"regex \\b knows Cyrillic", {"\\bкот\\b"}, smart, "скот кот", {{5, 8}}},
        {"regex whole words", {"к.т"}, with(CASE_SMART, false, true), "скот кит", {{5, 8}}},
        {"regex ё = е", {"ел[к]а"}, with(CASE_SMART, true), "ёлка", {{0, 4}}},
        {"regex empty matches move on", {"x*"}, smart, "аxб", {{0, 0}, {1, 2}, {2, 2}, {3, 3}}},
        {"regex with pictures and 255", {"☺\u00A0"}, smart, "☺\u00A0", {{0, 2}}},
    };
    for (const MatchCase& c : cases) {
        // The line as the document holds it; the pictures of control bytes and U+00A0 are not
        // in the C library's CP866.
        std::string chars;
        // These two rows have their bytes written by hand. The question marks stand in the line
        // for characters that CP866 lacks: prepare_search has to accept such a pattern, and it
        // must then match nothing.
        if (c.line == "☺\u00A0")
            chars = "\x01\xFF";
        else if (c.line == "日本")
            chars = "??";
        else
            chars = cp866(c.line);
        EXPECT_EQ(matches_of(c.patterns, c.options, chars), c.wanted) << c.name;
    }
}

TEST(LineMatches, PatternsRefused) {
    struct Refused {
        std::vector<std::string> patterns;
        const char* message;
    } cases[] = {
        {{"\xC0\x80"}, "not UTF-8"},
        {{""}, "empty pattern"},
        {{"a(b"}, "not a valid regular expression"},
    };
    for (const Refused& c : cases) {
        Searcher searcher;
        std::string error;
        // With the default options a(b is read as an expression, and its unclosed group is what
        // makes it invalid. The message is looked for inside error, so the words round it may
        // change without breaking the test.
        EXPECT_FALSE(prepare_search(c.patterns, SearchOptions(), &PCRE2_ENGINE, &searcher, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Without the library only text is searched.
    Searcher searcher;
    std::string error;
    // The dot makes a.b an expression, which cannot be prepared with a null engine, while ab is
    // plain text and can. The searcher of the refused call is used again for the second, and one
    // release follows the success.
    EXPECT_FALSE(prepare_search({"a.b"}, SearchOptions(), nullptr, &searcher, &error));
    EXPECT_TRUE(prepare_search({"ab"}, SearchOptions(), nullptr, &searcher, &error));
    release_search(&searcher);
}

// Encodes only code points up to U+07FF, in one or two bytes, which covers the ASCII and Cyrillic
// of the tables here; a higher one would come out wrong, so a new row must stay within that range.
std::string utf8_of(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // The shift binds tighter than the |. For д, U+0434, the shift gives 0x10 and the low
            // six bits are 0x34, so the bytes are D0 B4.
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

TEST(RequiredLiteral, TheTable) {
    // The literal is text that every match must contain, so whatever may be absent is cut: the ы
    // of договоры? and the р of договор{0,2}, while {2} keeps one р. An alternation at the top
    // level leaves nothing, but one inside a group spares the text outside it. An empty result
    // claims nothing about the matches, and is also the answer for unbalanced brackets, (?x) and
    // \Q.
    const std::pair<std::u32string, std::u32string> cases[] = {
        {U"договор", U"договор"},
        {U"дог.вор", U"дог"}, // the first of the longest
        {U"договоры?", U"договор"},
        {U"договоры*", U"договор"},
        {U"договоры+", U"договоры"},
        {U"договор{0,2}", U"догово"},
        {U"договор{2}", U"договор"},
        {U"a{b", U"a{b"},
        {U"(до|за)говор", U"говор"},
        {U"до|за", U""},
        {U"[дз]оговор", U"оговор"},
        {U"[]a]bc", U"bc"},
        {U"\\bкот\\b", U"кот"},
        {U"\\p{Lu}кот", U"кот"},
        {U"\\x41кот", U"кот"},
        {U"\\.кот", U".кот"},
        {U"\\d+ руб", U" руб"},
        {U"(?x) к о т", U""},
        {U"\\Qa.b\\E", U""},
        {U"(?i)кот", U"кот"},
        {U"кот(", U""},
        {U"кот)", U""},
        {U"^кот$", U"кот"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_of(required_literal(c.first)), utf8_of(c.second)) << utf8_of(c.first);
}

// The second argument says whether the pattern is an expression. When it is true, the capitals in
// \W, \S and \p{Lu} belong to escapes and do not count, but the Ё after \W still does.
TEST(SmartCase, UpperCaseLetters) {
    EXPECT_TRUE(pattern_has_upper_case(U"Кот", false));
    EXPECT_TRUE(pattern_has_upper_case(U"\\W", false));
    EXPECT_FALSE(pattern_has_upper_case(U"\\W\\S\\p{Lu}кот", true));
    EXPECT_TRUE(pattern_has_upper_case(U"\\WЁ", true));
    EXPECT_FALSE(pattern_has_upper_case(U"кот 1", true));
}

} // namespace
