// The command line's tail and the start-up name made from it.
#include "viewer/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Each case compares the complete tail, so spaces, tabs and quotes inside it count. Only a space
// ends an unquoted program name: with a tab in its place the whole line is the name and the tail
// is empty. A quoted name ends at its closing quote, with or without a space after it; if that
// quote is missing, the entire command line comes back as the tail.
TEST(CommandLineTail, SkipsTheProgramNameAndTheSpacesAfterIt) {
    struct Case {
        const char* name;
        const char* command_line;
        const char* tail;
    } cases[] = {
        {"quoted program name", "\"C:\\Program Files\\Pisarel\\PV.exe\" doc.psr", "doc.psr"},
        {"quoted name, no space before the tail", "\"C:\\PV.exe\"doc.psr", "doc.psr"},
        {"unquoted program name", "C:\\PV\\PV.exe doc.psr", "doc.psr"},
        {"several spaces skipped", "PV.exe    doc.psr", "doc.psr"},
        {"spaces inside the tail kept", "PV.exe  My letter.psr ", "My letter.psr "},
        {"quotes of the tail kept", "PV.exe \"My letter.psr\"", "\"My letter.psr\""},
        {"a tab does not end an unquoted name", "PV.exe\tdoc.psr", ""},
        {"a tab after the name is not skipped", "\"PV.exe\"\tdoc.psr", "\tdoc.psr"},
        {"a tab after the spaces stays", "PV.exe  \tdoc.psr", "\tdoc.psr"},
        {"leading quote never closed", "\"C:\\PV.exe doc.psr", "\"C:\\PV.exe doc.psr"},
        {"program name only", "PV.exe", ""},
        {"quoted program name only", "\"PV.exe\"", ""},
        {"trailing spaces only", "PV.exe   ", ""},
        {"empty command line", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(command_line_tail(c.command_line)), c.tail) << c.name;
}

// make_startup_name's result as a string, "(none)" for null, the copy released.
std::string startup_name(const std::string& tail) {
    char* name = make_startup_name(tail.c_str());
    // Null becomes a visible marker, so a case expecting "(none)" would fail if an empty name were
    // returned instead.
    if (!name) return "(none)";
    // The text has to be copied before the free, since the caller of make_startup_name owns the
    // block it returns.
    std::string result = name;
    std::free(name);
    return result;
}

// Quotes come off only as a pair, one at each end, and only one pair: "a" "b" loses its outer two
// and keeps the inner ones. The length limit applies to what remains, so 259 bytes between quotes
// pass although the tail is 261 bytes long, while 260 unquoted bytes are refused. A lone quote
// cannot serve as both ends of a pair and gives no name, unlike the single character x.
TEST(StartupName, IsTheWholeTailWithoutEnclosingQuotes) {
    struct Case {
        const char* name;
        std::string tail;
        std::string expected;
    } cases[] = {
        {"quoted", "\"C:\\Docs\\My letter.psr\"", "C:\\Docs\\My letter.psr"},
        {"unquoted with spaces", "C:\\Docs\\My letter.psr", "C:\\Docs\\My letter.psr"},
        {"two names are one name", "a.psr b.psr", "a.psr b.psr"},
        {"quote only at the start kept", "\"a.psr", "\"a.psr"},
        {"quote only at the end kept", "a.psr\"", "a.psr\""},
        {"inner quotes kept", "\"a\" \"b\"", "a\" \"b"},
        {"one character", "x", "x"},
        {"empty", "", "(none)"},
        {"a lone double quote", "\"", "(none)"},
        {"two quotes with nothing between", "\"\"", "(none)"},
        {"259 bytes fit the file-name buffer", std::string(259, 'n'), std::string(259, 'n')},
        {"259 bytes between quotes fit", "\"" + std::string(259, 'q') + "\"",
         std::string(259, 'q')},
        {"260 bytes refused", std::string(260, 'n'), "(none)"},
        {"260 bytes between quotes refused", "\"" + std::string(260, 'q') + "\"", "(none)"},
        {"300 bytes refused, not cut", std::string(300, 'n'), "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startup_name(c.tail), c.expected) << c.name;
}

} // namespace
