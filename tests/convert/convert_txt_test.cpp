// txt: the text of the kept lines, its markup removed as the renderer consumes it, by the
// fonts' table.
#include "convert_support.h"

#include "render/cp866_unicode.h"
#include "document/test_knobs.h"
#include "document/document_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <sys/stat.h>

namespace {

// The document's text as write_text gives it.
std::string text_of(const std::string& file_bytes, bool crlf, bool expand_tabs) {
    TempFolder folder;
    std::string path = folder / "document.psr";
    write_file(path, file_bytes);
    LineList document{nullptr};
    load_document(&document, path.c_str());
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    bool written = write_text(out, &document, crlf, expand_tabs);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    free_lines(&document);
    EXPECT_TRUE(written);
    return text;
}

TEST(TextOutput, RemovesMarkupAndMapsEveryByte) {
    struct Case {
        const char* name;
        std::string file;
        bool crlf;
        bool expand_tabs;
        std::string text;
    } cases[] = {
        {"plain", "abc\n", false, false, "abc\n"},
        {"empty line", "a\n\nb\n", false, false, "a\n\nb\n"},
        {"CP866 letters", "\x8F\xE0\xA8\xA2\xA5\xE2, \xF0\xF1\n", false, false, u8"Привет, Ёё\n"},
        {"box drawing and blocks", "\xC9\xCD\xBB\xBA\xB0\xB1\xB2\xDB\n", false, false,
         u8"╔═╗║░▒▓█\n"},
        {"font codes take no column",
         "\xFF"
         "0a\xFF"
         "1b\xFF"
         "5c\xFF"
         "9d\n",
         false, false, "abcd\n"},
        {"underline on and off", "\xFF_ab\xFF.c\n", false, false, "abc\n"},
        {"unlisted codes vanish with their byte",
         "\xFF/a\xFF\xE9"
         "b\xFF"
         "Ac\n",
         false, false, "abc\n"},
        {"doubled escape is character 255",
         "a\xFF\xFF"
         "b\n",
         false, false, u8"a\u00A0b\n"},
        {"escape at the line's end dropped", "ab\xFF\n", false, false, "ab\n"},
        {"escape pair at the line's end", "ab\xFF_\n", false, false, "ab\n"},
        {"control bytes are the PC's pictures",
         "\x01\x02\x03\x04\x05\x06\x07\x08\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17"
         "\x18\x19\x1B\x1C\x1D\x1E\x1F\x7F\n",
         false, false, u8"☺☻♥♦♣♠•◘♂♀♪♫☼►◄↕‼¶§▬↨↑↓←∟↔▲▼⌂\n"},
        {"a lone CR is a note", "a\rb\n", false, false, u8"a♪b\n"},
        {"tab kept", "a\tb\n", false, false, "a\tb\n"},
        {"tab expanded to column 8", "a\tb\n", false, true, "a       b\n"},
        {"tab at column 8 goes to 16", "12345678\tx\n", false, true, "12345678        x\n"},
        {"markup before a tab takes no column",
         "\xFF"
         "1ab\xFF_\tc\n",
         false, true, "ab      c\n"},
        {"markup and tabs after runs longer than a word",
         "abcdefghij\xFF_klmnopqrstu\tv\xFF\xFFwxyz0123456789\n", false, true,
         u8"abcdefghijklmnopqrstu   v\u00A0wxyz0123456789\n"},
        {"hidden lines are not there", "\xFF\xE8hidden\nshown\n\xFF\xE8\n", false, false,
         "shown\n"},
        {"CR LF read, LF written", "a\r\nb\r\n", false, false, "a\nb\n"},
        {"CR LF written", "a\nb\n", true, false, "a\r\nb\r\n"},
        {"unterminated last line left out, as the viewer does", "a\nb", false, false, "a\n"},
        {"empty document", "", false, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_of(c.file, c.crlf, c.expand_tabs), c.text) << c.name;
}

// Converting while loading gives what converting the loaded document gives: a document of many
// reads and chunks, with markup, tabs, hidden lines and both line ends. Written to a memory
// stream (the text goes through stdio from the writing thread), to a new file (whose blocks are
// allocated ahead of the writes and the surplus given back), and over the start of a longer
// file (not at its end: nothing is allocated, and what lies past the text stays).
TEST(TextOutput, WrittenWhileLoadingIsTheLoadedDocumentsText) {
    std::string file;
    for (int i = 0; file.size() < 3000000; ++i) {
        file += i % 97 == 0 ? "\xFF\xE8hidden\n" : "";
        file += "\xFF"
                "1line\t" +
                std::to_string(i) + " \xA0\xA5\xFF_x\xFF.";
        file += i % 3 ? "\r\n" : "\n";
    }
    TempFolder folder;
    std::string path = folder / "large.psr";
    write_file(path, file);
    std::string output = folder / "large.txt";
    const std::string longer(12000000, 'z');
    enum Sink { MEMORY, NEW_FILE, OVER_LONGER_FILE };
    for (Sink sink : {MEMORY, NEW_FILE, OVER_LONGER_FILE})
        for (bool crlf : {false, true}) {
            char* buffer = nullptr;
            size_t size = 0;
            FILE* out = nullptr;
            if (sink == MEMORY) {
                out = open_memstream(&buffer, &size);
            } else {
                write_file(output, sink == NEW_FILE ? "" : longer);
                out = std::fopen(output.c_str(), "r+b");
            }
            ASSERT_NE(out, nullptr);
            LineList document{nullptr};
            LoadResult loaded = LOAD_STOPPED;
            bool written =
                write_text_while_loading(out, &document, path.c_str(), crlf, crlf, &loaded);
            std::fclose(out);
            std::string text = sink == MEMORY ? std::string(buffer, size) : read_file(output);
            std::free(buffer);
            std::string expected = text_of(file, crlf, crlf);
            std::string what = "sink " + std::to_string(sink) + ", CR LF and tabs expanded " +
                               std::to_string(crlf);
            EXPECT_TRUE(written) << what;
            EXPECT_EQ(loaded, LOAD_COMPLETE) << what;
            // Many chunks of 8,192 lines: counted in the text, as the list keeps only the last
            // lines, more or fewer as the writer kept up (and with it the processors it had).
            EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 4 * 8192) << what;
            free_lines(&document);
            if (sink == OVER_LONGER_FILE) {
                ASSERT_EQ(text.size(), longer.size()) << what;
                EXPECT_TRUE(text.compare(expected.size(), std::string::npos, longer,
                                         expected.size(), std::string::npos) == 0)
                    << what;
                text.resize(expected.size());
            }
            EXPECT_TRUE(text == expected) << what;
            if (sink == NEW_FILE) {
                struct stat info;
                ASSERT_EQ(stat(output.c_str(), &info), 0);
                EXPECT_LT(static_cast<long long>(info.st_blocks) * 512,
                          static_cast<long long>(text.size()) + (1 << 20))
                    << "blocks allocated past the end are given back; " << what;
            }
        }
}

// A large document is written from a few of its blocks, whatever the pace of writing (here
// through stdio into memory): those whose lines are written go back while the rest loads, the
// loader fills them again and waits when it is far ahead. The text is the same.
TEST(TextOutput, WrittenWhileLoadingHoldsOnlyAFewBlocks) {
    std::string file;
    for (int i = 0; file.size() < 24000000; ++i)
        file += std::to_string(i % 1000) + (i % 2 ? "\xFF_\xA0\xFF.\r\n" : " \xE2\n");
    TempFolder folder;
    std::string path = folder / "large.psr";
    write_file(path, file);
    LineList document{nullptr};
    load_document(&document, path.c_str());
    const int32_t whole = document_blocks_in_use();
    free_lines(&document);

    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    ASSERT_NE(out, nullptr);
    LoadResult loaded = LOAD_STOPPED;
    EXPECT_TRUE(write_text_while_loading(out, &document, path.c_str(), false, false, &loaded));
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(loaded, LOAD_COMPLETE);
    EXPECT_LT(document_blocks_in_use(), whole / 3) << "of " << whole;
    free_lines(&document);
    EXPECT_EQ(document_blocks_in_use(), 0);
    EXPECT_TRUE(text == text_of(file, false, false));
}

std::string utf8_of(uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Long runs of glyphs, as running text has them, are converted many glyphs at once: random
// lines of ASCII, letters and every other byte (no markup, tab or line end among them) in runs
// of each kind and mixed, against the table byte by byte.
TEST(TextOutput, LongRunsMapByteForByteLikeTheTable) {
    const std::string kinds[] = {
        "abc xyz,.019~ ",                           // ASCII
        "\x80\x8F\x9F\xA0\xAF\xE0\xEF\xE5 ",        // letters with simple UTF-8
        "\x01\x1F\x7F\xB0\xDF\xF0\xF1\xFE\x0B\x0D", // everything else
    };
    uint32_t random = 866;
    auto next = [&random](uint32_t n) {
        random = random * 1103515245u + 12345u;
        return (random >> 8) % n;
    };
    std::string file, expected;
    for (int line = 0; line < 3000; ++line) {
        size_t length = next(90);
        int mix = static_cast<int>(next(5)); // 0-2: one kind; 3: the first two; 4: all three
        for (size_t i = 0; i < length; ++i) {
            int kind = mix < 3 ? mix : static_cast<int>(next(mix == 3 ? 2 : 3));
            const std::string& bytes = kinds[kind];
            unsigned char b =
                static_cast<unsigned char>(bytes[next(static_cast<uint32_t>(bytes.size()))]);
            if (b == '\r' && i + 1 == length) b = '.'; // a CR there would end the line
            file += static_cast<char>(b);
            expected += utf8_of(CP866_UNICODE[b]);
        }
        file += "\n";
        expected += "\n";
    }
    EXPECT_TRUE(text_of(file, false, false) == expected);
}

// The printable half of the table is CP866 as the C library's converter has it.
TEST(Cp866Table, AgreesWithIconvForPrintableBytes) {
    iconv_t cd = iconv_open("UTF-8", "CP866");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F) continue;
        char in[1] = {static_cast<char>(b)};
        char out[8];
        char* from = in;
        char* to = out;
        size_t in_left = 1, out_left = sizeof out;
        ASSERT_NE(iconv(cd, &from, &in_left, &to, &out_left), static_cast<size_t>(-1)) << b;
        EXPECT_EQ(std::string(out, to), utf8_of(CP866_UNICODE[b])) << "byte " << b;
    }
    iconv_close(cd);
}

// The control bytes' characters are the pictures the font generator draws for them, so the
// text says what the page shows.
TEST(Cp866Table, ControlBytesAreThePicturesTheFontsDraw) {
    std::string script =
        read_file(std::string(std::getenv("PISAREL_SOURCE_DIR")) + "/tools/make_fonts.py");
    auto quoted_after = [&](const std::string& key) {
        size_t at = script.find(key + " = \"");
        if (at == std::string::npos) return std::string();
        size_t from = at + key.size() + 4;
        return script.substr(from, script.find('"', from) - from);
    };
    std::string pictures = quoted_after("PC_PICTURES");
    std::string house = quoted_after("HOUSE");
    ASSERT_FALSE(pictures.empty());
    std::string expected = " "; // the generator's slot 0, NUL, draws nothing
    for (int b = 1; b < 0x20; ++b)
        expected += utf8_of(b == '\t' ? 0x25CB : CP866_UNICODE[b]); // the tab's picture is ○
    EXPECT_EQ(expected, pictures);
    EXPECT_EQ(utf8_of(CP866_UNICODE[0x7F]), house);
    EXPECT_EQ(CP866_UNICODE[0x09], 0x09u); // the tab
}

} // namespace
