// The command line: inputs, the folder walk and its mirrored outputs, the rules that keep
// existing files, errors among good files, exit statuses and standard output.
#include "convert_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class Batch : public ConverterFolder {};

TEST_F(Batch, FolderWalkMirrorsTheOfferedFilesUnderTheOutputFolder) {
    CommandResult result = convert("--to txt -r -j 3 in -o out");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(out("a.txt")), "first\n");
    EXPECT_EQ(read_file(out("B.txt")), "second\n");
    EXPECT_EQ(read_file(out("sub/c.txt")), "third\n");
    EXPECT_EQ(read_file(out("sub/deeper/d.txt")), "fourth\n");
    EXPECT_FALSE(fs::exists(out("sub/notes.txt")));
    EXPECT_NE(result.err.find("4 of 4 files converted to txt, 0 failed"), std::string::npos)
        << result.err;
    // Nothing else is written: no temporary files are left.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "out"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 4u);
}

TEST_F(Batch, PagesAreNumberedFiles) {
    std::string many;
    for (int i = 0; i < 120; ++i)
        many += "line " + std::to_string(i) + "\n";
    write_file(in("long.psr"), many);
    CommandResult result = convert("--to png in/long.psr -o out/");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(out("long-0001.png")));
    EXPECT_TRUE(fs::exists(out("long-0003.png")));
    EXPECT_FALSE(fs::exists(out("long-0004.png")));
}

TEST_F(Batch, NeverWritesOverAnExistingFileUnlessForced) {
    fs::create_directories(folder / "out");
    write_file(out("a.txt"), "kept");
    CommandResult refused = convert("--to txt in/a.psr in/B.TXT -o out");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("out/a.txt: exists (--force overwrites it)"), std::string::npos)
        << refused.err;
    EXPECT_EQ(read_file(out("a.txt")), "kept");
    EXPECT_EQ(read_file(out("B.txt")), "second\n"); // the others go on

    CommandResult forced = convert("--to txt --force in/a.psr -o out/a.txt");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(read_file(out("a.txt")), "first\n");
}

TEST_F(Batch, AFailedConversionLeavesNothingBehind) {
    std::string many;
    for (int i = 0; i < 120; ++i)
        many += "line " + std::to_string(i) + "\n";
    write_file(in("long.psr"), many);
    fs::create_directories(folder / "out");
    write_file(out("long-0002.png"), "kept");
    CommandResult result = convert("--to png in/long.psr -o out");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("long-0002.png: exists"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(out("long-0002.png")), "kept");
    EXPECT_FALSE(fs::exists(out("long-0001.png")));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder / "out"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST_F(Batch, BadInputsAreReportedInInputOrderAndTheOthersGoOn) {
    fs::create_directories(in("sub/folder.psr")); // offered by name, but a folder
    mkfifo(in("sub/pipe.txt").c_str(), 0600);     // would block a reader
    CommandResult result = convert("--to txt -j 4 in/missing.psr -r in -o out");
    EXPECT_EQ(result.status, 1);
    size_t missing = result.err.find("in/missing.psr: No such file or directory");
    size_t pipe = result.err.find("in/sub/pipe.txt: not a regular file");
    EXPECT_NE(missing, std::string::npos) << result.err;
    EXPECT_NE(pipe, std::string::npos) << result.err;
    EXPECT_LT(missing, pipe) << result.err;
    EXPECT_EQ(read_file(out("sub/deeper/d.txt")), "fourth\n");
    EXPECT_NE(result.err.find("4 of 6 files converted to txt, 2 failed"), std::string::npos)
        << result.err;
}

// What the workers say of their files comes back with each file's result: every warning once,
// in input order among the errors, whatever worker converted the file and whenever; -q silences
// the warnings but not the errors.
TEST_F(Batch, WarningsOfTheWorkersFilesAreSaidInInputOrder) {
    fs::create_directories(folder / "wide");
    std::vector<std::string> said;
    for (int i = 0; i < 6; ++i) {
        std::string name = "wide/w" + std::to_string(i) + ".txt";
        write_file(folder / name, std::string(size_t(90 + i), 'w') + "\r\nshort\r\n");
        said.push_back("pisarel-convert: " + name +
                       ": 1 line is cut at the page's right edge (82 columns; the widest has " +
                       std::to_string(90 + i) + "): --fit-width keeps it, as does --landscape\n");
    }
    fs::create_directories(folder / "out");
    write_file(out("w3.pdf"), "kept"); // refused before it is converted
    said[3] = "pisarel-convert: out/w3.pdf: exists (--force overwrites it)\n";
    CommandResult result = convert("--to pdf -j 4 -r wide -o out");
    EXPECT_EQ(result.status, 1) << result.err;
    std::string expected;
    for (const std::string& line : said)
        expected += line;
    EXPECT_EQ(result.err.substr(0, expected.size()), expected) << result.err;

    fs::remove_all(folder / "out");
    fs::create_directories(folder / "out");
    write_file(out("w3.pdf"), "kept");
    CommandResult quiet = convert("--to pdf -q -j 4 -r wide -o out");
    EXPECT_EQ(quiet.status, 1) << quiet.err;
    EXPECT_EQ(quiet.err, said[3]);
}

// A file given without -o is converted beside itself, as ps2pdf and pandoc do, from any
// folder; an existing file there is kept unless forced, and an output never replaces its input.
TEST_F(Batch, WritesBesideAFileInputButNeverOverIt) {
    CommandResult beside = convert("--to txt in/a.psr");
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(read_file(in("a.txt")), "first\n");
    EXPECT_FALSE(fs::exists(folder / "a.txt"));

    CommandResult in_its_folder =
        run_command("cd '" + folder.path + "/in/sub' && " + converter() + " --to pdf c.Psr");
    EXPECT_EQ(in_its_folder.status, 0) << in_its_folder.err;
    EXPECT_EQ(read_file(in("sub/c.pdf")).compare(0, 5, "%PDF-"), 0);

    write_file(in("a.txt"), "kept");
    CommandResult again = convert("--to txt in/a.psr");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("in/a.txt: exists (--force overwrites it)"), std::string::npos)
        << again.err;
    EXPECT_EQ(read_file(in("a.txt")), "kept");

    CommandResult told = convert("--to txt --force in/a.psr -o in/a.txt");
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_EQ(read_file(in("a.txt")), "first\n");

    for (const char* arguments :
         {"--to txt --force in/B.TXT -o in/B.TXT", "--to txt --force in/sub/deeper/d.txt"}) {
        CommandResult itself = convert(arguments);
        EXPECT_EQ(itself.status, 1) << arguments;
        EXPECT_NE(itself.err.find("would overwrite the input"), std::string::npos)
            << arguments << "\n"
            << itself.err;
        EXPECT_EQ(read_file(in("B.TXT")), "second\n") << arguments;
        EXPECT_EQ(read_file(in("sub/deeper/d.txt")), "fourth\n") << arguments;
    }
}

TEST_F(Batch, StandardOutput) {
    CommandResult result = convert("--to txt -o - in/a.psr | grep -c first");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "1\n");
    CommandResult pdf = convert("--to pdf -o - in/a.psr | head -c 5");
    EXPECT_EQ(pdf.out, "%PDF-");
}

// A full disk under standard output: the last bytes fail when the stream is flushed, and a
// large text fails while it is still loading.
TEST_F(Batch, AFailedWriteIsAFailedConversion) {
    std::string large;
    while (large.size() < 3000000)
        large += "a line of a document too large for one read\r\n";
    write_file(in("large.psr"), large);
    // A file whose warnings speak of an output that was never written: only its error is said.
    write_file(in("said.psr"), std::string(100, 'w') + "\r\nno line feed");
    for (const char* arguments : {"--to txt -o - in/a.psr", "--to pdf -o - in/a.psr",
                                  "--to txt -o - in/large.psr", "--to pdf -o - in/said.psr"}) {
        CommandResult result = convert(std::string(arguments) + " > /dev/full");
        EXPECT_EQ(result.status, 1) << arguments << "\n" << result.err;
        std::string input = std::string(arguments).substr(std::string(arguments).rfind(' ') + 1);
        EXPECT_EQ(result.err.substr(0, result.err.find(" converted to ")),
                  "pisarel-convert: " + input +
                      ": No space left on device\npisarel-convert: 0 of 1 file")
            << arguments << "\n"
            << result.err;
    }
}

// The PDF writer is a module the program loads from beside itself or from the package's
// library folder: installed there it writes the PDF, and without it each PDF fails with the
// module's name while text still converts.
TEST_F(Batch, PdfWriterModuleIsFoundWhereThePackagePutsIt) {
    const char* program = std::getenv("PISAREL_CONVERT");
    ASSERT_NE(program, nullptr);
    fs::path built(program);
    fs::path bin = folder / "usr/bin", lib = folder / "usr/lib/pisarel-viewer";
    fs::create_directories(bin);
    fs::copy_file(built, bin / "pisarel-convert");
    fs::permissions(bin / "pisarel-convert", fs::perms::owner_all);
    std::string installed = "cd '" + folder.path + "' && usr/bin/pisarel-convert ";

    CommandResult missing = run_command(installed + "--to pdf in/a.psr -o out/a.pdf");
    EXPECT_EQ(missing.status, 1) << missing.err;
    EXPECT_NE(missing.err.find("pisarel-convert-pdf.so"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(out("a.pdf")));
    CommandResult text = run_command(installed + "--to txt in/a.psr -o out/a.txt");
    EXPECT_EQ(text.status, 0) << text.err;

    fs::create_directories(lib);
    fs::copy_file(built.parent_path() / "pisarel-convert-pdf.so", lib / "pisarel-convert-pdf.so");
    CommandResult found = run_command(installed + "--to pdf in/a.psr -o out/a.pdf");
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(read_file(out("a.pdf")).compare(0, 5, "%PDF-"), 0);
}

// A conversion killed while it writes (as Ctrl+C stops it) leaves nothing in the output folder:
// the file it was writing has no name until the conversion is done.
TEST_F(Batch, AnInterruptedConversionLeavesNoFileBehind) {
    std::string large;
    while (large.size() < 30000000)
        large += "a line of a document that takes a while to convert\r\n";
    write_file(in("large.psr"), large);
    // Killed once it holds a file in the output folder open.
    CommandResult result = run_command(
        "cd '" + folder.path + "' && { " + converter() +
        " --to txt in/large.psr -o out/large.txt 2>/dev/null & pid=$!; for i in $(seq 3000); do "
        "ls -l /proc/$pid/fd 2>/dev/null | grep -q /out/ && break; sleep 0.001; done; "
        "kill -9 $pid; wait $pid; ls -A out; }");
    EXPECT_TRUE(result.out.empty() || result.out == "large.txt\n") << result.out;
}

TEST_F(Batch, ExitStatusesOfUsage) {
    struct Case {
        const char* arguments;
        int status;
        const char* says; // on standard error, or on standard output for status 0
    } cases[] = {
        {"--help", 0, "Usage:"},
        {"--version", 0, "pisarel-convert 5.0"},
        {"in/a.psr", 2, "--to is required"},
        {"--to doc in/a.psr", 2, "--to"},
        {"--to txt", 2, "inputs is required"},
        {"--to txt --bogus in/a.psr", 2, "--bogus"},
        {"--to pdf --paper a5 in/a.psr -o x.pdf", 2, "--paper a5"},
        {"--to pdf --margins 1,2,3 in/a.psr -o x.pdf", 2, "--margins 1,2,3"},
        {"--to pdf --margins 150 in/a.psr -o x.pdf", 2, "no room"},
        {"--to txt -j 0 in/a.psr -o x.txt", 2, "--jobs"},
        {"--to txt -o - in/a.psr in/B.TXT", 2, "-o - takes one input file"},
        {"--to png -o - in/a.psr", 2, "writes files"},
        {"--to txt --fonts nowhere in/a.psr -o x.txt", 2, "nowhere/font0.fnt"},
        {"--to txt in -o out", 1, "in: is a folder (-r converts the files in it)"},
    };
    for (const Case& c : cases) {
        CommandResult result = convert(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.err;
        const std::string& said = c.status == 0 ? result.out : result.err;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.arguments << "\n" << said;
    }
}

} // namespace
