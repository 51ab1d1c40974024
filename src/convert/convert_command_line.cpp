// pisarel-convert's command line: the option table's options declared for CLI11, their values
// taken into the request, and the request checked as a whole.
#include "convert/convert_command_line.h"

#include "convert/convert_options.h"
#include "convert/convert_pages.h"
#include "convert/helper_threads.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Turns argv into a ConvertRequest in four steps that must keep their order. The rows of
// CONVERT_OPTIONS are declared to CLI11, which parses into vectors indexed by a row's place in the
// table; each row's take function then receives its value as text and stores it in the request;
// last, the request is checked as a whole. A parse error, a refused value and a failed check all
// end in usage_error, whose return value becomes the exit status.
constexpr const char* VERSION = PISAREL_VERSION;

// What CLI11 parses each option of the table into, by the option's place in it.
struct ParsedValues {
    // Owned by the CLI::App, so usable only while it lives; take_values asks them whether an
    // option was given.
    std::vector<CLI::Option*> declared;
    // CLI11 keeps references to these elements, so the vector must not be resized between the
    // declaration and the parse.
    std::vector<std::string> texts;
    std::vector<int32_t> numbers;
    std::vector<std::string> inputs;
};

// CLI11's names of the option: "-o,--output".
std::string option_names(const ConvertOption& option) {
    // A name without dashes, such as "inputs", makes CLI11 declare a positional argument.
    std::string names = option.short_name;
    if (!names.empty()) names += ",";
    return names + option.name;
}

void declare_option(CLI::App& app, const ConvertOption& option, size_t index,
                    ParsedValues* values) {
    const std::string names = option_names(option);
    const std::string help = option_help(option);
    const std::string form = option_value_form(option);
    CLI::Option* declared = nullptr;
    switch (option.value) {
    // Parsing --help throws, as --version does; parse_command_line catches both.
    case OPTION_HELP: declared = app.set_help_flag(names, help); break;
    case OPTION_VERSION:
        declared = app.set_version_flag(names, std::string(PROGRAM) + " " + VERSION, help);
        break;
    // No variable is bound: count() alone tells whether the flag was given.
    case OPTION_FLAG: declared = app.add_flag(names, help); break;
    case OPTION_TEXT:
        declared = app.add_option(names, values->texts[index], help)->type_name(form);
        break;
    case OPTION_NUMBER:
        // CLI11 names the range itself: "INT:INT in [1 - 1024]".
        declared = app.add_option(names, values->numbers[index], help)
                       ->check(CLI::Range(option.least, option.most));
        break;
    case OPTION_FORMAT: {
        std::vector<std::string> formats;
        for (size_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i)
            formats.push_back(OUTPUT_FORMATS[i].name);
        // Since --to is required and must match a name exactly, request.format is set by the time
        // check_request dereferences it.
        declared = app.add_option(names, values->texts[index], help)
                       ->required()
                       ->check(CLI::IsMember(formats));
        break;
    }
    case OPTION_INPUTS:
        declared = app.add_option(names, values->inputs, help)->type_name(form);
        break;
    }
    values->declared[index] = declared;
}

void declare_options(CLI::App& app, ParsedValues* values) {
    // Sized before the first declaration, because CLI11 binds to the elements' addresses.
    values->declared.assign(CONVERT_OPTION_COUNT, nullptr);
    values->texts.assign(CONVERT_OPTION_COUNT, "");
    values->numbers.assign(CONVERT_OPTION_COUNT, 0);
    for (size_t i = 0; i < CONVERT_OPTION_COUNT; ++i)
        declare_option(app, CONVERT_OPTIONS[i], i, values);
    // A second pass, so that a row may exclude one standing anywhere in the table: each option
    // must exist before it can be named here.
    for (size_t i = 0; i < CONVERT_OPTION_COUNT; ++i)
        if (*CONVERT_OPTIONS[i].excludes)
            for (size_t k = 0; k < CONVERT_OPTION_COUNT; ++k)
                if (std::string(CONVERT_OPTIONS[k].name) == CONVERT_OPTIONS[i].excludes)
                    values->declared[i]->excludes(values->declared[k]);
}

// Every option's value, or its default where it was not given, into the request; "" or the
// usage error of the first value refused.
std::string take_values(const ParsedValues& values, ConvertRequest* request) {
    // Values are taken in table order, so with two bad values the error is that of the earlier
    // row, not of the first on the command line.
    for (size_t i = 0; i < CONVERT_OPTION_COUNT; ++i) {
        const ConvertOption& option = CONVERT_OPTIONS[i];
        if (!option.take) continue;
        std::string error;
        if (option.value == OPTION_INPUTS) {
            for (const std::string& input : values.inputs)
                option.take(input, request);
            continue;
        }
        // An empty default leaves what the request already holds: without --jobs, processes keeps
        // the usable_cores() count.
        if (values.declared[i]->count() == 0) {
            if (*option.default_value) error = option.take(option.default_value, request);
        } else if (option.value == OPTION_FLAG) {
            error = option.take("", request);
        } else if (option.value == OPTION_NUMBER) {
            // Back to text, the one form a take accepts: 300 becomes "300".
            error = option.take(std::to_string(values.numbers[i]), request);
        } else {
            error = option.take(values.texts[i], request);
        }
        if (!error.empty()) return error;
    }
    return "";
}

// What no one option decides: the paper left room, there is something to convert, -0 has a
// list to read.
std::string check_request(const ConvertRequest& request) {
    if (request.format->paged && !converter_layout(request.options).printable)
        return "the margins leave no room on the paper";
    if (request.inputs.empty() && request.files_from.empty())
        return "inputs is required: documents, folders with -r, or --files-from";
    if (request.null_separated && request.files_from.empty()) return "-0 reads --files-from";
    return "";
}

} // namespace

int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", PROGRAM,
                 message.c_str(), PROGRAM);
    return EXIT_USAGE;
}

int closed_standard_descriptor(int descriptor) {
    // Indexed by descriptor, with entries for 0 and 1 only; 2 returns before either array is read.
    static const char* const NAMES[] = {"standard input", "standard output"};
    static const char* const REDIRECTIONS[] = {"</dev/null", ">/dev/null"};
    // With standard error closed there is nowhere to say it: the exit status does.
    if (descriptor == STDERR_FILENO) return EXIT_USAGE;
    return usage_error(std::string(NAMES[descriptor]) + " is closed (" + REDIRECTIONS[descriptor] +
                       " gives it nothing)");
}

bool parse_command_line(int argc, char** argv, ConvertRequest* request, int* status) {
    CLI::App app{"Converts Pisarel documents and MS-DOS text files (CP866) to UTF-8 text, "
                 "searchable PDF or PNG pages, drawn with the viewer's own fonts and page "
                 "layout.",
                 PROGRAM};
    *request = ConvertRequest{};
    // Set before take_values, so a --jobs on the command line replaces it.
    request->processes = static_cast<int32_t>(usable_cores());
    ParsedValues values;
    declare_options(app, &values);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        *status = e.get_exit_code() == 0 ? app.exit(e) : usage_error(e.what());
        return false;
    }
    std::string error = take_values(values, request);
    // Looked at only when every value was taken, since it reads the layout options they fill.
    if (error.empty()) error = check_request(*request);
    if (!error.empty()) {
        *status = usage_error(error);
        return false;
    }
    return true;
}
