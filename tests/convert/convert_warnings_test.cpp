// What the converter says of a file it converts but cannot show as it stands: the lines the
// viewer's reading leaves out (and --whole-lines, which keeps them), a file that is not a text
// document, and UTF-8 text; each said once a file on standard error, counted by the summary,
// silenced by -q.
#include "convert_support.h"

#include "convert/convert_fonts.h"
#include "document/document_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Warnings : public ConverterFolder {};

// Bytes like a program's: an ELF header, then code with NULs and other control bytes among
// printable ones.
std::string program_bytes() {
    std::string bytes = "\x7F"
                        "ELF\x01\x01\x01";
    bytes.append(9, '\0');
    for (int i = 0; i < 2000; ++i)
        bytes += static_cast<char>((i * 37) % 256);
    return bytes + "\n";
}

std::string said(const std::string& name, const std::string& text) {
    return "pisarel-convert: " + name + ": " + text + "\n";
}

// Every cause the viewer's reading leaves lines out for, alone and together, in the words the
// converter says them; the same whatever the format.
TEST_F(Warnings, DroppedLinesAreSaidForEachFileByCause) {
    // Its last piece is short enough for the page: no line is cut as well.
    const std::string long_line = std::string(520, 'x') + "\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::string text; // "" when nothing is left out
    } cases[] = {
        {"whole.psr", "first\r\nsecond\r\n", ""},
        {"unterminated.psr", "first\r\nlast",
         "1 line of the file is not shown: the last line has no line feed; --whole-lines keeps "
         "it"},
        {"long.psr", "first\r\n" + long_line,
         "1 line of the file is not shown: 1 line is longer than 510 bytes (only its end is "
         "shown); --whole-lines keeps it"},
        {"nul.psr", std::string("first\r\nwith a \0 in it\r\nlast\r\n", 29),
         "1 line of the file is not shown: 1 line holds a NUL byte; --whole-lines keeps it"},
        {"all.psr", long_line + "middle\r\n" + long_line + "last",
         "3 lines of the file are not shown: the last line has no line feed; 2 lines are longer "
         "than 510 bytes (only their ends are shown); --whole-lines keeps them"},
    };
    fs::create_directories(folder / "dropped");
    for (const Case& c : cases) {
        std::string path = "dropped/" + std::string(c.name);
        write_file(folder / path, c.bytes);
        for (const char* format : {"txt", "pdf", "png"}) {
            fs::remove_all(folder / "out");
            CommandResult result = convert(std::string("--to ") + format + " " + path + " -o out/");
            EXPECT_EQ(result.status, 0) << c.name << " " << format << "\n" << result.err;
            std::string expected = c.text.empty() ? "" : said(path, c.text);
            EXPECT_EQ(result.err.substr(0, result.err.find("pisarel-convert: 1 of 1")), expected)
                << c.name << " " << format;
        }
    }
    // The summary counts the files, and -q silences them.
    CommandResult batch = convert("--to txt -r dropped -o out");
    EXPECT_NE(batch.err.find("5 of 5 files converted to txt, 4 with lines not shown, 0 failed"),
              std::string::npos)
        << batch.err;
    CommandResult quiet = convert("--to pdf -q --force -r dropped -o out");
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

// --whole-lines converts the file's own lines: the last one without its line feed, a long line
// whole and a NUL drawn blank, in every format, and says nothing of them.
TEST_F(Warnings, WholeLinesKeepsTheFilesOwnLines) {
    const std::string long_line = "start" + std::string(600, 'x') + "end";
    write_file(in("own.psr"),
               "first\r\n" + long_line + "\r\n" + std::string("a\0b\r\n", 5) + "last");
    CommandResult txt = convert("--to txt --whole-lines in/own.psr -o out/own.txt");
    EXPECT_EQ(txt.status, 0) << txt.err;
    EXPECT_EQ(txt.err.find("not shown"), std::string::npos) << txt.err;
    EXPECT_EQ(read_file(out("own.txt")), "first\n" + long_line + "\na b\nlast\n");

    CommandResult pdf = convert("--to pdf --fit-width --whole-lines in/own.psr -o out/own.pdf");
    EXPECT_EQ(pdf.status, 0) << pdf.err;
    EXPECT_EQ(pdf.err.find("not shown"), std::string::npos) << pdf.err;
    std::string text = run_command("pdftotext -layout '" + out("own.pdf") + "' -").out;
    EXPECT_NE(text.find("start" + std::string(20, 'x')), std::string::npos) << text;
    EXPECT_NE(text.find("last"), std::string::npos) << text;

    // A document of one unterminated line: without the option the page has no lines.
    write_file(in("one.psr"), "the only line");
    CommandResult viewer = convert("--to png in/one.psr -o out/viewer/");
    EXPECT_NE(viewer.err.find("in/one.psr: the document has no lines"), std::string::npos)
        << viewer.err;
    CommandResult own = convert("--to png --whole-lines in/one.psr -o out/own/");
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(own.err.find("no lines"), std::string::npos) << own.err;
    LineList document{nullptr};
    LineReading reading{true, {}};
    load_document(&document, in("one.psr").c_str(), nullptr, nullptr, &reading);
    FontSet fonts{};
    ASSERT_EQ(load_converter_fonts(&fonts, "").kind, NOT_FAILED);
    std::vector<Raster> pages =
        expected_pages(document, fonts, converter_layout(default_convert_options()));
    free_fonts(&fonts);
    free_lines(&document);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(first_difference(read_png(out("own/one-0001.png")), pages[0]), "");
}

// A file that is not text, or is UTF-8 text, is converted as before and said so.
TEST_F(Warnings, WhatTheFileLooksLikeIsSaid) {
    const std::string cyrillic_utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n";
    const std::string cyrillic_cp866 = "\x8F\xE0\xA8\xA2\xA5\xE2\r\n"; // Привет
    struct Case {
        const char* name;
        std::string bytes;
        std::string text; // what is said first, "" for nothing
    } cases[] = {
        {"program.psr", program_bytes(), "does not look like a text document (11 % control bytes)"},
        {"utf8.txt", "Hello\r\n" + cyrillic_utf8, "looks like UTF-8 text, not CP866"},
        {"cp866.psr", cyrillic_cp866 + "\x1B(s3B bold\r\n\f\tpage two\r\n", ""},
        {"latin.txt", "plain ASCII, caf\xC3\xA9\r\n", ""},
    };
    fs::create_directories(folder / "kinds");
    for (const Case& c : cases) {
        std::string path = "kinds/" + std::string(c.name);
        write_file(folder / path, c.bytes);
        CommandResult result = convert("--to txt " + path + " -o out/");
        EXPECT_EQ(result.status, 0) << c.name << "\n" << result.err;
        std::string first = result.err.substr(0, result.err.find('\n') + 1);
        if (c.text.empty())
            EXPECT_EQ(first.find(path), std::string::npos) << c.name << "\n" << result.err;
        else
            EXPECT_EQ(first, said(path, c.text)) << c.name;
    }
    CommandResult batch = convert("--to pdf -r kinds -o out");
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_NE(batch.err.find("4 of 4 files converted to pdf, 1 with lines not shown, 1 not like "
                             "text, 0 failed"),
              std::string::npos)
        << batch.err;
    EXPECT_TRUE(fs::exists(out("program.pdf")));
}

} // namespace
