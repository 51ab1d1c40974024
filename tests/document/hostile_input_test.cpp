// Hostile input: what the loader and the font set make of files no one meant for them. Each case
// has one expected outcome, and none may crash or hang. Runs natively and under Wine.
#include "document/line_list.h"
#include "document/test_knobs.h"
#include "document/document_loader.h"
#include "render/font_set.h"
#include "render/line_renderer.h"
#include "support/test_files.h"
#include "support/test_font.h"
#include "viewer/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

void remove_path(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

TEST(HostileDocument, OneHundredMegabyteLine) {
    const size_t size = 100000000;
    std::string path = temp_path("huge_line.txt");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string piece(1 << 20, 'x');
    for (size_t written = 0; written < size; written += piece.size())
        std::fwrite(piece.data(), 1, std::min(piece.size(), size - written), file);
    std::fclose(file);

    // Without a line feed anywhere no chunk is kept.
    EXPECT_EQ(load_lines(path), Lines{});

    // With one at the end, only the last piece of the line is.
    file = std::fopen(path.c_str(), "ab");
    ASSERT_NE(file, nullptr);
    std::fputc('\n', file);
    std::fclose(file);
    EXPECT_EQ(load_lines(path), Lines{std::string(size % 511, 'x')});
    std::remove(path.c_str());
}

// The start of a 32-bit Windows program: header, DOS stub and its message, PE signature, code
// bytes without line feeds, a string with a line end, then a Ctrl+Z and more text after it.
std::string exe_like() {
    std::string exe = bytes("MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0");
    exe.resize(0x3C, '\0');
    exe += bytes("\x80\0\0\0");
    exe += bytes("\x0E\x1F\xBA\x0E\x00\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21");
    exe += "This program cannot be run in DOS mode.\r\r\n$";
    exe.resize(0x80, '\0');
    exe += bytes("PE\0\0\x4C\x01");
    for (int i = 0; i < 600; ++i) {
        char b = static_cast<char>(i * 131 + 7);
        exe += b == '\n' || b == '\x1A' ? '\x90' : b;
    }
    exe += bytes("\0\nstring table\r\n");
    exe += "\x1A"
           "after the end of the text\n";
    return exe;
}

// A PNG: its signature holds CR LF, then Ctrl+Z, which ends the text.
std::string png_like() {
    std::string png = bytes("\x89PNG\r\n\x1A\n");
    png += bytes("\0\0\0\x0DIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0");
    png += bytes("\0\0\0\x20IDAT\x78\x9C\n\x0A\r\n\xFF\xE8line\n");
    png += bytes("\0\0\0\0IEND\xAE\x42\x60\x82");
    return png;
}

// Notepad's "Unicode": UTF-16 with a byte-order mark, a NUL beside every character.
std::string utf16_text() {
    std::string text("\xFF\xFE", 2);
    for (char c : std::string("one\r\ntwo\r\n"))
        text += std::string(1, c) + '\0';
    return text;
}

TEST(HostileDocument, BinaryFilesGiveOnlyTheirWholeTextLines) {
    const struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"exe", exe_like(), {"string table"}},
        {"png", png_like(), {"\x89PNG"}},
        {"utf-16 text", utf16_text(), {}},
    };
    for (const Case& c : cases) {
        std::string path = write_temp_file("binary.bin", c.bytes);
        EXPECT_EQ(load_lines(path), c.lines) << c.name;
        std::remove(path.c_str());
    }
}

TEST(HostileDocument, DirectoryGivesAnEmptyList) {
    std::string path = temp_path("document_directory.psr");
    std::filesystem::create_directory(path);
    LineList list{nullptr};
    EXPECT_EQ(load_document(&list, path.c_str()), LOAD_NOT_OPENED);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(count_lines(&list), 0);
    remove_path(path);
}

// Runs load on a thread and waits for it no longer than a second: a name that blocks (a FIFO
// without a writer) or reads forever (a device of zeros) must not hang the test. A load still
// running is left behind, and the process ends with it when the tests end.
bool refused_at_once(const std::string& name) {
    struct Attempt {
        std::string name;
        std::atomic<bool> done{false};
        LoadResult result = LOAD_COMPLETE;
        bool list_empty = false;
    };
    auto attempt = std::make_shared<Attempt>();
    attempt->name = name;
    std::thread([attempt] {
        LineList list{nullptr};
        attempt->result = load_document(&list, attempt->name.c_str());
        attempt->list_empty = list.head == nullptr;
        free_lines(&list);
        attempt->done = true;
    }).detach();
    for (int waited = 0; waited < 100 && !attempt->done; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!attempt->done) {
        ADD_FAILURE() << name << ": still loading after a second";
        return false;
    }
    EXPECT_EQ(attempt->result, LOAD_NOT_OPENED) << name;
    EXPECT_TRUE(attempt->list_empty) << name;
    return attempt->result == LOAD_NOT_OPENED && attempt->list_empty;
}

// Names that open as anything but a regular disk file are refused like a missing file, without
// waiting for a writer and without reading a byte: devices, FIFOs, pipes, consoles.
TEST(HostileDocument, DevicesFifosAndPipesAreNotOpened) {
#if defined(_WIN32)
    // Wine shows the Unix files under Z:; the test command makes the FIFO beside the tests.
    std::vector<std::string> names = {"Z:\\dev\\zero", "Z:\\dev\\urandom",
                                      "NUL",           "CON",
                                      "CONIN$",        "\\\\.\\pipe\\pisarel_loader_test"};
    const char* fifo = std::getenv("PISAREL_TEST_FIFO");
    ASSERT_NE(fifo, nullptr) << "PISAREL_TEST_FIFO names no FIFO";
    std::string fifo_name = std::string("Z:") + fifo;
    std::replace(fifo_name.begin(), fifo_name.end(), '/', '\\');
    names.push_back(fifo_name);
    // A pipe that is there to be connected to, so opening it would succeed.
    HANDLE pipe = CreateNamedPipeA("\\\\.\\pipe\\pisarel_loader_test", PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
#else
    std::string fifo_name = temp_path("loader_fifo");
    std::remove(fifo_name.c_str());
    ASSERT_EQ(mkfifo(fifo_name.c_str(), 0600), 0);
    std::vector<std::string> names = {"/dev/zero", "/dev/urandom", "/dev/null", fifo_name};
#endif
    for (const std::string& name : names)
        if (!refused_at_once(name)) break; // a load left hanging may hold what the next needs
#if defined(_WIN32)
    CloseHandle(pipe);
#else
    std::remove(fifo_name.c_str());
#endif
}

// Each storage block holds about 1 MiB of lines; with ever more blocks allowed the loader keeps
// an ever longer prefix of the document, until it has room for all of it.
TEST(HostileDocument, RunningOutOfMemoryKeepsAPrefix) {
    std::string text;
    for (int i = 0; text.size() < 3500000; ++i)
        text += "line " + std::to_string(i) + " of a document of some four blocks\n";
    std::string path = write_temp_file("out_of_memory.txt", text);
    const Lines all = load_lines(path);

    size_t previous = 0;
    for (int32_t limit : {0, 1, 2, 3, 4, 5, 6}) {
        set_document_allocation_limit(limit);
        Lines some = load_lines(path);
        set_document_allocation_limit(-1);
        ASSERT_LE(some.size(), all.size()) << limit;
        EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin())) << limit;
        if (limit == 0) {
            EXPECT_EQ(some.size(), 0u);
        } else if (previous < all.size()) {
            EXPECT_GT(some.size(), previous) << limit;
        }
        previous = some.size();
    }
    EXPECT_EQ(previous, all.size());
    std::remove(path.c_str());
}

std::string startup_name_of(const std::string& command_line) {
    char* name = make_startup_name(command_line_tail(command_line.c_str()));
    std::string result = name ? name : "(none)";
    std::free(name);
    return result;
}

// The file-name buffer holds 260 bytes with the NUL: a longer name is refused, not cut.
TEST(HostileCommandLine, NamesOf259BytesAndLonger) {
    auto path_of = [](size_t length) { return "C:\\" + std::string(length - 7, 'd') + ".psr"; };
    const struct Case {
        const char* name;
        std::string command_line;
        std::string startup_name;
    } cases[] = {
        {"259 bytes", "viewer.exe " + path_of(259), path_of(259)},
        {"259 bytes quoted", "\"C:\\Program Files\\viewer.exe\" \"" + path_of(259) + "\"",
         path_of(259)},
        {"260 bytes", "viewer.exe " + path_of(260), "(none)"},
        {"260 bytes quoted", "viewer.exe \"" + path_of(260) + "\"", "(none)"},
        {"300 bytes", "viewer.exe " + path_of(300), "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startup_name_of(c.command_line), c.startup_name) << c.name;
}

TEST(HostileCommandLine, A259ByteNameLoads) {
    std::string prefix = temp_path("long_");
    ASSERT_LT(prefix.size(), 250u) << "the temporary directory's path is too long for this test";
    std::string path = prefix + std::string(259 - prefix.size() - 4, 'n') + ".txt";
    ASSERT_EQ(path.size(), 259u);
    EXPECT_TRUE(write_file(path, "first\r\nsecond\r\n")) << path;
    std::string name = startup_name_of("viewer.exe \"" + path + "\"");
    EXPECT_EQ(name, path);
    EXPECT_EQ(load_lines(name), (Lines{"first", "second"}));
    std::remove(path.c_str());
}

// A FONTS directory beside a made-up executable in the temporary directory, with the font files
// at the paths the font set computes. (Natively the backslashes are part of the names.)
struct FontsDirectory {
    std::string executable;
    std::vector<std::string> made; // to remove, innermost last
};

FontsDirectory make_fonts_directory() {
    FontsDirectory fonts_dir;
    std::string top = temp_path("fonts_test");
    fonts_dir.executable = top + "\\viewer.exe";
    for (const std::string& dir : {top, top + "\\FONTS"}) {
        std::filesystem::create_directory(dir);
        fonts_dir.made.push_back(dir);
    }
    return fonts_dir;
}

std::string font_path(const FontsDirectory& fonts_dir, int n) {
    char path[FONT_PATH_SIZE];
    EXPECT_TRUE(font_file_path(path, fonts_dir.executable.c_str(), n));
    return path;
}

void remove_fonts_directory(const FontsDirectory& fonts_dir) {
    for (auto it = fonts_dir.made.rbegin(); it != fonts_dir.made.rend(); ++it)
        remove_path(*it);
}

TEST(HostileFonts, AllTenMissingFromARealDirectory) {
    FontsDirectory fonts_dir = make_fonts_directory();
    FontSet fonts{};
    load_fonts(&fonts, fonts_dir.executable.c_str());
    for (const FontEntry& font : fonts.fonts)
        EXPECT_EQ(font.glyphs, nullptr) << font.file_name;
    free_fonts(&fonts);
    remove_fonts_directory(fonts_dir);
}

TEST(HostileFonts, DirectoryNamedLikeAFontCountsAsMissing) {
    FontsDirectory fonts_dir = make_fonts_directory();
    std::string directory = font_path(fonts_dir, 0);
    std::filesystem::create_directory(directory);
    fonts_dir.made.push_back(directory);
    const std::string glyphs(FONT_BYTES, '\x81');
    for (int n = 1; n < FONT_COUNT; ++n) {
        std::string path = font_path(fonts_dir, n);
        EXPECT_TRUE(write_file(path, glyphs)) << path;
        fonts_dir.made.push_back(path);
    }

    FontSet fonts{};
    load_fonts(&fonts, fonts_dir.executable.c_str());
    EXPECT_EQ(fonts.fonts[0].glyphs, nullptr);
    for (int n = 1; n < FONT_COUNT; ++n) {
        ASSERT_NE(fonts.fonts[n].glyphs, nullptr) << n;
        EXPECT_EQ(fonts.fonts[n].glyphs[FONT_BYTES - 1], 0x81) << n;
    }

    // Font 0 draws nothing; font 1 draws its ink.
    const unsigned char line[] = {'A', 0xFF, '1', 'A'};
    Raster raster = raster_picture(fonts, 16, 19, COLOUR_WHITE,
                                   [&](const DrawTarget& target, const GlyphSurfaces& surfaces) {
                                       draw_line(target, surfaces, 0, 0, line, sizeof line);
                                   });
    free_fonts(&fonts);
    EXPECT_EQ(raster.pixels[0], COLOUR_WHITE);
    EXPECT_EQ(raster.pixels[8], COLOUR_BLACK);
    remove_fonts_directory(fonts_dir);
}

} // namespace
