// The command line's options as users write them: every option takes exactly its values in
// both of its forms, and names in messages reach the terminal only as text.
#include "convert/convert_options.h"
#include "convert/quoted_name.h"
#include "convert_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class Options : public ConverterFolder {};

// A PDF's bytes but its file identifier, which may differ from run to run.
std::string without_pdf_id(std::string bytes) {
    size_t id = bytes.find("/ID [");
    if (id != std::string::npos) bytes.erase(id, bytes.find(']', id) + 1 - id);
    return bytes;
}

// Each option given as "--opt value" and as "--opt=value" right before the input: both
// convert the input (nothing swallowed it) to the same bytes.
TEST_F(Options, EveryOptionTakesExactlyItsValuesInBothForms) {
    write_file(folder / "list", "in/B.TXT\n");
    const std::string fonts = source_path("FONTS");
    struct Case {
        const char* format;
        const char* option;
        std::string value;
    } cases[] = {
        {"pdf", "--screen-ppmm", "3,4"}, {"pdf", "--screen-ppmm", "2"},
        {"pdf", "--paper", "letter"},    {"pdf", "--margins", "10,20,10,20"},
        {"pdf", "--dpi", "150"},         {"png", "--scale", "2"},
        {"txt", "--jobs", "2"},          {"txt", "--fonts", fonts},
        {"txt", "--files-from", "list"}, {"txt", "--base", "in"},
    };
    for (const Case& c : cases) {
        std::string spaced = std::string(c.option) + " '" + c.value + "'";
        std::string joined = std::string(c.option) + "='" + c.value + "'";
        std::string first, second;
        for (const std::string& given : {spaced, joined}) {
            fs::remove_all(folder / "out");
            std::string command =
                std::string("--to ") + c.format + " " + given + " in/a.psr -o out/";
            CommandResult result = convert(command);
            EXPECT_EQ(result.status, 0) << command << "\n" << result.err;
            std::string name = std::string("out/a") +
                               (std::string(c.format) == "png" ? "-0001" : "") + "." + c.format;
            std::string bytes = without_pdf_id(read_file(folder / name));
            EXPECT_FALSE(bytes.empty()) << command << "\n" << result.err;
            (first.empty() ? first : second) = bytes;
        }
        EXPECT_EQ(first, second) << c.option;
    }
}

// The format and the output in both forms, and the flags, which take no value: the input
// after each is still an input.
TEST_F(Options, FormatOutputAndFlagsLeaveTheInputsAlone) {
    const char* commands[] = {
        "--to=txt in/a.psr --output=out/a.txt",
        "--to txt in/a.psr --output out/a.txt",
        "--to txt -o out/a.txt in/a.psr",
        "--to txt --crlf in/a.psr -o out/a.txt",
        "--to txt --expand-tabs in/a.psr -o out/a.txt",
        "--to txt -f in/a.psr -o out/a.txt",
        "--to txt --force in/a.psr -o out/a.txt",
        "--to txt --skip-existing in/a.psr -o out/a.txt",
        "--to txt -q in/a.psr -o out/a.txt",
        "--to txt -v in/a.psr -o out/a.txt",
        "--to txt -r in/a.psr -o out/a.txt",
    };
    for (const char* command : commands) {
        fs::remove_all(folder / "out");
        CommandResult result = convert(command);
        EXPECT_EQ(result.status, 0) << command << "\n" << result.err;
        EXPECT_TRUE(fs::exists(out("a.txt"))) << command << "\n" << result.err;
    }
}

// The screen scale reaches the pages: X,Y differs from X alone.
TEST_F(Options, ScreenScaleTakesOneOrTwoValues) {
    for (const char* arguments :
         {"--screen-ppmm 3 in/a.psr -o x3.pdf", "--screen-ppmm 3,3 in/a.psr -o x33.pdf",
          "--screen-ppmm 3,5 in/a.psr -o x35.pdf"}) {
        CommandResult result = convert(std::string("--to pdf ") + arguments);
        EXPECT_EQ(result.status, 0) << arguments << "\n" << result.err;
    }
    EXPECT_EQ(without_pdf_id(read_file(folder / "x3.pdf")),
              without_pdf_id(read_file(folder / "x33.pdf")));
    EXPECT_NE(without_pdf_id(read_file(folder / "x3.pdf")),
              without_pdf_id(read_file(folder / "x35.pdf")));
}

TEST_F(Options, RejectedValuesAndCombinations) {
    struct Case {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"--to pdf --screen-ppmm 0 in/a.psr", "--screen-ppmm 0"},
        {"--to pdf --screen-ppmm 101 in/a.psr", "--screen-ppmm 101"},
        {"--to pdf --screen-ppmm 3, in/a.psr", "--screen-ppmm 3,"},
        {"--to pdf --screen-ppmm 3,4,5 in/a.psr", "--screen-ppmm 3,4,5"},
        {"--to pdf --screen-ppmm=x in/a.psr", "--screen-ppmm x"},
        {"--to pdf --screen-ppmm", "--screen-ppmm"},
        {"--to txt --force --skip-existing in/a.psr", "excludes"},
        {"--to txt -q -v in/a.psr", "excludes"},
        {"--to txt -0 in/a.psr", "-0 reads --files-from"},
        {"--to txt --files-from missing", "missing"},
        {"--to png -", "does not read standard input"},
        {"--to txt - in/a.psr", "the only input"},
        {"--to txt --files-from - -", "both read standard input"},
        {"--to txt --base in in/a.psr -o in/a.psr", "not a folder"},
    };
    for (const Case& c : cases) {
        CommandResult result = convert(c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments << "\n" << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.arguments << "\n" << result.err;
    }
}

// The man page's OPTIONS section is the option table's: every option's entry, in its order,
// after the section's opening paragraph.
TEST(OptionTable, TheManPageListsTheTablesOptions) {
    std::string page = read_file(source_path("src/convert/pisarel-convert.1"));
    size_t start = page.find(".SH OPTIONS\n");
    ASSERT_NE(start, std::string::npos);
    size_t end = page.find("\n.SH ", start + 1);
    ASSERT_NE(end, std::string::npos);
    std::string section = page.substr(start, end + 1 - start);
    size_t first = section.find(".TP\n");
    ASSERT_NE(first, std::string::npos);
    std::string expected;
    for (size_t i = 0; i < CONVERT_OPTION_COUNT; ++i)
        expected += option_man_entry(CONVERT_OPTIONS[i]);
    EXPECT_EQ(section.substr(first), expected);
}

// The help the program prints names every option of the table with its help line, which
// holds its default.
TEST(OptionTable, TheHelpListsTheTablesOptions) {
    CommandResult result = run_command(converter() + " --help");
    ASSERT_EQ(result.status, 0) << result.err;
    for (size_t i = 0; i < CONVERT_OPTION_COUNT; ++i) {
        const ConvertOption& option = CONVERT_OPTIONS[i];
        EXPECT_NE(result.out.find(option.name), std::string::npos) << option.name;
        EXPECT_NE(result.out.find(option_help(option)), std::string::npos) << option.name;
        if (*option.default_value) {
            EXPECT_NE(option_help(option).find(std::string("(default ") + option.default_value),
                      std::string::npos)
                << option.name;
        }
    }
}

TEST(QuotedName, ControlBytesNeverReachTheTerminalRaw) {
    struct Case {
        std::string name;
        std::string shown;
    } cases[] = {
        {"in/a.psr", "in/a.psr"},
        {"письмо.psr", "письмо.psr"},
        {"with space.psr", "'with space.psr'"},
        {"it's.psr", "'it\\'s.psr'"},
        {"back\\slash", "'back\\\\slash'"},
        {"a\nb.psr", "'a\\nb.psr'"},
        {"tab\there", "'tab\\there'"},
        {"\x1b[31mred", "'\\x1b[31mred'"},
        {"del\x7f", "'del\\x7f'"},
        {"\x9b"
         "2J",
         "'\\x9b2J'"}, // CSI on terminals that take 8-bit controls
        {"\xc2\x9b"
         "2J",
         "'\\xc2\\x9b2J'"},                            // the same control as UTF-8 (U+009B)
        {"\xa8\xe1\xe2.psr", "'\\xa8\\xe1\\xe2.psr'"}, // CP866, not UTF-8
        {"\xed\xa0\x80", "'\\xed\\xa0\\x80'"},         // a surrogate
        {"", "''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quoted_name(c.name), c.shown) << c.name;
}

// A name with a newline and an escape sequence, in an error and in the verbose lines.
TEST_F(Options, NamesInMessagesAreQuoted) {
    std::string name = "in/two\nlines\x1b[2J.psr";
    write_file(folder / name, "text\n");
    CommandResult result = convert(
        "-v --to txt \"$(printf 'in/two\\nlines\\033[2J.psr')\" in/missing\\ one.psr -o out");
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
    EXPECT_NE(
        result.err.find("'in/two\\nlines\\x1b[2J.psr': written to 'out/two\\nlines\\x1b[2J.txt'"),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("'in/missing one.psr': No such file or directory"), std::string::npos)
        << result.err;
}

} // namespace
