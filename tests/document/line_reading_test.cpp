// The two readings of a file: the lines the DOS reading drops, counted by cause, and the whole
// reading that keeps them. Runs natively and under Wine.
#include "document/document_loader.h"
#include "document/line_list.h"
#include "document/load_feed.h"
#include "document/test_knobs.h"
#include "support/reading_model.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs the same bytes through the loader by three routes, from memory, from a file on disk and in
// pieces through a load feed, and reduces each load to its line texts and its counts of dropped
// lines. The table test holds both the models and the loader to answers written by hand. The
// random test then takes the models' word for files too large to spell out. Each route takes the
// texts out before it frees the list, so a result outlives the list's storage.
struct Reading {
    Lines lines;
    DroppedLines dropped;
};

Reading read_bytes(const std::string& bytes, bool whole_lines, size_t read_size = 0) {
    LineList list{nullptr};
    // The counts start at -1, which no real count can be, so a load that leaves one unset fails
    // the comparison later.
    LineReading reading{whole_lines, {-1, -1, -1}};
    EXPECT_EQ(load_document_bytes(&list, bytes.data(), bytes.size(), read_size, nullptr, nullptr,
                                  &reading),
              LOAD_COMPLETE);
    Reading read{line_texts(list), reading.dropped};
    EXPECT_EQ(count_lines(&list), static_cast<int32_t>(read.lines.size()));
    free_lines(&list);
    EXPECT_EQ(document_blocks_in_use(), 0);
    return read;
}

Reading read_file_at(const std::string& bytes, bool whole_lines) {
    std::string path = write_temp_file("reading.txt", bytes);
    LineList list{nullptr};
    LineReading reading{whole_lines, {-1, -1, -1}};
    EXPECT_EQ(load_document(&list, path.c_str(), nullptr, nullptr, &reading), LOAD_COMPLETE);
    Reading read{line_texts(list), reading.dropped};
    free_lines(&list);
    std::remove(path.c_str());
    return read;
}

// Here the caller pushes the bytes, so piece sets how the text is cut, within the room the feed
// offers.
Reading read_fed(const std::string& bytes, bool whole_lines, size_t piece) {
    LineList list{nullptr};
    LoadFeed* feed = start_load_feed(&list, bytes.size(), whole_lines);
    EXPECT_NE(feed, nullptr);
    size_t at = 0, room = 0;
    // Only a null from load_feed_room ends this loop. Once the bytes run out, got is 0 and the
    // feed is told so, which also happens at once for an empty text.
    while (char* into = load_feed_room(feed, &room)) {
        size_t got = std::min({room, piece, bytes.size() - at});
        std::memcpy(into, bytes.data() + at, got);
        at += got;
        load_feed_took(feed, got);
    }
    Reading read{{}, {-1, -1, -1}};
    // The result and the counts come from this call, so the list is read only after it.
    EXPECT_EQ(finish_load_feed(feed, false, &read.dropped), LOAD_COMPLETE);
    read.lines = line_texts(list);
    free_lines(&list);
    EXPECT_EQ(document_blocks_in_use(), 0);
    return read;
}

std::string dropped_text(const DroppedLines& d) {
    return std::to_string(d.unterminated) + " unterminated, " + std::to_string(d.long_lines) +
           " long, " + std::to_string(d.nul_lines) + " with a NUL";
}

// Gives the model's counts the same wording as the loader's, so the two types compare as text and
// a mismatch shows all three counts.
std::string dropped_text(const ModelDropped& d) {
    return dropped_text(DroppedLines{d.unterminated, d.long_lines, d.nul_lines});
}

std::string repeat(char c, size_t n) {
    return std::string(n, c);
}

TEST(LineReading, CountsTheLinesTheDosReadingDropsAndTheWholeReadingKeepsThem) {
    const std::string x600 = repeat('x', 600), x511 = repeat('y', 511), x510 = repeat('z', 510);
    // The DOS reading takes at most 511 bytes at a time, with CR LF counting as one. So 600 bytes
    // leave a last piece of 600 - 511 = 89, 511 bytes leave an empty one, and 510 bytes with their
    // line end just fit. The whole reading turns a NUL into a space.
    const struct {
        const char* name;
        std::string bytes;
        // Both readings must report these same counts. A line counts under one cause at most: a
        // long line with a NUL is only long, and a line the whole reading hides is not counted.
        DroppedLines dropped;
        Lines dos;
        Lines whole;
    } cases[] = {
        {"nothing dropped", "a\r\nb\n", {0, 0, 0}, {"a", "b"}, {"a", "b"}},
        {"an empty file", "", {0, 0, 0}, {}, {}},
        {"no final line feed", "abc\ndef", {1, 0, 0}, {"abc"}, {"abc", "def"}},
        {"only an unterminated line", "abc", {1, 0, 0}, {}, {"abc"}},
        {"unterminated before Ctrl+Z",
         "a\r\nb\x1A"
         "c\n",
         {1, 0, 0},
         {"a"},
         {"a", "b"}},
        {"a line feed before Ctrl+Z",
         "a\n\x1A"
         "b",
         {0, 0, 0},
         {"a"},
         {"a"}},
        {"a lone CR at the end", "a\nb\r", {1, 0, 0}, {"a"}, {"a", "b\r"}},
        {"a hidden unterminated line", "a\n\xFF\xE8note", {0, 0, 0}, {"a"}, {"a"}},
        {"600 bytes", x600 + "\r\n", {0, 1, 0}, {repeat('x', 89)}, {x600}},
        {"511 bytes", x511 + "\n", {0, 1, 0}, {""}, {x511}},
        {"510 bytes and CR LF", x510 + "\r\n", {0, 0, 0}, {x510}, {x510}},
        {"two long lines and no final line feed",
         x600 + "\n" + x511 + "\nend",
         {1, 2, 0},
         {repeat('x', 89), ""},
         {x600, x511, "end"}},
        {"a long unterminated line", "a\n" + x600, {1, 0, 0}, {"a"}, {"a", x600}},
        {"a NUL", std::string("a\nb\0c\nd\n", 8), {0, 0, 1}, {"a", "d"}, {"a", "b c", "d"}},
        {"a NUL in a long line's dropped piece",
         std::string("\0", 1) + x600 + "\n",
         {0, 1, 0},
         {repeat('x', 90)},
         {" " + x600}},
        {"a NUL in a long line's end", x600 + std::string("\0\n", 2), {0, 1, 0}, {}, {x600 + " "}},
        {"a hidden line with a NUL", std::string("\xFF\xE8\0\n", 4), {0, 0, 0}, {}, {}},
        {"a long hidden line", "\xFF\xE8" + x600 + "\n", {0, 0, 0}, {repeat('x', 91)}, {}},
        {"a long line whose end piece looks hidden",
         repeat('a', 511) + "\xFF\xE8"
                            "end\n",
         {0, 1, 0},
         {},
         {repeat('a', 511) + "\xFF\xE8"
                             "end"}},
    };
    for (const auto& c : cases) {
        // The models are checked before the loader, and a wrong one stops the test, since the
        // random test has nothing else to compare with.
        ASSERT_EQ(model_lines(c.bytes), c.dos) << c.name;
        ASSERT_EQ(whole_model_lines(c.bytes, WHOLE_LINE_PIECE), c.whole) << c.name;
        ASSERT_EQ(dropped_text(model_dropped(c.bytes)), dropped_text(c.dropped)) << c.name;
        for (bool whole : {false, true}) {
            const Lines& expected = whole ? c.whole : c.dos;
            // Reads of 1 and 3 bytes part pairs such as CR LF and \xFF\xE8, so the loader must
            // carry its state from one read to the next.
            for (size_t read_size : {size_t(0), size_t(1), size_t(3), size_t(512)}) {
                Reading read = read_bytes(c.bytes, whole, read_size);
                EXPECT_EQ(read.lines, expected) << c.name << ", whole " << whole;
                EXPECT_EQ(dropped_text(read.dropped), dropped_text(c.dropped))
                    << c.name << ", whole " << whole << ", reads of " << read_size;
            }
            Reading read = read_file_at(c.bytes, whole);
            EXPECT_EQ(read.lines, expected) << c.name << " from a file, whole " << whole;
            EXPECT_EQ(dropped_text(read.dropped), dropped_text(c.dropped)) << c.name;
        }
    }
}

// Random files of every kind of line, the long ones across read and block boundaries and some
// longer than a whole line's piece, read both ways on every vector path and with reads cut
// anywhere, against the model of each reading.
TEST(LineReading, BothReadingsMatchTheirModelsOnRandomFiles) {
    // The fixed seed gives the same files on every run. Adding or removing a call to random
    // changes everything generated after it.
    std::mt19937 random(866);
    const char rich[] = {'\r', '\r', '\0', '\xFF', '\xE8', '\t', 'a', '\n'};
    auto line_of = [&](size_t length, bool nul, bool ctrl_z) {
        // About one line in twelve starts as a hidden line. The two bytes count towards length,
        // but a length of 0 or 1 still gives both.
        std::string line = random() % 12 == 0 ? "\xFF\xE8" : "";
        while (line.size() < length) {
            // Three bytes in four fall in 0x80 to 0xEF, so past the prefix \xFF comes only from
            // rich, as do the CRs, tabs and NULs.
            char c = random() % 4 ? static_cast<char>(0x80 + random() % 0x70)
                                  : rich[random() % sizeof rich];
            // A stray line feed would split the line and spoil its intended length.
            if (c == '\n' || (c == '\0' && !nul)) c = 'b';
            line += c;
        }
        // The line must not be empty here; the one caller passes 700, which puts the Ctrl+Z at
        // index 350.
        if (ctrl_z) line[line.size() / 2] = '\x1A';
        return line;
    };
    // Twelve files pair each of the three vector limits with each of the four endings exactly
    // once, as 3 and 4 share no factor.
    for (int file = 0; file < 12; ++file) {
        std::string text;
        const size_t size = file % 3 == 2 ? 3 * WHOLE_LINE_PIECE : 300000;
        while (text.size() < size) {
            const int kind = static_cast<int>(random() % 40);
            // Kind 0 lands within two bytes of WHOLE_LINE_PIECE, kind 1 runs from there to almost
            // three times it, and kinds 2 to 5 give 505 to 1604 bytes, around and past the
            // 511-byte limit.
            size_t length = kind == 0   ? WHOLE_LINE_PIECE - 2 + random() % 5
                            : kind == 1 ? WHOLE_LINE_PIECE + random() % (2 * WHOLE_LINE_PIECE)
                            : kind < 6  ? 505 + random() % 1100
                                        : random() % 90;
            // The smaller files swap the huge lines for ones of 509 to 538 bytes, close to the DOS
            // limit.
            if (kind < 2 && file % 3 != 2) length = 509 + random() % 30;
            text += line_of(length, random() % 32 == 0, false);
            text += random() % 3 ? "\r\n" : "\n";
        }
        // Files end in turn with a line feed, a short or long unterminated line, or a Ctrl+Z in
        // a line.
        if (file % 4 == 1) text += line_of(random() % 40, false, false);
        if (file % 4 == 2) text += line_of(600 + random() % 2000, true, false);
        // The text ends at the Ctrl+Z, so the first half of this line is unterminated and "after"
        // must not appear.
        if (file % 4 == 3) text += line_of(700, false, true) + "\nafter\n";
        const Lines dos = model_lines(text);
        const Lines whole = whole_model_lines(text, WHOLE_LINE_PIECE);
        const std::string dropped = dropped_text(model_dropped(text));
        const int widest = file % 3;
        set_loader_vector_limit(widest);
        for (bool as_whole : {false, true}) {
            const Lines& expected = as_whole ? whole : dos;
            const size_t read_size = random() % 2 ? LOAD_READ_SIZE : 1 + random() % 70000;
            Reading read = read_bytes(text, as_whole, read_size);
            // Compared as a bool so that a failure prints the settings and line counts instead of
            // the lines themselves.
            EXPECT_EQ(read.lines == expected, true)
                << "file " << file << ", whole " << as_whole << ", reads of " << read_size
                << ", vector limit " << widest << ": " << read.lines.size() << " lines, "
                << expected.size() << " expected";
            EXPECT_EQ(dropped_text(read.dropped), dropped) << "file " << file;
            Reading fed = read_fed(text, as_whole, 1 + random() % 9000);
            EXPECT_EQ(fed.lines == expected, true) << "fed file " << file << ", whole " << as_whole;
            EXPECT_EQ(dropped_text(fed.dropped), dropped) << "fed file " << file;
        }
        // Puts the highest limit back for later tests. The checks above are EXPECTs, not ASSERTs,
        // so a failure still reaches this line.
        set_loader_vector_limit(2);
    }
}

} // namespace
