// The converter's options as one table: each option's names, the form of its value, its
// default, its help line, its man page paragraph and what takes its value into the request.
// The command line declares its options to CLI11 from the table, the defaults are the table's
// defaults taken as a command line would give them, and the man page's OPTIONS section is
// the table's.
#pragma once

#include "convert/convert_request.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What an option's value is, and so how the command line declares it.
enum OptionValue {
    OPTION_FLAG,   // no value
    OPTION_TEXT,   // one value, checked by the option's take
    OPTION_NUMBER, // a whole number from least to most, checked by CLI11 as it parses
    OPTION_FORMAT, // one of the output formats' names; the option must be given
    OPTION_INPUTS, // the positional inputs, any number of them
    OPTION_HELP,   // CLI11's own --help and --version
    OPTION_VERSION,
};

// Takes one value of the option into the request (the text as given; "" for a flag, the
// number in decimal for a number); returns "" or the usage error.
typedef std::string (*OptionTake)(const std::string& value, ConvertRequest* request);

struct ConvertOption {
    const char* name;          // "--paper"; for the inputs, the name CLI11 shows them by
    const char* short_name;    // "-o", or "" for none
    const char* value_form;    // "FILE", "L,T,R,B"; "" for a flag and for the formats' names
    const char* default_value; // taken when the option is not given, or "" for none
    // The help line. "{paged}", "{stdin}" and "{stdout}" stand for the formats that are paged,
    // read standard input and write standard output, "{types}" for the document types.
    const char* help;
    const char* man; // the man page's paragraph, in troff
    OptionValue value;
    int32_t least, most;  // the range of a number
    const char* excludes; // the name of an option it may not be given with, or ""
    OptionTake take;      // null for the inputs' own and CLI11's own
};

extern const ConvertOption CONVERT_OPTIONS[];
extern const size_t CONVERT_OPTION_COUNT;

// The value's form as the help and the man page show it: the formats' names "txt|pdf|png"
// for the format.
std::string option_value_form(const ConvertOption& option);

// The help line with its placeholders filled in and its default, if any, after it.
std::string option_help(const ConvertOption& option);

// The option's entry in the man page's OPTIONS section: ".TP", the tag line (its names and
// value form in bold and italics) and its paragraph, each line ended by a line feed.
std::string option_man_entry(const ConvertOption& option);

// The options the command line gives when none is named: every option's default.
ConvertOptions default_convert_options();
