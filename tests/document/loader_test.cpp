// The document loader: which lines a file gives, and how a load reports its progress and stops.
// Runs natively and under Wine, where the C runtime's own text mode and fgets are the reference
// the loader's own translation must match.
#include "document/line_blocks.h"
#include "document/line_list.h"
#include "document/block_readying.h"
#include "document/test_knobs.h"
#include "document/document_loader.h"
#include "document/load_feed.h"
#include "document/line_find.h"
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

Lines load(const std::string& bytes) {
    std::string path = write_temp_file("loader.txt", bytes);
    Lines lines = load_lines(path);
    std::remove(path.c_str());
    return lines;
}

Lines load_from_memory(const std::string& bytes, size_t read_size) {
    LineList list{nullptr};
    EXPECT_EQ(load_document_bytes(&list, bytes.data(), bytes.size(), read_size), LOAD_COMPLETE);
    Lines lines = line_texts(list);
    free_lines(&list);
    EXPECT_EQ(document_blocks_in_use(), 0);
    return lines;
}

// The lines the plain loop gives: fgets into 512 bytes, in text mode, keeping each chunk that
// ends with its line feed, holds no NUL and does not begin 0xFF 0xE8. Under Windows the C
// runtime's own text mode and fgets give the chunks; natively the model of them does.
Lines reference_lines(const std::string& bytes) {
#if defined(_WIN32)
    std::vector<std::string> chunks;
    std::string path = write_temp_file("reference.txt", bytes);
    FILE* file = std::fopen(path.c_str(), "r");
    char buffer[512];
    // The rules read a chunk only up to its first NUL, as the string fgets returned.
    while (std::fgets(buffer, sizeof buffer, file))
        chunks.emplace_back(buffer);
    std::fclose(file);
    std::remove(path.c_str());
    Lines lines = kept_lines(chunks);
    // The model the native tests and the fuzz target go by must give what this loop gives.
    EXPECT_EQ(model_lines(bytes), lines) << "the reading model differs from the C runtime";
    return lines;
#else
    return model_lines(bytes);
#endif
}

struct LoaderCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

std::string repeat(char c, size_t n) {
    return std::string(n, c);
}

TEST(Loader, GivesTheLinesOfEachFile) {
    const LoaderCase cases[] = {
        {"empty file", "", {}},
        {"unterminated last line", "abc\ndef", {"abc"}},
        {"empty lines", "\n\nx\n", {"", "", "x"}},
        {"CR LF ends", "one\r\ntwo\r\n", {"one", "two"}},
        {"lone CR stays", "a\rb\n", {"a\rb"}},
        {"CR CR LF", "a\r\r\n", {"a\r"}},
        {"CR at the end", "a\nb\r", {"a"}},
        {"Ctrl+Z ends the text", bytes("a\nb\x1A\nc\n"), {"a"}},
        {"510 bytes", repeat('x', 510) + "\n", {repeat('x', 510)}},
        {"511 bytes give one empty line", repeat('x', 511) + "\n", {""}},
        {"600 bytes give the last 89",
         repeat('a', 511) + repeat('b', 89) + "\n",
         {repeat('b', 89)}},
        {"1022 bytes", repeat('x', 1022) + "\n", {""}},
        {"hidden line", "a\n\xFF\xE8hidden\nb\n", {"a", "b"}},
        {"0xFF 0xE9 is shown", "\xFF\xE9shown\n", {"\xFF\xE9shown"}},
        {"0xFF alone is shown", "\xFF\n", {"\xFF"}},
        {"hidden last piece of a long line", repeat('x', 511) + "\xFF\xE8zz\nc\n", {"c"}},
        {"NUL in the middle", bytes("a\nb\0c\nd\n"), {"a", "d"}},
        {"NUL first", bytes("\0abc\nd\n"), {"d"}},
        {"CR LF after a full chunk", repeat('x', 511) + "\r\n", {""}},
    };
    for (const LoaderCase& c : cases) {
        EXPECT_EQ(load(c.bytes), c.lines) << c.name;
        EXPECT_EQ(reference_lines(c.bytes), c.lines) << c.name << " (reference loop)";
        // Reads of one and two bytes cut every pair and chunk of the case.
        for (size_t read_size : {1, 2})
            EXPECT_EQ(load_from_memory(c.bytes, read_size), c.lines)
                << c.name << ", reads of " << read_size;
    }
}

TEST(Loader, MissingFileGivesAnEmptyList) {
    LineList list{nullptr};
    load_document(&list, temp_path("no-such-file.psr").c_str());
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(count_lines(&list), 0);
}

// Random text with every byte the rules care about, crossing the loader's read boundaries and
// its storage blocks, against the plain loop.
TEST(Loader, MatchesTheReferenceLoopOnMixedText) {
    std::mt19937 random(866);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\n', '\0', '\xFF', '\xE8', '\t', ' '};
    std::string text;
    while (text.size() < 3000000) {
        size_t length = random() % 16 == 0 ? random() % 1500 : random() % 90;
        for (size_t i = 0; i < length; ++i)
            text += random() % 8 ? static_cast<char>('A' + random() % 26)
                                 : alphabet[random() % sizeof alphabet];
        text += random() % 4 ? "\r\n" : "\n";
    }
    Lines loaded = load(text);
    EXPECT_GT(loaded.size(), 30000u);
    EXPECT_EQ(loaded, reference_lines(text));
}

// Each case is cut by a boundary of the file: its first part ends there. The file places them
// in turn across its 4 KiB boundaries, and since the number of cases is odd, every case is cut
// by a boundary of the loader's reads for any read size from 4 KiB to 256 KiB.
TEST(Loader, MatchesTheReferenceLoopAcrossReadBoundaries) {
    struct Cut {
        std::string before, after;
    };
    const Cut cuts[] = {
        {"ab\r", "\ncd\r\n"}, // a CR LF pair cut in two
        {"ab\r\n", "cd\r\n"},
        {"ab", "\r\ncd\r\n"},
        {"a\r", "b\r\n"}, // a lone CR stays
        {"\r", "\r\n"},
        {repeat('y', 511), repeat('z', 89) + "\r\n"}, // a 511-byte chunk ending there
        {repeat('y', 510) + "\r", "\n"},
        {repeat('y', 510), "\r\n"},
        {repeat('y', 511), "\r\n"},
        {repeat('y', 300), repeat('z', 211) + "\r\n"},
        {repeat('y', 1000), repeat('z', 21) + "\r\n"},
        {"\xFF", "\xE8hidden\r\n"},
        {"ab\r\n\r", "\n"},
        {"ab", bytes("\0cd\r\n")},
        {bytes("a\0b"), "cd\r\n"},
    };
    constexpr size_t CUTS = sizeof cuts / sizeof cuts[0];
    std::string text;
    for (size_t k = 1; k <= CUTS * 64; ++k) {
        const Cut& cut = cuts[k % CUTS];
        size_t start = k * 4096 - cut.before.size();
        while (start - text.size() > 100)
            text += repeat('f', 62) + "\r\n";
        text += repeat('g', start - text.size() - 2) + "\r\n";
        text += cut.before + cut.after;
    }
    text += "end\r\n";
    Lines loaded = load(text);
    EXPECT_GT(loaded.size(), 50000u);
    EXPECT_EQ(loaded, reference_lines(text));
}

// The file's only NUL lies in the part of a line that one read leaves to the next, so the next
// read holds no NUL of its own.
TEST(Loader, NulCutByAReadBoundaryDropsItsLine) {
    for (size_t boundary = 4096; boundary <= (size_t(1) << 20); boundary *= 2) {
        std::string text;
        size_t start = boundary - 3;
        while (start - text.size() > 100)
            text += repeat('f', 62) + "\r\n";
        text += repeat('g', start - text.size() - 2) + "\r\n";
        text += bytes("a\0b") + "cd\r\n";
        while (text.size() < boundary + 8192)
            text += repeat('h', 62) + "\r\n";
        EXPECT_EQ(load(text), reference_lines(text)) << "boundary at " << boundary;
    }
}

// Random files rich in the bytes the rules care about, with lines of 509 to 1023 bytes (one or
// two chunks, or a chunk and a line feed) laid across the loader's read boundaries in several
// ways, against the plain loop; and the same bytes from memory in reads of a random size. Each
// file is cut by each of the scans the processor may get: AVX2, SSE2 and none.
TEST(Loader, MatchesTheReferenceLoopOnRandomFilesAcrossReadBoundaries) {
    std::mt19937 random(1251);
    // Line feeds would cut the long lines short, and a Ctrl+Z ends the text: both are placed
    // on purpose below. A NUL drops its line, so few lines get one.
    const char rich[] = {'\r', '\r', '\0', '\xFF', '\xFF', '\xE8', '\xE8', '\t'};
    auto rich_byte = [&](bool allow_nul) {
        for (;;) {
            char c = random() % 3 ? static_cast<char>(0x80 + random() % 0x70)
                                  : rich[random() % sizeof rich];
            if (c != '\0' || allow_nul) return c;
        }
    };
    auto short_line = [&]() {
        std::string line;
        if (random() % 16 == 0) line = "\xFF\xE8";
        for (size_t n = random() % 90; n > 0; --n)
            line += rich_byte(random() % 64 == 0);
        return line + (random() % 3 ? "\r\n" : "\n");
    };
    for (int file = 0; file < 24; ++file) {
        // One file in four ends its text at a Ctrl+Z in its last long line.
        const bool ends_at_ctrl_z = file % 4 == 3;
        std::string text;
        for (size_t boundary = LOAD_READ_SIZE; boundary <= 3 * LOAD_READ_SIZE;
             boundary += LOAD_READ_SIZE) {
            const size_t length = 509 + random() % 515;
            // Where the long line starts: a random distance before the boundary, or so that
            // the boundary falls after its CR, its first chunk or its hidden-line code.
            size_t start = boundary - 1 - random() % length;
            const int kind = static_cast<int>(random() % 4);
            if (kind == 0) start = boundary - length - 1;
            if (kind == 1) start = boundary - 511;
            if (kind == 2) start = boundary - 1;
            while (text.size() + 200 < start)
                text += short_line();
            text += std::string(start - text.size(), 'f');
            std::string line = kind == 2 ? "\xFF\xE8" : "";
            while (line.size() < length)
                line += rich_byte(random() % 256 == 0);
            if (ends_at_ctrl_z && boundary == 3 * LOAD_READ_SIZE) line[length / 2] = '\x1A';
            text += line + (kind == 0 || random() % 2 ? "\r\n" : "\n");
        }
        for (int k = 0; k < 50; ++k)
            text += short_line();
        const Lines expected = reference_lines(text);
        ASSERT_GT(expected.size(), 10000u) << "file " << file;
        const int widest = file % 3; // none, SSE2, AVX2 in turn
        set_loader_vector_limit(widest);
        EXPECT_EQ(load(text), expected) << "file " << file << ", vector limit " << widest;
        const size_t read_size = 1 + random() % 5000;
        EXPECT_EQ(load_from_memory(text, read_size), expected)
            << "file " << file << ", reads of " << read_size << ", vector limit " << widest;
        set_loader_vector_limit(2);
    }
}

// Blocks released and kept for the next load still hold the bytes of their last use: the
// loader must take nothing from them that it did not write. Kept blocks are filled with the
// bytes that matter to its scans (line feeds, CRs, NULs, Ctrl+Z, the hidden-line code), then
// random files of several blocks load into them.
TEST(Loader, BlocksKeptFromAnEarlierUseGiveTheSameLines) {
    std::mt19937 random(866);
    const char poison[] = {'\n', '\r', '\0', '\x1A', '\xFF', '\xE8'};
    const char rich[] = {'\r', '\0', '\xFF', '\xE8', '\t', 'a', '\xA0'};
    keep_released_blocks(8);
    for (int file = 0; file < 3; ++file) {
        std::vector<LineBlock*> blocks;
        for (int k = 0; k < 8; ++k)
            blocks.push_back(allocate_line_block(true));
        for (LineBlock* block : blocks) {
            ASSERT_NE(block, nullptr);
            char* bytes = reinterpret_cast<char*>(block);
            for (size_t at = 0; at < LINE_BLOCK_SIZE; ++at)
                bytes[at] = poison[(at + static_cast<size_t>(file)) % sizeof poison];
            release_line_block(block);
        }
        std::string text;
        while (text.size() < 5 * LINE_BLOCK_SIZE) {
            if (random() % 16 == 0) text += "\xFF\xE8";
            for (size_t n = random() % (random() % 8 ? 90 : 700); n > 0; --n)
                text += random() % 2 ? rich[random() % sizeof rich]
                                     : static_cast<char>(0x80 + random() % 0x70);
            text += random() % 3 ? "\r\n" : "\n";
        }
        const int widest = file % 3;
        set_loader_vector_limit(widest);
        EXPECT_EQ(load(text), reference_lines(text))
            << "file " << file << ", vector limit " << widest;
        set_loader_vector_limit(2);
    }
    keep_released_blocks(0);
}

// Documents of several blocks, which the Windows program loads with helper threads bringing in
// the pages of the next blocks: the lines are the same with none, one or two of them, with each
// vector path. Natively no helper runs, and the files still span many blocks.
TEST(Loader, DocumentsOfManyBlocksGiveTheSameLinesWithEveryNumberOfHelpers) {
    std::mt19937 random(1252);
    // A Ctrl+Z would end the text: only one, near the end of the last file.
    const char rich[] = {'\r', '\0', '\xFF', '\xE8', '\t', 'a', '\xA0'};
    for (int file = 0; file < 3; ++file) {
        std::string text;
        while (text.size() < 6 * LINE_BLOCK_SIZE) {
            if (random() % 16 == 0) text += "\xFF\xE8";
            for (size_t n = random() % (random() % 8 ? 90 : 700); n > 0; --n)
                text += random() % 2 ? rich[random() % sizeof rich]
                                     : static_cast<char>(0x80 + random() % 0x70);
            text += random() % 3 ? "\r\n" : "\n";
        }
        if (file == 2) text[text.size() - LINE_BLOCK_SIZE / 2] = '\x1A';
        const Lines expected = reference_lines(text);
        for (int32_t helpers = 0; helpers <= DEFAULT_READYING_HELPERS; ++helpers) {
            const int widest = (file + helpers) % 3;
            set_loader_vector_limit(widest);
            set_block_readying_helpers(helpers);
            EXPECT_EQ(load(text), expected)
                << "file " << file << ", " << helpers << " helpers, vector limit " << widest;
        }
        set_block_readying_helpers(DEFAULT_READYING_HELPERS);
        set_loader_vector_limit(2);
    }
}

struct ProgressRecord {
    std::vector<uint64_t> bytes_read;
    std::vector<uint64_t> file_sizes;
    size_t stop_after; // calls
};

bool record_progress(void* context, uint64_t bytes_read, uint64_t file_size) {
    auto* record = static_cast<ProgressRecord*>(context);
    record->bytes_read.push_back(bytes_read);
    record->file_sizes.push_back(file_size);
    return record->bytes_read.size() < record->stop_after;
}

TEST(Loader, ReportsProgressAfterEachReadOfTheFilesSize) {
    const std::string text = numbered_text(4 * LOAD_READ_SIZE + 1000);
    std::string path = write_temp_file("progress.txt", text);
    ProgressRecord record{{}, {}, SIZE_MAX};
    LineList list{nullptr};
    EXPECT_EQ(load_document(&list, path.c_str(), record_progress, &record), LOAD_COMPLETE);
    EXPECT_EQ(line_texts(list), reference_lines(text));
    free_lines(&list);
    std::remove(path.c_str());

    const std::vector<uint64_t> reads = {LOAD_READ_SIZE, 2 * LOAD_READ_SIZE, 3 * LOAD_READ_SIZE,
                                         4 * LOAD_READ_SIZE, text.size()};
    EXPECT_EQ(record.bytes_read, reads);
    EXPECT_EQ(record.file_sizes, std::vector<uint64_t>(reads.size(), text.size()));

    // No read of bytes, no call; nor after the read whose Ctrl+Z ends the text.
    for (const std::string& bytes : {std::string(), std::string("a\nb\x1A\n")}) {
        path = write_temp_file("progress.txt", bytes);
        ProgressRecord none{{}, {}, SIZE_MAX};
        EXPECT_EQ(load_document(&list, path.c_str(), record_progress, &none), LOAD_COMPLETE);
        EXPECT_TRUE(none.bytes_read.empty()) << bytes.size() << " bytes";
        free_lines(&list);
        std::remove(path.c_str());
    }
}

// A stop after some reads keeps exactly the lines that ended within them.
TEST(Loader, AStopKeepsTheLinesReadSoFar) {
    const std::string text = numbered_text(4 * LOAD_READ_SIZE + 1000);
    std::string path = write_temp_file("stop.txt", text);
    const Lines all = reference_lines(text);
    for (size_t stop_after : {1, 2, 4}) {
        ProgressRecord record{{}, {}, stop_after};
        LineList list{nullptr};
        EXPECT_EQ(load_document(&list, path.c_str(), record_progress, &record), LOAD_STOPPED);
        Lines some = line_texts(list);
        EXPECT_EQ(count_lines(&list), static_cast<int32_t>(some.size()));
        free_lines(&list);
        EXPECT_EQ(document_blocks_in_use(), 0);
        const size_t read = stop_after * LOAD_READ_SIZE;
        EXPECT_EQ(record.bytes_read.back(), read);
        const auto ended =
            std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(read), '\n');
        ASSERT_EQ(some.size(), static_cast<size_t>(ended)) << stop_after;
        EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin())) << stop_after;
    }
    std::remove(path.c_str());
}

TEST(Loader, LoadingAgainGivesTheSameList) {
    std::string path = write_temp_file("again.txt", "one\ntwo\nthree\n");
    LineList list{nullptr};
    load_document(&list, path.c_str());
    Lines first = line_texts(list);
    free_lines(&list);
    ASSERT_EQ(list.head, nullptr);
    load_document(&list, path.c_str());
    EXPECT_EQ(line_texts(list), first);
    free_lines(&list);
    std::remove(path.c_str());
}

TEST(Loader, ExhaustedMemoryKeepsTheLinesReadSoFar) {
    std::string text;
    // Several storage blocks' worth, so a limit of one block cuts it short.
    for (int i = 0; i < 100000; ++i)
        text += "line " + std::to_string(i) + " of a long document\n";
    std::string path = write_temp_file("memory.txt", text);
    LineList list{nullptr};
    load_document(&list, path.c_str());
    Lines all = line_texts(list);
    free_lines(&list);

    set_document_allocation_limit(0);
    load_document(&list, path.c_str());
    EXPECT_EQ(list.head, nullptr);

    set_document_allocation_limit(1);
    load_document(&list, path.c_str());
    set_document_allocation_limit(-1);
    Lines some = line_texts(list);
    free_lines(&list);
    EXPECT_EQ(document_blocks_in_use(), 0);
    ASSERT_GT(some.size(), 0u);
    ASSERT_LT(some.size(), all.size());
    EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin()));
    std::remove(path.c_str());
}

// A load fed by its caller, as the browser feeds it from the slices it reads: each piece
// at most `piece` bytes and at most the room the loader offers.
struct FedLoad {
    Lines lines;
    LoadResult result;
};

FedLoad load_fed(const std::string& bytes, size_t piece, size_t stop_after_pieces = 0) {
    LineList list{nullptr};
    LoadFeed* feed = start_load_feed(&list, bytes.size());
    EXPECT_NE(feed, nullptr);
    size_t at = 0, pieces = 0, room = 0;
    bool stopped = false;
    while (char* into = load_feed_room(feed, &room)) {
        EXPECT_GT(room, 0u);
        EXPECT_LE(room, LOAD_READ_SIZE);
        if (stop_after_pieces && pieces == stop_after_pieces) {
            stopped = true;
            break;
        }
        size_t got = std::min({room, piece, bytes.size() - at});
        std::memcpy(into, bytes.data() + at, got);
        at += got;
        ++pieces;
        load_feed_took(feed, got);
    }
    FedLoad fed{{}, finish_load_feed(feed, stopped)};
    fed.lines = line_texts(list);
    EXPECT_EQ(count_lines(&list), static_cast<int32_t>(fed.lines.size()));
    free_lines(&list);
    EXPECT_EQ(document_blocks_in_use(), 0);
    return fed;
}

TEST(Loader, AFedLoadGivesTheLinesOfTheReferenceLoopForAnyPieceSize) {
    std::mt19937 random(1251);
    const char alphabet[] = {'a', '\r', '\n', '\n', '\0', '\xFF', '\xE8', '\t', '\x1A'};
    std::string text;
    while (text.size() < 600000) {
        size_t length = random() % 16 == 0 ? random() % 1500 : random() % 90;
        for (size_t i = 0; i < length; ++i)
            text += random() % 8 ? static_cast<char>('A' + random() % 26)
                                 : alphabet[random() % (sizeof alphabet - 1)];
        text += random() % 4 ? "\r\n" : "\n";
    }
    const std::string with_ctrl_z = "before\r\n" + text.substr(0, 5000) + "\x1A" + text;
    const struct {
        const char* name;
        const std::string& bytes;
    } files[] = {{"mixed text", text}, {"text cut by Ctrl+Z", with_ctrl_z}};
    for (const auto& file : files) {
        const Lines expected = reference_lines(file.bytes);
        for (size_t piece : {size_t(1), size_t(7), size_t(4096), size_t(100000), LOAD_READ_SIZE}) {
            FedLoad fed = load_fed(file.bytes, piece);
            EXPECT_EQ(fed.result, LOAD_COMPLETE) << file.name << ", pieces of " << piece;
            EXPECT_EQ(fed.lines, expected) << file.name << ", pieces of " << piece;
        }
    }
    EXPECT_EQ(load_fed("", 10).lines, Lines{});
    EXPECT_EQ(load_fed("no line feed", 10).lines, Lines{});
}

TEST(Loader, AFedLoadStoppedOrOutOfMemoryKeepsTheLinesFedSoFar) {
    const std::string text = numbered_text(4 * LOAD_READ_SIZE + 1000);
    const Lines all = reference_lines(text);

    FedLoad stopped = load_fed(text, 65536, 3);
    EXPECT_EQ(stopped.result, LOAD_STOPPED);
    const auto ended = std::count(text.begin(), text.begin() + 3 * 65536, '\n');
    ASSERT_EQ(stopped.lines.size(), static_cast<size_t>(ended));
    EXPECT_TRUE(std::equal(stopped.lines.begin(), stopped.lines.end(), all.begin()));

    set_document_allocation_limit(1);
    std::string longer;
    for (int i = 0; i < 100000; ++i)
        longer += "line " + std::to_string(i) + " of a long document\n";
    FedLoad short_of_memory = load_fed(longer, LOAD_READ_SIZE);
    set_document_allocation_limit(-1);
    EXPECT_EQ(short_of_memory.result, LOAD_OUT_OF_MEMORY);
    ASSERT_GT(short_of_memory.lines.size(), 0u);
    const Lines whole = reference_lines(longer);
    ASSERT_LT(short_of_memory.lines.size(), whole.size());
    EXPECT_TRUE(
        std::equal(short_of_memory.lines.begin(), short_of_memory.lines.end(), whole.begin()));
}

TEST(LineList, IndexesAndFindsAcrossBlocks) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "line " + std::to_string(i) + (i % 7 ? "" : " seven") + "\n";
    std::string path = write_temp_file("find.txt", text);
    LineList list{nullptr};
    load_document(&list, path.c_str());
    ASSERT_EQ(count_lines(&list), 100000);
    EXPECT_STREQ(line_at(&list, 0)->text, "line 0 seven");
    EXPECT_STREQ(line_at(&list, 99999)->text, "line 99999");
    EXPECT_EQ(line_at(&list, 100000), nullptr);
    EXPECT_EQ(line_at(&list, -1), nullptr);

    EXPECT_EQ(find_line(&list, 0, "seven", 5), 0);
    EXPECT_EQ(find_line(&list, 1, "seven", 5), 7);
    EXPECT_EQ(find_line(&list, 99995, "seven", 5), 99995);
    EXPECT_EQ(find_line(&list, 99996, "seven", 5), -1);
    EXPECT_EQ(find_line(&list, 0, "line 77777", 10), 77777);
    // A needle never matches across the end of one line and the start of the next.
    EXPECT_EQ(find_line(&list, 0, "1line", 5), -1);
    EXPECT_EQ(find_line(&list, 0, "sevenl", 6), -1);
    free_lines(&list);
    std::remove(path.c_str());
}

} // namespace
