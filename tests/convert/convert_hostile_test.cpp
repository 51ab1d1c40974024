// Hostile runs of the converter: folders below the output folder that are links elsewhere, lists
// of inputs written for another reading or without end, standard descriptors closed at the
// start, pages too large to draw, and standard input that never ends.
#include "convert_support.h"

#include "support/sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class Hostile : public ConverterFolder {};

// A folder below the output folder that is a symbolic link to one outside it: no output is
// written through it, forced or not, walked or mirrored by --base, one file or a spool of
// pages; the link is named and the other files of the batch are converted.
TEST_F(Hostile, NoOutputIsWrittenThroughALinkBelowTheOutputFolder) {
    struct Case {
        const char* arguments;
        const char* link;      // below out/, to ../elsewhere (from the link's own folder)
        const char* converted; // an output of the batch outside the link, written all the same
        const char* refused;   // the message's start
        bool theirs;           // elsewhere holds files named like the outputs through the link
    } cases[] = {
        {"--to txt --force -r in -o out", "sub", "out/a.txt", "out/sub: a symbolic link", true},
        {"--to txt -r in -o out", "sub", "out/a.txt", "out/sub: a symbolic link", true},
        {"--to txt -r in -o out", "sub", "out/a.txt", "out/sub: a symbolic link", false},
        {"--to txt --force -r in -o out", "sub/deeper", "out/sub/c.txt",
         "out/sub/deeper: a symbolic link", true},
        {"--to txt --force --base in in/a.psr in/sub/c.Psr -o out", "sub", "out/a.txt",
         "out/sub: a symbolic link", true},
        {"--to png --force --base in in/a.psr in/sub/c.Psr -o out", "sub", "out/a-0001.png",
         "out/sub: a symbolic link", false},
        {"--to pdf -r in -o out/", "sub", "out/a.pdf", "out/sub: a symbolic link", false},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder / "out");
        fs::remove_all(folder / "elsewhere");
        fs::create_directories(folder / "elsewhere/deeper");
        write_file(folder / "elsewhere/keep", "theirs\n");
        if (c.theirs) {
            write_file(folder / "elsewhere/c.txt", "theirs\n");
            write_file(folder / "elsewhere/d.txt", "theirs\n");
            write_file(folder / "elsewhere/deeper/d.txt", "theirs too\n");
        }
        fs::path link = fs::path(out(c.link));
        fs::create_directories(link.parent_path());
        std::string up = std::string(c.link).find('/') == std::string::npos ? "../" : "../../";
        fs::create_directory_symlink(up + "elsewhere", link);
        auto before = files_under(folder / "elsewhere");
        CommandResult result = convert(c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments << "\n" << result.err;
        EXPECT_NE(result.err.find(c.refused), std::string::npos) << c.arguments << "\n"
                                                                 << result.err;
        EXPECT_TRUE(files_under(folder / "elsewhere") == before) << c.arguments;
        EXPECT_TRUE(fs::exists(folder / c.converted)) << c.arguments << "\n" << result.err;
        EXPECT_TRUE(fs::is_symlink(link)) << c.arguments;
    }
    // The output folder itself may be a link: it is the user's to name.
    fs::remove_all(folder / "out");
    fs::remove_all(folder / "elsewhere");
    fs::create_directories(folder / "elsewhere");
    fs::create_directory_symlink("elsewhere", folder / "out");
    CommandResult linked = convert("--to txt -r in -o out");
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_EQ(read_file(folder / "elsewhere/sub/deeper/d.txt"), "fourth\n");
}

// A list of names that end with NUL read without -0: it is refused with the hint, exit 2, and
// nothing is converted (it used to convert the first name, "1 of 1", exit 0, and with --base
// leave a folder named like the first document).
TEST_F(Hostile, AListWithNulsReadByLinesIsRefused) {
    write_file(folder / "list0", bytes("in/a.psr\0in/B.TXT\0in/sub/c.Psr\0"));
    write_file(folder / "list-mixed", bytes("in/a.psr\nin/B.TXT\0\n"));
    const char* cases[] = {
        "--to txt --files-from list0 -o out",
        "--to txt --files-from list0 --base in -o out",
        "--to pdf --files-from - -o out < list0",
        "--to txt --files-from list-mixed -o out",
    };
    for (const char* arguments : cases) {
        fs::remove_all(folder / "out");
        CommandResult result = convert(arguments);
        EXPECT_EQ(result.status, 2) << arguments << "\n" << result.err;
        EXPECT_NE(result.err.find("a name holds a NUL byte"), std::string::npos)
            << arguments << "\n"
            << result.err;
        EXPECT_NE(result.err.find("-0"), std::string::npos) << arguments << "\n" << result.err;
        EXPECT_FALSE(fs::exists(folder / "out")) << arguments;
    }
    CommandResult with_null = convert("--to txt -0 --files-from list0 --base in -o out");
    EXPECT_EQ(with_null.status, 0) << with_null.err;
    EXPECT_EQ(read_file(out("sub/c.txt")), "third\n");
}

// A standard descriptor closed at the start is refused (a closed standard input converted an
// empty document, exit 0: the spool of standard input took descriptor 0), and with standard
// error closed the exit status alone says it.
TEST_F(Hostile, AClosedStandardDescriptorIsRefused) {
    struct Case {
        const char* redirection;
        const char* message; // "" when standard error is the one closed
    } cases[] = {
        {"<&-", "standard input is closed"},
        {">&-", "standard output is closed"},
        {"2>&-", ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder / "out");
        CommandResult result = run_command("cd '" + folder.path + "' && " + converter() +
                                           " --to txt - -o out/a.txt " + c.redirection);
        EXPECT_EQ(result.status, 2) << c.redirection << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.redirection << "\n"
                                                                 << result.err;
        EXPECT_FALSE(fs::exists(out("a.txt"))) << c.redirection;
    }
}

// A list of inputs without end (yes | ... --files-from -) under a memory limit ends the run
// with a usage error that says why, exit 2, not an abort by std::bad_alloc; read with -0 it is
// one name without end, refused once it is longer than any file name.
TEST_F(Hostile, AListWithoutEndUnderAMemoryLimitIsAUsageError) {
#if defined(PISAREL_ASAN)
    GTEST_SKIP() << "AddressSanitizer cannot start under an address limit";
#endif
    struct Case {
        const char* separator;
        const char* message;
    } cases[] = {
        {"", "out of memory for the list of inputs"},
        {"-0", "a name longer than 4096 bytes"},
    };
    for (const Case& c : cases) {
        CommandResult result =
            run_command("cd '" + folder.path + "' && yes | (ulimit -v 300000 && " + converter() +
                        " --to txt " + c.separator + " --files-from - -o out)");
        EXPECT_EQ(result.status, 2) << c.separator << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.separator << "\n"
                                                                 << result.err;
        EXPECT_EQ(result.err.find("bad_alloc"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("terminate"), std::string::npos) << result.err;
    }
}

// txt from a pipe is read as it comes, with no copy: a line is out before the next is in (it
// used to be copied whole into TMPDIR first, 32 GB in 12 s for yes, and nothing came out).
TEST_F(Hostile, TxtFromAPipeComesOutAsItGoesIn) {
    fs::create_directories(folder / "tmp");
    CommandResult result = run_command(
        "cd '" + folder.path +
        "' && { printf 'first\\r\\n'; for i in $(seq 500); do grep -q first "
        "out.txt 2>/dev/null && break; sleep 0.01; done; grep -q first out.txt && echo seen >&2; "
        "printf 'second\\r\\n'; } | TMPDIR=tmp " +
        converter() + " --to txt - -o - > out.txt");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("seen"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(folder / "out.txt"), "first\nsecond\n");
    EXPECT_TRUE(fs::is_empty(folder / "tmp"));
}

// The copy of a pipe that pdf needs whole holds a stated most (4 GiB; a test sets less): past
// it the file fails with the reason and the copy is gone.
TEST_F(Hostile, APipeCopiedPastItsLimitFailsItsFile) {
    fs::create_directories(folder / "tmp");
    CommandResult result = run_command("cd '" + folder.path +
                                       "' && yes | head -c 3000000 | TMPDIR=tmp "
                                       "PISAREL_TEST_STDIN_COPY_LIMIT=1000000 " +
                                       converter() + " --to pdf - -o out/a.pdf");
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("standard input: a pipe that brings more than 1000000 bytes, the "
                              "most its copy holds; give the file itself as the input"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(out("a.pdf")));
    EXPECT_TRUE(fs::is_empty(folder / "tmp"));
}

} // namespace
