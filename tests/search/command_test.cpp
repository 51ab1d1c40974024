// pisarel-search's scan as a person runs it: a folder of documents, each option and output form,
// and the exit statuses.
#include "search/search_model.h"

#include "support/run_command.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace {

using SearchRun = CommandResult;

// The command with arguments (shell words) run in folder, input on its standard input.
SearchRun search_in(const TempFolder& folder, const std::string& arguments,
                    const std::string& input = "") {
    // The environment names the program under test; without it the shell looks for pisarel-search
    // on its path.
    const char* program = std::getenv("PISAREL_SEARCH");
    // Written on every run, so input from an earlier run does not linger. It lies in the searched
    // folder itself, but is empty unless the test passes input.
    write_file(folder / ".input", input);
    return run_command("cd '" + folder.path + "' && '" + (program ? program : "pisarel-search") +
                       "' " + arguments + " <.input");
}

class SearchCommand : public ::testing::Test {
  protected:
    TempFolder folder;
    void SetUp() override {
        std::filesystem::create_directories(folder / "sub");
        write_file(folder / "a.psr", cp866("Договор поставки\r\nдо") +
                                         "\xFF"
                                         "1" +
                                         cp866("говор и ДОГОВОР\r\n") + "\xFF\xE8" +
                                         cp866("скрытый договор\r\nпрочее a.c\r\n\tдоговорам\r\n"));
        // A file without a match, so that listings and counts have something to leave out.
        write_file(folder / "c.psr", cp866("ничего\r\n"));
        write_file(folder / "sub/B.TXT", cp866("договор\n"));
        // Holds the word, but a walk of the folder passes over its .doc name; it is searched when
        // named on the command line or in a list.
        write_file(folder / "sub/notes.doc", cp866("договор\n"));
    }
};

const char* const LINE_1 = "a.psr:1:1: Договор поставки\n";
const char* const LINE_2 = "a.psr:2:1: договор и ДОГОВОР\n";
// Columns are counted on the screen from 1, so the tab puts the word at column 9 although it is
// the line's second character.
const char* const LINE_5 = "a.psr:5:9: \tдоговорам\n";

TEST_F(SearchCommand, OptionsAndOutputs) {
    struct Case {
        const char* arguments;
        // Results with -0 contain NUL bytes, so they are built with an explicit length: "a.psr"
        // and "sub/B.TXT" with their NULs are 6 + 10 = 16 bytes. The count's literal is split
        // because \03 would read as one octal escape.
        std::string out;
        int status;
    } cases[] = {
        {"договор", std::string(LINE_1) + LINE_2 + LINE_5 + "sub/B.TXT:1:1: договор\n", 0},
        {"договор .",
         std::string("./") + LINE_1 + "./" + LINE_2 + "./" + LINE_5 + "./sub/B.TXT:1:1: договор\n",
         0},
        {"договор sub/notes.doc", "sub/notes.doc:1:1: договор\n", 0},
        {"-c договор", "a.psr:3\nsub/B.TXT:1\n", 0},
        {"-l договор", "a.psr\nsub/B.TXT\n", 0},
        {"-l -0 договор", std::string("a.psr\0sub/B.TXT\0", 16), 0},
        {"-c -0 договор a.psr",
         std::string("a.psr\0"
                     "3\n",
                     8),
         0},
        {"--hidden договор a.psr",
         std::string(LINE_1) + LINE_2 + "a.psr:3:9: скрытый договор\n" + LINE_5, 0},
        {"-s Договор a.psr", LINE_1, 0},
        {"Договор a.psr", LINE_1, 0},
        {"-i Договор a.psr", std::string(LINE_1) + LINE_2 + LINE_5, 0},
        {"-w договор a.psr", std::string(LINE_1) + LINE_2, 0},
        {"-e поставки -e прочее a.psr", "a.psr:1:9: Договор поставки\na.psr:4:1: прочее a.c\n", 0},
        {"'a.c' a.psr", "a.psr:4:8: прочее a.c\n", 0},
        {"'п.о' a.psr", "a.psr:4:1: прочее a.c\n", 0},
        {"-F 'п.о' a.psr", "", 1},
        {"'догов[оа]р\\b' a.psr", std::string(LINE_1) + LINE_2, 0},
        {"--json договор sub/B.TXT",
         "{\"path\":\"sub/B.TXT\",\"line\":1,\"view_line\":0,\"column\":1,\"text\":\"договор\","
         "\"start\":0,\"end\":7}\n",
         0},
        {"--json -c договор sub/B.TXT", "{\"path\":\"sub/B.TXT\",\"count\":1}\n", 0},
        {"--color always поставки a.psr",
         "\033[35ma.psr\033[0m:\033[32m1\033[0m:\033[32m9\033[0m: Договор "
         "\033[1;31mпоставки\033[0m\n",
         0},
        {"-j 1 -- -x a.psr", "", 1},
        {"nothing", "", 1},
    };
    for (const Case& c : cases) {
        SearchRun run = search_in(folder, c.arguments);
        EXPECT_EQ(run.out, c.out) << c.arguments;
        EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.err;
    }
}

TEST_F(SearchCommand, JsonOfASplitWord) {
    SearchRun run = search_in(folder, "--json ДОГОВОР a.psr");
    // The capitals make the search exact, so the first word on the line is passed over. Seven
    // letters, a space, и and a space put the match at 10 to 17: start and end count characters
    // from 0 with the font change left out, not bytes, while column counts from 1.
    EXPECT_EQ(run.out, "{\"path\":\"a.psr\",\"line\":2,\"view_line\":1,\"column\":11,"
                       "\"text\":\"договор и ДОГОВОР\",\"start\":10,\"end\":17}\n");
    // The hidden line is not counted among the viewer's lines.
    run = search_in(folder, "--json -e прочее -e 'договорам' a.psr");
    EXPECT_EQ(run.out, "{\"path\":\"a.psr\",\"line\":4,\"view_line\":2,\"column\":1,"
                       "\"text\":\"прочее a.c\",\"start\":0,\"end\":6}\n"
                       "{\"path\":\"a.psr\",\"line\":5,\"view_line\":3,\"column\":9,"
                       "\"text\":\"\\tдоговорам\",\"start\":1,\"end\":10}\n");
}

// Names that are not UTF-8, and quotes, are JSON all the same.
TEST_F(SearchCommand, JsonNames) {
    // The byte 0xFF cannot occur in UTF-8, so the output has U+FFFD in its place; the quote is
    // escaped with a backslash.
    write_file(folder / "q\"b\xFF.txt", cp866("договор\n"));
    SearchRun run = search_in(folder, "--json -l договор 'q\"b\xFF.txt'");
    EXPECT_EQ(run.out, "{\"path\":\"q\\\"b\uFFFD.txt\"}\n");
}

TEST_F(SearchCommand, ErrorsPerFile) {
    // A missing file is named on standard error; the others are searched all the same.
    SearchRun run = search_in(folder, "договор missing.psr sub/B.TXT");
    // The missing file decides the status, even though the other file has a match.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "sub/B.TXT:1:1: договор\n");
    EXPECT_NE(run.err.find("missing.psr"), std::string::npos) << run.err;
    // Faults in the command line itself: unlike a missing file, they stop the run before any
    // result is printed.
    struct Refused {
        const char* arguments;
        const char* message;
    } refused[] = {
        {"", "no pattern"},
        {"'a(b'", "not a valid regular expression"},
        {"-s -i x", "excludes"},
        {"-l -c x", "excludes"},
        {"--files-from missing.list x", "missing.list"},
        {"--color sometimes x", "sometimes"},
    };
    for (const Refused& r : refused) {
        run = search_in(folder, r.arguments);
        EXPECT_EQ(run.status, 2) << r.arguments;
        EXPECT_EQ(run.out, "") << r.arguments;
        EXPECT_NE(run.err.find(r.message), std::string::npos) << r.arguments << ": " << run.err;
    }
}

TEST_F(SearchCommand, FilesFromAList) {
    // The carriage return must be dropped from the first name and the empty line skipped.
    // notes.doc is searched because the list names it.
    write_file(folder / "list", "a.psr\r\n\nsub/notes.doc\n");
    SearchRun run = search_in(folder, "-c --files-from list договор");
    EXPECT_EQ(run.out, "a.psr:3\nsub/notes.doc:1\n");
    // With -0 the names read are separated by NULs as well as those written. c.psr has no match
    // and drops out.
    run = search_in(folder, "-l -0 --files-from - договор", std::string("c.psr\0sub/B.TXT\0", 16));
    EXPECT_EQ(run.out, std::string("sub/B.TXT\0", 10));
    EXPECT_EQ(run.status, 0);
    // An empty list is no request to walk the working folder.
    run = search_in(folder, "--files-from - договор", "");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
}

// Many files on many threads come out in the order of their names.
TEST_F(SearchCommand, OrderedOverThreads) {
    std::filesystem::create_directories(folder / "many");
    std::string wanted;
    for (int k = 0; k < 300; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "many/%03d.txt", k);
        std::string text(static_cast<size_t>(k % 7) * 5000, 'x');
        write_file(folder / name, text + "\n" + cp866("договор") + "\n");
        // Three digits with leading zeros make the order of the names the same as the order of k.
        wanted += std::string(name) + ":2:1: договор\n";
    }
    SearchRun run = search_in(folder, "-j 8 договор many");
    EXPECT_EQ(run.out, wanted);
    EXPECT_EQ(run.status, 0);
}

// The options a command's --help lists, each as its names ("-j", "--jobs").
std::set<std::string> help_options(const std::string& help) {
    std::set<std::string> names;
    // Starts at the Options heading. Were it absent, npos + 1 wraps to 0 and the whole text is
    // read.
    std::istringstream lines(help.substr(help.find("\nOptions:\n") + 1));
    static const std::regex name("(^|,)(--?[A-Za-z0-9][A-Za-z0-9-]*)");
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 3, "  -") != 0) continue;
        // Takes the text up to the first space, so the names of one option must be joined by a
        // comma alone: "  -j,--jobs N" gives "-j,--jobs", and the pattern then takes out both
        // names.
        std::string first = line.substr(2, line.find(' ', 2) - 2);
        for (std::sregex_iterator it(first.begin(), first.end(), name), end; it != end; ++it)
            names.insert((*it)[2]);
    }
    return names;
}

// The options the man page's section (or subsection) heading names, each as its names: those
// of the tag line after each .TP.
std::set<std::string> man_options(const std::string& page, const std::string& heading) {
    std::set<std::string> names;
    size_t start = page.find("\n" + heading + "\n");
    if (start == std::string::npos) return names;
    // Searching from start + 1 steps over the heading's own line break. Both .SH and .SS end the
    // section, so the main options do not take in those of a subsection. For the last section end
    // is npos, and substr stops at the end of the page.
    size_t end = page.find("\n.S", start + 1);
    std::istringstream lines(page.substr(start, end - start));
    static const std::regex name("(^|[ \"])(--?[A-Za-z0-9][A-Za-z0-9-]*)");
    bool tag = false;
    for (std::string line; std::getline(lines, line);) {
        // The page writes hyphens as \-, so the backslashes go first: \-\-jobs becomes --jobs,
        // which the pattern can match.
        if (tag)
            for (size_t at; (at = line.find("\\-")) != std::string::npos;)
                line.erase(at, 1);
        if (tag)
            for (std::sregex_iterator it(line.begin(), line.end(), name), end; it != end; ++it)
                names.insert((*it)[2]);
        // Set after the line has been handled, so it applies to the next line only; option names
        // in the descriptions are not collected.
        tag = line == ".TP";
    }
    return names;
}

// The man page has an entry for every option each command's help lists, and none for options
// the command does not take.
TEST(ManPage, ListsTheOptionsOfEachCommand) {
    std::string page = read_file(source_path("src/search_command/pisarel-search.1"));
    TempFolder folder;
    struct Case {
        const char* command;
        const char* heading;
    } cases[] = {
        {"--help", ".SH OPTIONS"},
        {"index --help", ".SS Options of index"},
        {"query --help", ".SS Options of query"},
    };
    for (const Case& c : cases) {
        SearchRun run = search_in(folder, c.command);
        ASSERT_EQ(run.status, 0) << c.command << run.err;
        std::set<std::string> options = help_options(run.out);
        // Keeps the comparison below from passing on two empty sets, as it would if neither parser
        // found anything.
        EXPECT_EQ(options.count("--help"), 1u) << run.out;
        EXPECT_EQ(man_options(page, c.heading), options) << c.command;
    }
}

} // namespace
