// pisarel-convert's command line: the options declared for CLI11, and their values checked
// and turned into the request.
#include "convert/command_line.h"

#include "convert/batch.h"
#include "convert/convert_pages.h"
#include "convert/helper_threads.h"
#include "convert/inputs.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Declares the options to CLI11 bound straight to the request's fields, then turns the few that
// need their own parsing into numbers. Paper, margins, screen scale and format name are first held
// as text in OptionTexts, and take_option_texts parses them after CLI11 has succeeded, so their
// defaults pass through the same parsers as typed values. The parsers return false on bad text and
// may by then have written part of their output, so a request is usable only when
// parse_command_line returns true. On false, its status is the exit code, which also covers help
// and version.
constexpr const char* VERSION = PISAREL_VERSION;

// The options whose text the request takes only once it is checked.
struct OptionTexts {
    // Has no default: the option is declared required, so a successful parse has filled it.
    std::string to;
    std::string paper = PAPERS[0].name;
    // Whole millimetres from hundredths by integer division, so a default of 1500 becomes "15".
    std::string margins = std::to_string(DEFAULT_MARGIN / 100);
    std::string screen_ppmm = std::to_string(SCREEN_PPMM);
};

// Changes ASCII letters only, whatever the locale; the bytes of other characters pass through as
// they are.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Reads one size in mm, from 0 to 10000, and gives it in hundredths: "12.5" becomes 1250. The
// upper limit keeps the result at 1000000 or less, well inside int32_t. On failure the output is
// left untouched.
bool parse_millimetres(const std::string& text, int32_t* hundredths) {
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    // An unmoved end means no number was found (an empty text too), and a character left at end
    // means something follows the number, as in "15cm". The negated comparison also refuses NaN,
    // which a plain value < 0.0 would let through.
    if (errno || end == text.c_str() || *end || !(value >= 0.0) || value > 10000.0) return false;
    *hundredths = static_cast<int32_t>(std::lround(value * 100.0));
    return true;
}

// "a4", "letter" or WIDTHxHEIGHTmm, in hundredths of a millimetre.
bool parse_paper(const std::string& text, int32_t* width, int32_t* height) {
    std::string name = lower(text);
    if (const Paper* paper = find_paper(name.c_str())) {
        *width = paper->size.width;
        *height = paper->size.height;
        return true;
    }
    // In "210x297mm" the x is at 3 and the length is 9, so the width is the first 3 characters and
    // the height the 9 - 2 - 3 - 1 = 3 after the x. As the text must end in "mm", the x lies
    // before those two letters and the count can't go below zero.
    size_t x = name.find('x');
    if (x == std::string::npos || name.size() < 3 || name.compare(name.size() - 2, 2, "mm") != 0)
        return false;
    // The sizes are compared with zero after rounding, so "0.001x297mm" is refused as well: its
    // width rounds to 0 hundredths.
    return parse_millimetres(name.substr(0, x), width) &&
           parse_millimetres(name.substr(x + 1, name.size() - 2 - x - 1), height) && *width > 0 &&
           *height > 0;
}

bool parse_margins(const std::string& text, PageMargins* margins) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
        parts.push_back(text.substr(from, comma - from));
    // The text after the last comma, or the whole text when there is none. Empty parts are kept,
    // so "10,10,10," has four parts and fails in parse_millimetres on the last one.
    parts.push_back(text.substr(from));
    if (parts.size() == 1) parts.assign(4, parts[0]);
    if (parts.size() != 4) return false;
    return parse_millimetres(parts[0], &margins->left) &&
           parse_millimetres(parts[1], &margins->top) &&
           parse_millimetres(parts[2], &margins->right) &&
           parse_millimetres(parts[3], &margins->bottom);
}

// X or X,Y, each a whole number from 1 to 100. Taken as one text: an option whose values CLI11
// gathered itself would also take the input that follows it on the command line.
bool parse_screen_ppmm(const std::string& text, int32_t* x, int32_t* y) {
    size_t comma = text.find(',');
    auto number = [](const std::string& part, int32_t* value) {
        // At most three digits and nothing else, so std::stoi below can neither throw nor
        // overflow; "0" and "101" get this far and fail the range test.
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *value = static_cast<int32_t>(std::stoi(part));
        return *value >= 1 && *value <= 100;
    };
    if (comma == std::string::npos) return number(text, x) && number(text, y);
    // The split is at the first comma only: "3,4,5" leaves "4,5" for y, which is refused for its
    // comma.
    return number(text.substr(0, comma), x) && number(text.substr(comma + 1), y);
}

// The names of the formats that have the property, "pdf, png".
std::string format_names(bool OutputFormat::*property) {
    // Built from the format table, so the help text follows the table when a format is added or
    // its properties change.
    std::string names;
    for (size_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i)
        if (OUTPUT_FORMATS[i].*property) {
            if (!names.empty()) names += ", ";
            names += OUTPUT_FORMATS[i].name;
        }
    return names;
}

// CLI11 keeps references to the fields and writes them during the parse, so request and texts must
// outlive the app's parse call.
void declare_options(CLI::App& app, ConvertRequest* request, OptionTexts* texts) {
    std::vector<const char*> names;
    for (size_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i)
        names.push_back(OUTPUT_FORMATS[i].name);
    const std::string paged = format_names(&OutputFormat::paged) + ": ";
    ConvertOptions& options = request->options;
    app.set_version_flag("--version", std::string(PROGRAM) + " " + VERSION);
    app.add_option("--to", texts->to, "output format")->required()->check(CLI::IsMember(names));
    app.add_option("inputs", request->inputs,
                   "documents, or with -r folders; - is standard input (" +
                       format_names(&OutputFormat::from_stdin) + ")");
    app.add_option("-o,--output", request->output,
                   "output file (one input) or folder; - is standard output (" +
                       format_names(&OutputFormat::to_stdout) + ")");
    app.add_flag("-r,--recursive", request->recursive,
                 "walk folders for " + document_patterns("and") + " files (any letter case)");
    // Kept so that --skip-existing can exclude it: giving both is a parse error. The same is done
    // below with --quiet and --verbose.
    CLI::Option* force =
        app.add_flag("-f,--force", request->force, "overwrite existing output files");
    app.add_flag("--skip-existing", request->skip_existing,
                 "leave existing outputs as they are, counted as skipped (resumes a batch)")
        ->excludes(force);
    app.add_option("--files-from", request->files_from,
                   "also convert the files named in FILE, one a line; - is standard input")
        ->type_name("FILE");
    app.add_flag("-0,--null", request->null_separated,
                 "the --files-from names end with NUL bytes (find -print0)");
    app.add_option("--base", request->base,
                   "outputs mirror the inputs' paths relative to DIR under the output folder")
        ->type_name("DIR");
    app.add_option("-j,--jobs", request->processes,
                   "files converted at the same time (default: the CPUs it may run on)")
        ->check(CLI::Range(1, 1024));
    CLI::Option* quiet =
        app.add_flag("-q,--quiet", request->quiet, "errors only: no progress bar, no summary");
    app.add_flag("-v,--verbose", request->verbose,
                 "say how many files run at a time and each output written")
        ->excludes(quiet);
    app.add_flag("--crlf", options.crlf, "txt: end lines with CR LF");
    app.add_flag("--expand-tabs", options.expand_tabs,
                 "txt: spaces to the next 8-column stop for tabs");
    app.add_option("--paper", texts->paper, paged + "a4, letter or WIDTHxHEIGHTmm (default a4)");
    app.add_option("--margins", texts->margins, paged + "L,T,R,B or one value, in mm (default 15)");
    app.add_option("--dpi", options.dpi, paged + "the printer's resolution (default 300)")
        ->check(CLI::Range(10, 2400));
    app.add_flag("--landscape", options.landscape, paged + "the paper turned on its side");
    app.add_flag("--fit-width", options.fit_width,
                 paged + "pages scaled so the widest line fits (the same for every page)");
    app.add_option("--screen-ppmm", texts->screen_ppmm,
                   paged + "screen pixels per mm, X or X,Y from 1 to 100 (default 3)")
        ->type_name("X[,Y]");
    app.add_option("--scale", options.png_scale,
                   "png: every page pixel an N x N square (default 1)")
        ->check(CLI::Range(1, 16));
    app.add_option("--fonts", request->fonts_folder,
                   "folder of font0.fnt ... font9.fnt (default: the built-in fonts)");
}

// The request's format and page options from their texts; "" or the usage error.
std::string take_option_texts(const OptionTexts& texts, ConvertRequest* request) {
    // IsMember has already limited the name to this table, so one entry matches and format can be
    // dereferenced below.
    for (size_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i)
        if (texts.to == OUTPUT_FORMATS[i].name) request->format = &OUTPUT_FORMATS[i];
    ConvertOptions& options = request->options;
    options.quiet = request->quiet;
    if (!parse_paper(texts.paper, &options.paper.width, &options.paper.height))
        return "--paper " + texts.paper + ": a4, letter or WIDTHxHEIGHTmm";
    if (!parse_margins(texts.margins, &options.margins))
        return "--margins " + texts.margins + ": four sizes in mm, L,T,R,B";
    if (!parse_screen_ppmm(texts.screen_ppmm, &options.screen_ppmm_x, &options.screen_ppmm_y))
        return "--screen-ppmm " + texts.screen_ppmm + ": X or X,Y, whole numbers from 1 to 100";
    // Needs the paper, margins and screen scale parsed above. Asked of paged formats only, so
    // margins too wide for the paper don't stop a text conversion.
    if (request->format->paged && !converter_layout(options).printable)
        return "the margins leave no room on the paper";
    // Not left to CLI11's required(), because --files-from alone is enough.
    if (request->inputs.empty() && request->files_from.empty())
        return "inputs is required: documents, folders with -r, or --files-from";
    if (request->null_separated && request->files_from.empty()) return "-0 reads --files-from";
    return "";
}

} // namespace

// Prints to the error stream and returns the exit code without exiting, so the caller decides when
// to stop.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", PROGRAM,
                 message.c_str(), PROGRAM);
    return EXIT_USAGE;
}

bool parse_command_line(int argc, char** argv, ConvertRequest* request, int* status) {
    CLI::App app{"Converts Pisarel documents and MS-DOS text files (CP866) to UTF-8 text, "
                 "searchable PDF or PNG pages, drawn with the viewer's own fonts and page "
                 "layout.",
                 PROGRAM};
    *request = ConvertRequest{};
    // The paper, margins and screen scale come from their option texts, whose defaults are these.
    request->options = default_convert_options();
    // Set before the parse, so it stays when -j is not given.
    request->processes = static_cast<int32_t>(usable_cores());
    OptionTexts texts;
    declare_options(app, request, &texts);
    try {
        // CLI11 also throws for --help and --version, with exit code 0: app.exit then prints the
        // text asked for. Real errors go through usage_error, so they all end with EXIT_USAGE
        // instead of CLI11's own codes.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        *status = e.get_exit_code() == 0 ? app.exit(e) : usage_error(e.what());
        return false;
    }
    std::string error = take_option_texts(texts, request);
    if (!error.empty()) {
        *status = usage_error(error);
        return false;
    }
    return true;
}
