// png beyond its pixels: the same bytes whatever the threads, the size on paper in every file,
// pages that need no descriptor each, and a conversion that fails as a whole: on a name taken
// half-way, a write that fails, or memory that runs out.
#include "convert_support.h"

#include "convert/convert_fonts.h"
#include "convert/output_files.h"
#include "support/sanitizers.h"
#include "document/document_loader.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// A document of that many lines, each a little different (the default layout puts 51 on a
// page).
std::string numbered_lines(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "\xFF" + std::string(1, char('0' + i % 10)) + "line " + std::to_string(i) + " " +
                std::string(size_t(i % 70), char('a' + i % 26)) + "\r\n";
    return text;
}

// Every file in folder, hidden ones included, with its bytes ("<folder>" for a folder).
std::map<std::string, std::string> folder_contents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] =
            entry.is_directory() ? "<folder>" : read_file(entry.path().string());
    return contents;
}

// Converts document to output's numbered pages in this process, on that many threads; "" or
// why it failed.
std::string convert_here(const std::string& document, const std::string& output, int threads) {
    FontSet fonts{};
    EXPECT_EQ(load_converter_fonts(&fonts, "").kind, NOT_FAILED);
    LineList lines{nullptr};
    ConvertSource source{document.c_str(), &lines, &fonts, "doc"};
    OutputFiles outputs{output, true, {}, nullptr};
    set_png_thread_limit(threads);
    FormatResult result = convert_png(source, default_convert_options(), &outputs);
    set_png_thread_limit(0);
    std::string error;
    if (result.loaded != LOAD_COMPLETE || result.failure.kind != NOT_FAILED)
        error = "failed: " + result.failure.text;
    Failure finished = finish_outputs(&outputs, error.empty(), false);
    if (error.empty() && finished.kind != NOT_FAILED) error = "failed: " + finished.text;
    free_lines(&lines);
    free_fonts(&fonts);
    return error;
}

struct Physical {
    bool present;
    png_uint_32 x, y;
    int unit;
};

Physical physical_of(const std::string& path) {
    Physical found{false, 0, 0, 0};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return found;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        found.present = png_get_pHYs(png, info, &found.x, &found.y, &found.unit) != 0;
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return found;
}

// The ways page files are made: without a name until they take theirs, and under hidden names,
// as where the file system has no files without a name.
const char* const FILE_KINDS[] = {"", "PISAREL_TEST_NAMED_TEMPORARIES=1 "};

class PngPages : public ::testing::Test {
  protected:
    TempFolder folder;
    std::string environment; // assignments put before the command, such as a FILE_KINDS entry
    CommandResult convert(const std::string& arguments) const {
        return run_command("cd '" + folder.path + "' && " + environment + converter() + " " +
                           arguments);
    }
    // The same in a shell whose limit is set with ulimit first, as "-n 64".
    CommandResult convert_limited(const std::string& limit, const std::string& arguments) const {
        return run_command("cd '" + folder.path + "' && " + environment + "sh -c \"ulimit " +
                           limit + " && exec " + converter() + " " + arguments + "\"");
    }
};

// Pages drawn by one thread or by many come out byte for byte the same, run after run.
TEST_F(PngPages, SameBytesWhateverTheThreads) {
    std::string document = folder / "doc.psr";
    write_file(document, numbered_lines(51 * 23 + 5));
    std::map<std::string, std::string> first;
    for (int threads : {1, 3, 8, 1, 24}) {
        std::string out = folder / ("t" + std::to_string(threads));
        fs::remove_all(out);
        fs::create_directories(out);
        ASSERT_EQ(convert_here(document, out + "/doc.png", threads), "") << threads;
        std::map<std::string, std::string> pages = folder_contents(out);
        EXPECT_EQ(pages.size(), 24u) << threads << " threads";
        if (first.empty())
            first = pages;
        else
            EXPECT_TRUE(pages == first) << threads << " threads";
    }
}

// Every picture says its size on paper, the size of the area printing stretches the page
// bitmap onto: pixels per metre along each side.
TEST_F(PngPages, PagesCarryTheirSizeOnPaper) {
    struct Case {
        const char* arguments;
        ConvertOptions options;
        int scale;
        png_uint_32 x, y; // worked out by hand, or 0 to take the area's size alone
    } cases[] = {
        // A4, 15 mm margins at 300 dpi: 661 x 1004 pixels over 2150 x 3178 dots.
        {"", default_convert_options(), 1, 3631, 3731},
        {"--scale 3", default_convert_options(), 3, 10894, 11194},
        {LETTER_ARGUMENTS, letter_options(), 1, 0, 0},
        {"--dpi 150", default_convert_options(), 1, 0, 0},
    };
    cases[3].options.dpi = 150;
    write_file(folder / "doc.psr", numbered_lines(200));
    for (const Case& c : cases) {
        fs::remove_all(folder / "out");
        CommandResult made =
            convert("--to png " + std::string(c.arguments) + " -o out/doc.png doc.psr");
        ASSERT_EQ(made.status, 0) << c.arguments << ": " << made.err;
        PrintLayout layout = converter_layout(c.options);
        for (const char* page : {"out/doc-0001.png", "out/doc-0002.png"}) {
            Physical physical = physical_of(folder / page);
            ASSERT_TRUE(physical.present) << c.arguments << ", " << page;
            EXPECT_EQ(physical.unit, PNG_RESOLUTION_METER) << c.arguments;
            double metres_x = layout.dest.width / double(c.options.dpi) * 0.0254;
            double metres_y = layout.dest.height / double(c.options.dpi) * 0.0254;
            EXPECT_EQ(physical.x, png_uint_32(std::lround(layout.width * c.scale / metres_x)))
                << c.arguments;
            EXPECT_EQ(physical.y, png_uint_32(std::lround(layout.height * c.scale / metres_y)))
                << c.arguments;
            if (c.x) {
                EXPECT_EQ(physical.x, c.x) << c.arguments;
                EXPECT_EQ(physical.y, c.y) << c.arguments;
            }
        }
    }
}

// A document of hundreds of pages under a limit of 64 open files: no page holds a descriptor
// until the end.
TEST_F(PngPages, HundredsOfPagesUnderASmallFileLimit) {
    write_file(folder / "long.psr", numbered_lines(51 * 300));
    for (const char* kind : FILE_KINDS) {
        environment = kind;
        fs::remove_all(folder / "out");
        CommandResult result = convert_limited("-n 64", "--to png -o out/long.png long.psr");
        ASSERT_EQ(result.status, 0) << kind << result.err;
        std::map<std::string, std::string> pages = folder_contents(folder / "out");
        EXPECT_EQ(pages.size(), 300u) << kind;
        EXPECT_EQ(pages.count("long-0300.png"), 1u) << kind;
        EXPECT_EQ(read_png(folder / "out/long-0300.png").width,
                  converter_layout(default_convert_options()).width)
            << kind;
    }
}

// A name that cannot be given half-way takes back every name given before it: the output
// folder is left exactly as it was, a page that replaced a file forced included.
TEST_F(PngPages, ANameRefusedHalfWayUndoesTheNamesGiven) {
    struct Case {
        const char* name;
        const char* options;
        bool forced; // the tenth page's name a folder, else a file not to be replaced
    } cases[] = {
        {"the tenth page's name taken", "", false},
        {"forced, the third page replaced, the tenth page's name a folder", "--force", true},
    };
    write_file(folder / "doc.psr", numbered_lines(51 * 12));
    for (const char* kind : FILE_KINDS)
        for (const Case& c : cases) {
            environment = kind;
            fs::remove_all(folder / "out");
            fs::create_directories(folder / "out");
            if (c.forced) {
                write_file(folder / "out/doc-0003.png", "an old third page");
                fs::create_directories(folder / "out/doc-0010.png/inside");
            } else {
                write_file(folder / "out/doc-0010.png", "someone else's");
            }
            // The check before the conversion looks at the first page's name only, so the tenth
            // is found taken as if it had been taken while the pages were drawn.
            std::map<std::string, std::string> before = folder_contents(folder / "out");
            CommandResult result =
                convert("--to png " + std::string(c.options) + " -o out/doc.png doc.psr");
            EXPECT_EQ(result.status, 1) << kind << c.name;
            EXPECT_NE(result.err.find("doc-0010.png"), std::string::npos)
                << kind << c.name << result.err;
            EXPECT_NE(result.err.find("0 of 1 file"), std::string::npos)
                << kind << c.name << result.err;
            EXPECT_TRUE(folder_contents(folder / "out") == before) << kind << c.name;
        }
}

// Pages that cannot all be written (here a file size limit, with its signal ignored so that
// the write fails) fail the file with the reason, and not one page is left.
TEST_F(PngPages, AFailedWriteLeavesNoPage) {
    write_file(folder / "doc.psr", numbered_lines(51 * 100));
    fs::create_directories(folder / "out");
    for (const char* kind : FILE_KINDS) {
        environment = kind;
        CommandResult result =
            convert_limited("-f 1000 && trap '' XFSZ", "--to png -o out/doc.png doc.psr");
        EXPECT_EQ(result.status, 1) << kind << result.err;
        EXPECT_NE(result.err.find("doc.psr: File too large"), std::string::npos)
            << kind << result.err;
        EXPECT_TRUE(fs::is_empty(folder / "out")) << kind;
    }
}

// Killed while it draws, a conversion leaves nothing: the pages so far are in a file without a
// name, or (where there are none) in one whose name went as soon as it was made.
TEST_F(PngPages, AnInterruptedConversionLeavesNoPage) {
    write_file(folder / "long.psr", numbered_lines(51 * 3000));
    for (const char* kind : FILE_KINDS) {
        fs::remove_all(folder / "out");
        CommandResult result = run_command(
            "cd '" + folder.path + "' && { " + kind + converter() +
            " --to png long.psr -o out/long.png 2>/dev/null & pid=$!; for i in $(seq 3000); do "
            "ls -l /proc/$pid/fd 2>/dev/null | grep -q /out/ && break; sleep 0.001; done; "
            "kill -9 $pid; wait $pid; ls -A out; }");
        EXPECT_EQ(result.out, "") << kind;
    }
}

// Stopped with Ctrl+C or SIGTERM while its pages take their names, a conversion takes back the
// names it gave and puts back what --force replaced: the folder holds the old pages or all the
// new ones, never a mix and never a hidden file, and --skip-existing then counts the document
// done only when its pages are whole (the pages named so far used to stay, and be skipped).
TEST_F(PngPages, AStopWhileThePagesAreNamedLeavesAllOrNone) {
    std::string old_lines;
    for (int i = 0; i < 51 * 300; ++i)
        old_lines += "an old page\r\n";
    write_file(folder / "old.psr", old_lines);
    write_file(folder / "long.psr", numbered_lines(51 * 600));
    ASSERT_EQ(convert("--to png old.psr -o old/long.png").status, 0);
    ASSERT_EQ(convert("--to png long.psr -o whole/long.png").status, 0);
    const auto old_pages = folder_contents(folder / "old");
    const auto whole = folder_contents(folder / "whole");
    const std::map<std::string, std::string> none;
    struct Case {
        const char* signal;
        bool force;       // over the old pages
        const char* mark; // in the folder once the naming began
        const char* status;
    } cases[] = {
        {"INT", false, "^long", "130"},
        {"TERM", true, "^[.]long", "143"},
    };
    for (const char* kind : FILE_KINDS) {
        for (const Case& c : cases) {
            fs::remove_all(folder / "out");
            fs::create_directories(folder / "out");
            if (c.force)
                for (const auto& page : old_pages)
                    write_file(folder / ("out/" + page.first), page.second);
            CommandResult result = run_command(
                "cd '" + folder.path + "' && { " + kind + "env --default-signal=INT " +
                converter() + " --to png" + (c.force ? " --force" : "") +
                " long.psr -o out/long.png 2>/dev/null & pid=$!; for i in $(seq 5000); do ls -A "
                "out | grep -q '" +
                c.mark + "' && break; sleep 0.001; done; kill -" + c.signal +
                " $pid; wait $pid; echo $?; }");
            std::string status = result.out.substr(0, result.out.find('\n'));
            EXPECT_TRUE(status == c.status || status == "0") << kind << c.signal << result.out;
            auto left = folder_contents(folder / "out");
            EXPECT_TRUE(left == whole || left == (c.force ? old_pages : none))
                << kind << c.signal << ": " << left.size() << " files, a page set of "
                << whole.size()
                << (c.force ? " over one of " + std::to_string(old_pages.size()) : std::string());
            if (c.force) continue;
            CommandResult again = convert("--to png --skip-existing long.psr -o out/long.png");
            EXPECT_EQ(again.status, 0) << kind << again.err;
            EXPECT_TRUE(folder_contents(folder / "out") == whole) << kind << again.err;
        }
    }
}

// A page bitmap over 64 megapixels fails its file before it is drawn, saying why and what makes
// it smaller, whatever the memory (huge paper took 6 GB and a fine resolution more, once for
// each worker), and the other files of the batch are converted.
TEST_F(PngPages, APageBitmapOverTheLimitFailsItsFile) {
    write_file(folder / "a.psr", "one line\r\n");
    write_file(folder / "wide.psr", std::string(480, 'x') + "\r\n");
    struct Case {
        const char* options;
        const char* says;
    } cases[] = {
        {"--paper 10000x10000mm", "39205 x 39205 pixels is over the limit of 64 megapixels (256 "
                                  "MB); use a smaller --paper, --dpi or --screen-ppmm, or --to "
                                  "pdf, which draws no bitmap"},
        {"--paper 1000x1000mm --dpi 600 --screen-ppmm 100", "22587 x 22587 pixels is over"},
        {"--paper 210x2000mm --fit-width",
         "--fit-width made it that large for the widest line: --landscape makes it smaller, or "
         "--to pdf"},
    };
    for (const Case& c : cases) {
        for (const char* jobs : {"-j 1", "-j 2"}) {
            fs::remove_all(folder / "out");
            CommandResult result =
                convert(std::string("--to png ") + c.options + " " + jobs + " wide.psr -o out");
            EXPECT_EQ(result.status, 1) << c.options << result.err;
            EXPECT_NE(result.err.find("wide.psr: a page bitmap of "), std::string::npos)
                << c.options << result.err;
            EXPECT_NE(result.err.find(c.says), std::string::npos) << c.options << result.err;
            EXPECT_TRUE(!fs::exists(folder / "out") || fs::is_empty(folder / "out")) << c.options;
        }
    }
    CommandResult batch =
        convert("--to png --paper 210x2000mm --fit-width -j 2 wide.psr a.psr -o out");
    EXPECT_NE(batch.err.find("1 of 2 files converted to png, 1 failed"), std::string::npos)
        << batch.err;
}

// A page too large for the memory there is fails its file, "out of memory", with the other
// files of the batch converted and reported, one at a time or by workers.
TEST_F(PngPages, AHugePageFailsItsFileAndTheBatchGoesOn) {
#if defined(PISAREL_ASAN)
    // It reserves terabytes of shadow memory at start, which no address limit allows.
    GTEST_SKIP() << "AddressSanitizer cannot start under an address limit";
#endif
    write_file(folder / "a.psr", "one line\r\n");
    write_file(folder / "empty.psr", "");
    write_file(folder / "c.psr", "another line\r\n");
    // 1,000 x 1,000 mm at 200 dpi in screen pixels of a dot each: 7,874 pixels square, under
    // the page bitmap's limit and over what 200 MB of memory holds.
    std::string huge = "--paper 1000x1000mm --dpi 200 --screen-ppmm 7";
    for (const char* jobs : {"-j 1", "-j 3"}) {
        fs::remove_all(folder / "out");
        CommandResult result = convert_limited("-v 200000", "--to png " + huge + " " + jobs +
                                                                " a.psr empty.psr c.psr -o out");
        EXPECT_EQ(result.status, 1) << jobs << result.err;
        EXPECT_NE(result.err.find("a.psr: out of memory"), std::string::npos) << jobs << result.err;
        EXPECT_NE(result.err.find("c.psr: out of memory"), std::string::npos) << jobs << result.err;
        // The empty document's one page, its footer alone, is as large as any other.
        EXPECT_NE(result.err.find("empty.psr: out of memory"), std::string::npos)
            << jobs << result.err;
        EXPECT_NE(result.err.find("0 of 3 files converted to png, 3 failed"), std::string::npos)
            << jobs << result.err;
        EXPECT_TRUE(!fs::exists(folder / "out") || fs::is_empty(folder / "out")) << jobs;
    }
}

} // namespace
