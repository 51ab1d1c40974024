// pisarel-search's scan: the command line declared for CLI11, its values checked and turned
// into the request, and the run.
#include "search_command/scan_inputs.h"
#include "search_command/scan_request.h"
#include "search_command/scan_run.h"
#include "search_command/subcommands.h"

#include "search/pcre2/pcre2_engine.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Reads the scan's command line into a ScanRequest and carries the scan out. parse_scan_line lets
// CLI11 fill the request and a ScanTexts, then settles what depends on several options together:
// pattern or path, case, output form, colour. run_scan next compiles the patterns, reads the path
// list, gathers the files and scans them, so a bad pattern is reported before any folder is
// walked. Once prepare_search has succeeded, each way out must pass through release_search.
constexpr const char* PROGRAM = "pisarel-search";

// Returns the exit status, so that a caller can report and return in one statement. The message
// goes to stderr, which keeps stdout for results.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", PROGRAM,
                 message.c_str(), PROGRAM);
    return EXIT_TROUBLE;
}

// The texts the request takes only once they are checked.
struct ScanTexts {
    std::vector<std::string> arguments; // PATTERN [PATH...], or with -e the paths alone
    // The value that holds when --color is not given.
    std::string color = "auto";
    bool case_sensitive = false;
    bool ignore_case = false;
    bool count = false;
    bool files = false;
};

// CLI11 keeps references to the variables bound here and writes them during parse, so request and
// texts must still exist then.
void declare_options(CLI::App& app, ScanRequest* request, ScanTexts* texts) {
    SearchOptions& options = request->options;
    app.set_version_flag("--version", std::string(PROGRAM) + " " + PISAREL_VERSION);
    app.add_option("arguments", texts->arguments,
                   "the pattern (unless -e gives it), then files and folders (default: the "
                   "working folder); folders are walked for *.psr and *.txt")
        ->type_name("PATTERN [PATH...]");
    // Each -e takes exactly one value, so the words after it stay paths: "-e a -e b docs" gives
    // the patterns a and b and the argument docs.
    app.add_option("-e,--regexp", request->patterns,
                   "a pattern; repeated, a line matches when any of them does")
        ->type_name("PATTERN")
        ->expected(1)
        ->take_all();
    app.add_flag("-F,--fixed-strings", options.fixed_strings,
                 "the patterns are text, not regular expressions");
    // The option is kept so that -i can exclude it: both together are a parse error, and the
    // choice of case mode below need not settle a conflict. -l and -c are handled in the same way.
    CLI::Option* sensitive = app.add_flag("-s,--case-sensitive", texts->case_sensitive,
                                          "letters as typed (default: case-blind unless the "
                                          "pattern has an upper-case letter)");
    app.add_flag("-i,--ignore-case", texts->ignore_case, "upper and lower case alike")
        ->excludes(sensitive);
    app.add_flag("--yo", options.yo_is_ye, "ё and е match each other (Ё and Е too)");
    app.add_flag("-w,--word-regexp", options.whole_words,
                 "whole words: no letter, digit or _ just before or after a match");
    app.add_flag("--hidden", options.hidden, "search the hidden lines too");
    CLI::Option* files = app.add_flag("-l,--files-with-matches", texts->files,
                                      "only the paths of the files with a match");
    app.add_flag("-c,--count", texts->count, "each file's number of lines with a match")
        ->excludes(files);
    app.add_flag("--json", request->json,
                 "an object a match: path, line, view_line, column, text, start, end");
    app.add_option("--color", texts->color, "auto (on a terminal), always or never")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->type_name("WHEN");
    app.add_option("--files-from", request->files_from,
                   "also search the files named in FILE, one a line; - is standard input")
        ->type_name("FILE");
    // One flag serves both directions: read_path_list splits names at NUL, and the summaries end
    // paths with it.
    app.add_flag("-0,--null", request->null_names,
                 "names end with NUL bytes: those of --files-from, and the paths -l and -c print");
    // The range is checked on a value that is typed, not on the default set before parsing.
    app.add_option("-j,--jobs", request->threads,
                   "files searched at the same time (default: the CPUs it may run on)")
        ->check(CLI::Range(1, 1024));
}

bool parse_scan_line(int argc, char** argv, ScanRequest* request, int* status) {
    CLI::App app{"Searches Pisarel documents and MS-DOS text files (CP866) for words and "
                 "regular expressions in the text a reader sees: markup codes do not split "
                 "words, case is ignored in Russian and Latin letters, lines are printed in "
                 "UTF-8 with their line and column.\n"
                 "  pisarel-search [OPTIONS] PATTERN [PATH...]\n"
                 "  pisarel-search index ARCHIVE --db DB   (see pisarel-search index --help)\n"
                 "  pisarel-search query --db DB QUERY     (see pisarel-search query --help)",
                 PROGRAM};
    // Set before the parse, so that -j can replace it.
    request->threads = usable_cpus();
    ScanTexts texts;
    declare_options(app, request, &texts);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        *status = e.get_exit_code() == 0 ? app.exit(e) : usage_error(e.what());
        return false;
    }
    std::vector<std::string>& arguments = texts.arguments;
    // Without -e the first argument is the pattern and is taken off the list: "слово docs" leaves
    // docs as the one path. With -e every argument is a path.
    if (request->patterns.empty()) {
        if (arguments.empty()) {
            *status = usage_error("no pattern given");
            return false;
        }
        request->patterns.push_back(arguments.front());
        arguments.erase(arguments.begin());
    }
    request->paths = arguments;
    // With neither flag the case mode is the smart one, which goes by the pattern's own letters.
    request->options.case_mode = texts.case_sensitive ? CASE_SENSITIVE
                                 : texts.ignore_case  ? CASE_BLIND
                                                      : CASE_SMART;
    request->output = texts.files ? OUTPUT_FILES : texts.count ? OUTPUT_COUNT : OUTPUT_LINES;
    // With -l or -c the output form stays as it is, and write_file_summary looks at json for
    // itself.
    if (request->json && request->output == OUTPUT_LINES) request->output = OUTPUT_JSON;
    const char* term = std::getenv("TERM");
    // "always" skips the tests of the terminal and the environment. "auto" needs stdout to be a
    // terminal, NO_COLOR to be unset and TERM not to be "dumb"; an unset TERM is no obstacle.
    request->color = texts.color == "always" ||
                     (texts.color == "auto" && !request->json && isatty(STDOUT_FILENO) &&
                      !std::getenv("NO_COLOR") && !(term && std::string(term) == "dumb"));
    // This overrules even --color always, as escape codes between the JSON objects would spoil
    // them for a parser.
    if (request->json) request->color = false;
    return true;
}

} // namespace

int run_scan(int argc, char** argv) {
    ScanRequest request;
    int status = EXIT_TROUBLE;
    if (!parse_scan_line(argc, argv, &request, &status)) return status;
    Searcher searcher;
    std::string error;
    if (!prepare_search(request.patterns, request.options, &PCRE2_ENGINE, &searcher, &error))
        return usage_error(error);
    // May add to request.paths, so it has to run before the paths are tested for emptiness and
    // searched.
    error = read_path_list(&request);
    if (!error.empty()) {
        release_search(&searcher);
        return usage_error(error);
    }
    // A list that names nothing is no request to walk the working folder.
    bool listed_nothing = !request.files_from.empty() && request.paths.empty();
    std::vector<ScanFile> files;
    // find_scan_files takes an empty list to mean the working folder, so the call itself has to be
    // skipped. The run then goes on with no files.
    if (!listed_nothing) files = find_scan_files(request.paths);
    // Static because stdio goes on using the buffer until stdout is closed at exit, after this
    // function has returned. setvbuf has to come before the first output to the stream.
    static char output_buffer[1 << 16];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    status = run_scan_files(request, searcher, files);
    release_search(&searcher);
    return status;
}
