// The visible text of lines against the model, for every markup code, and the lines of files
// against the model and the loader.
#include "search/search_model.h"

#include "document/line_list.h"
#include "document/document_loader.h"
#include "search/file_lines.h"
#include "search/visible_text.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const unsigned char* line_bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

struct VisibleCase {
    const char* name;
    std::string line;
    std::string chars;
    std::vector<int32_t> columns; // with the end column
};

// Takes the length explicitly, so that a NUL inside a literal stays in the string instead of
// ending it.
std::string s(const char* text, size_t n) {
    return std::string(text, n);
}

// The columns written by hand include the end column, so each list has one number more than chars.
// In "tab after markup" the two codes take no cells: a and b stand at 0 and 1, the tab at 2, c at
// 8, and the line ends at 9.
TEST(VisibleText, EveryMarkupCode) {
    std::vector<VisibleCase> cases = {
        {"plain", "abc", "abc", {0, 1, 2, 3}},
        {"empty", "", "", {0}},
        {"fonts",
         "\xFF"
         "0a\xFF"
         "1b\xFF"
         "2c\xFF"
         "3d\xFF"
         "4e\xFF"
         "5f\xFF"
         "6g\xFF"
         "7h\xFF"
         "8i\xFF"
         "9j",
         "abcdefghij",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"underline on and off", "a\xFF_b\xFF.c", "abc", {0, 1, 2, 3}},
        {"doubled escape",
         "a\xFF\xFF"
         "b",
         "a\xFF"
         "b",
         {0, 1, 2, 3}},
        {"unlisted codes",
         "\xFF\xE8"
         "a\xFF"
         "Ab\xFF\x01"
         "c\xFF\t",
         "abc",
         {0, 1, 2, 3}},
        {"escape last", "ab\xFF", "ab", {0, 1, 2}},
        {"lone escape", "\xFF", "", {0}},
        {"tab", "a\tb", "a\tb", {0, 1, 8, 9}},
        {"tab at a stop", "12345678\tx", "12345678\tx", {0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 17}},
        {"tab after markup",
         "\xFF"
         "1ab\xFF_\t"
         "c",
         "ab\tc",
         {0, 1, 2, 8, 9}},
        {"split word",
         cp866("до") +
             "\xFF"
             "1" +
             cp866("го") + "\xFF_" + cp866("вор"),
         cp866("договор"),
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"escape before escape code",
         "\xFF\xFF\xFF"
         "1x",
         "\xFFx",
         {0, 1, 2}},
        {"three escapes at end", "a\xFF\xFF\xFF", "a\xFF", {0, 1, 2}},
    };
    // The program and the model are each held against the values written by hand, so a mistake
    // shared by both would still show. Offsets have no values by hand and are compared only
    // between the two.
    for (const VisibleCase& c : cases) {
        VisibleText text;
        visible_text(line_bytes(c.line), c.line.size(), &text);
        ModelText model = model_visible_text(c.line);
        EXPECT_EQ(text.chars, c.chars) << c.name;
        EXPECT_EQ(text.columns, c.columns) << c.name;
        EXPECT_EQ(model.chars, c.chars) << c.name << " (model)";
        EXPECT_EQ(model.columns, c.columns) << c.name << " (model)";
        EXPECT_EQ(text.offsets, model.offsets) << c.name;
        std::string chars;
        append_visible_chars(line_bytes(c.line), c.line.size(), &chars);
        EXPECT_EQ(chars, c.chars) << c.name;
        // Any 0xFF at all counts as markup here, even a lone one at the end that shows nothing.
        EXPECT_EQ(has_markup(line_bytes(c.line), c.line.size()),
                  c.line.find('\xFF') != std::string::npos)
            << c.name;
    }
}

// Lines of random bytes weighted to the markup's: every code, escapes at the ends, tabs.
std::string random_line(std::mt19937& random, size_t length) {
    // Repeating a byte in this list is what makes it likelier: the escape stands four times and
    // the tab twice, so doubled escapes and tabs after codes come up often.
    static const char pieces[] = "\xFF\xFF\xFF\xFF\t\t01239_.\xE8"
                                 "ab \xA0\xAE";
    std::string line;
    // sizeof counts the literal's closing NUL, so the last real piece is at sizeof pieces - 2.
    // Starting the other distribution at 1 keeps NUL out as well, so no line made here holds one.
    std::uniform_int_distribution<size_t> pick(0, sizeof pieces - 2);
    std::uniform_int_distribution<int> any(1, 255);
    for (size_t k = 0; k < length; ++k)
        line.push_back(k % 7 == 3 ? static_cast<char>(any(random)) : pieces[pick(random)]);
    return line;
}

// Lengths run from 0 to 39, so empty lines are covered too. The seed is fixed, so a failing n
// names the same line on the next run with the same library. The asserts stop at the first
// mismatch rather than repeat it for thousands of lines.
TEST(VisibleText, RandomLinesAgainstTheModel) {
    std::mt19937 random(866);
    for (int n = 0; n < 3000; ++n) {
        std::string line = random_line(random, static_cast<size_t>(n % 40));
        VisibleText text;
        visible_text(line_bytes(line), line.size(), &text);
        ModelText model = model_visible_text(line);
        ASSERT_EQ(text.chars, model.chars) << n;
        ASSERT_EQ(text.offsets, model.offsets) << n;
        ASSERT_EQ(text.columns, model.columns) << n;
    }
}

// The line shows five characters: byte 0x01, a, ж, the doubled escape's 0xFF and 0xC4; the code
// for 1 shows nothing. In UTF-8 they take 3, 1, 2, 2 and 3 bytes, which gives the starts 0, 3, 4,
// 6 and 8, with the total, 11, as the closing entry.
TEST(VisibleText, Utf8WithItsStarts) {
    std::string line = "\x01"
                       "a" +
                       cp866("ж") +
                       "\xFF\xFF"
                       "\xFF"
                       "1\xC4";
    VisibleText text;
    visible_text(line_bytes(line), line.size(), &text);
    std::string u;
    std::vector<uint32_t> starts;
    visible_utf8(text, &u, &starts);
    EXPECT_EQ(u, "☺aж\u00A0─");
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 3, 4, 6, 8, 11}));
    // Converting the visible bytes without asking for starts must give the same text.
    std::string plain;
    cp866_to_utf8(text.chars.data(), text.chars.size(), &plain);
    EXPECT_EQ(plain, u);
}

// Gathers the cutter's lines in the model's own type, so both can be compared field by field. The
// bytes are copied by length, since a line is not taken to end with a NUL.
std::vector<ModelLine> cut(const std::string& file, bool with_hidden) {
    std::vector<ModelLine> lines;
    FileLineCut at = start_file_lines(line_bytes(file), file.size());
    FileLine line;
    while (next_file_line(&at, &line, with_hidden))
        lines.push_back({std::string(reinterpret_cast<const char*>(line.bytes), line.length),
                         line.number, line.view_line, line.hidden});
    return lines;
}

// The size assert returns from this helper alone, which keeps the indexing below within both
// lists; the calling test goes on with its next comparison.
void expect_same_lines(const std::vector<ModelLine>& got, const std::vector<ModelLine>& want,
                       const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].bytes, want[k].bytes) << what << " line " << k;
        EXPECT_EQ(got[k].number, want[k].number) << what << " line " << k;
        EXPECT_EQ(got[k].view_line, want[k].view_line) << what << " line " << k;
        EXPECT_EQ(got[k].hidden, want[k].hidden) << what << " line " << k;
    }
}

TEST(FileLines, TheLoadersRules) {
    // 1022 is twice 511, so the y is the first byte of the third piece. That piece, 178 bytes
    // long, is all that should be left of the 1200.
    std::string long_line(1200, 'x');
    long_line[1022] = 'y';
    struct Case {
        const char* name;
        std::string file;
        std::vector<ModelLine> lines; // with hidden ones
    } cases[] = {
        {"lf and cr lf",
         "a\nb\r\nc\rd\n",
         {{"a", 1, 0, false}, {"b", 2, 1, false}, {"c\rd", 3, 2, false}}},
        {"no last feed", "a\nb", {{"a", 1, 0, false}}},
        {"ctrl z ends", "a\nb\x1A\nc\n", {{"a", 1, 0, false}}},
        {"hidden", "\xFF\xE8note\nb\n", {{"\xFF\xE8note", 1, 0, true}, {"b", 2, 0, false}}},
        {"nul", s("a\0b\nc\n", 6), {{"c", 2, 0, false}}},
        {"510 and 511",
         std::string(510, 'p') + "\r\n" + std::string(511, 'q') + "\nz\n",
         {{std::string(510, 'p'), 1, 0, false}, {"", 2, 1, false}, {"z", 3, 2, false}}},
        {"long line", long_line + "\n", {{long_line.substr(1022), 1, 0, false}}},
        {"hidden last piece",
         std::string(511, 'r') + "\xFF\xE8z\nw\n",
         {{"\xFF\xE8z", 1, 0, true}, {"w", 2, 0, false}}},
        {"empty lines", "\n\r\n\n", {{"", 1, 0, false}, {"", 2, 1, false}, {"", 3, 2, false}}},
    };
    // Each file is cut twice, with and without hidden lines. The shown list is the full one less
    // its hidden entries, with numbers and indexes untouched: leaving a line out must not renumber
    // the others.
    for (const Case& c : cases) {
        std::vector<ModelLine> shown;
        for (const ModelLine& l : c.lines)
            if (!l.hidden) shown.push_back(l);
        expect_same_lines(cut(c.file, true), c.lines, c.name);
        expect_same_lines(cut(c.file, false), shown, c.name);
        expect_same_lines(model_file_lines(c.file, true), c.lines, std::string(c.name) + " model");
    }
}

// Random files of every line kind: the cut gives the model's lines, and its shown lines are the
// loader's, one for one.
TEST(FileLines, RandomFilesAgainstTheModelAndTheLoader) {
    std::mt19937 random(511);
    // Kinds 6 to 11 fall to the default, so about half the lines are random bytes and each special
    // kind takes about a twelfth.
    std::uniform_int_distribution<int> kind(0, 11);
    for (int n = 0; n < 200; ++n) {
        std::string file;
        int lines = n % 30;
        for (int k = 0; k < lines; ++k) {
            switch (kind(random)) {
            case 0: file += "\xFF\xE8hidden"; break;
            case 1: file += std::string(500 + static_cast<size_t>(k) * 7 % 600, 'L'); break;
            case 2: file += s("nul\0", 4); break;
            case 3: file += "lone\rcr"; break;
            case 4: break;
            case 5:
                // A Ctrl+Z ends the file for every reader, so this kind writes one in every tenth
                // file only; elsewhere it leaves the line empty, and the lines after it still get
                // tested.
                if (n % 10 == 0) file += "\x1A";
                break;
            default: file += random_line(random, 12);
            }
            // Every third line, from the first, ends in a bare line feed and the others in CR LF,
            // so one file mixes both endings.
            file += k % 3 ? "\r\n" : "\n";
        }
        // A tail without a line feed, which neither the cut nor the model should give as a line.
        if (n % 4 == 0) file += "tail";
        expect_same_lines(cut(file, true), model_file_lines(file, true), "random");
        std::vector<ModelLine> shown = cut(file, false);
        expect_same_lines(shown, model_file_lines(file, false), "random");
        LineList list{nullptr};
        load_document_bytes(&list, file.data(), file.size(), 0);
        int32_t k = 0;
        // Walks the loader's list and the shown lines side by side. The assert on k catches a list
        // that is too long before it is used as an index, and the comparison after the loop
        // catches one that is too short.
        for (LineNode* node = list.head; node; node = node->next, ++k) {
            ASSERT_LT(static_cast<size_t>(k), shown.size());
            EXPECT_EQ(shown[static_cast<size_t>(k)].bytes, node->text);
            EXPECT_EQ(shown[static_cast<size_t>(k)].view_line, k);
        }
        EXPECT_EQ(static_cast<size_t>(k), shown.size());
        free_lines(&list);
    }
}

// Looks lines up by a pointer into their middle, not their start. The hidden second line counts in
// the file's numbers but not among the shown lines, so "three" is number 3 with index 1.
TEST(FileLines, TheLineThatHoldsAByte) {
    std::string file = "one\n\xFF\xE8hid\nthree\nfour";
    FileLineCut at = start_file_lines(line_bytes(file), file.size());
    FileLine line;
    ASSERT_TRUE(file_line_at(&at, line_bytes(file) + file.find("hre"), &line, false));
    EXPECT_EQ(line.number, 3);
    EXPECT_EQ(line.view_line, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.bytes), line.length), "three");
    // "four" has no line feed and so is no line; the lookup must fail even though the byte is in
    // the file.
    EXPECT_FALSE(file_line_at(&at, line_bytes(file) + file.find("our"), &line, false));
    // The lookups move the cursor forward, so it is started afresh before asking for an earlier
    // byte.
    at = start_file_lines(line_bytes(file), file.size());
    EXPECT_FALSE(file_line_at(&at, line_bytes(file) + file.find("hid"), &line, false));
    // Uses the same cursor on purpose: failing to find the hidden line must not carry it past the
    // next shown one.
    EXPECT_TRUE(file_line_at(&at, line_bytes(file) + file.find("hre"), &line, false));
}

} // namespace
