// The converter's option table, the parsers of its values, and what the help and the man page
// make of it.
#include "convert/convert_options.h"

#include "page/virtual_printer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Holds one table row for each option, tying together its names, help and man texts, kind of
// value, range, default and take function, so that the command line, the help and the man page are
// made from the same rows. A take gets its value as text, stores it in the request through one of
// the parsers, and returns "" or the message of a refusal. Defaults are texts too and go through
// the same takes. The functions after the table turn a row into its help line or man entry,
// filling the placeholders in braces from the format table and the row's default.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Accepts 0 to 10000 mm and rounds to the nearest hundredth: "25.4" gives 2540. *hundredths is
// left alone when the text is refused.
bool parse_millimetres(const std::string& text, int32_t* hundredths) {
    char* end = nullptr;
    // strtod sets errno only on a range error, so a value left by an earlier call would refuse a
    // good number.
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    // In order: out of range for a double, nothing read, text left over ("10mm"), then the limits.
    // The negated comparison also refuses "nan", which strtod accepts and which compares false
    // with everything. The upper limit keeps the result at 1000000 at most, well inside int32_t.
    if (errno || end == text.c_str() || *end || !(value >= 0.0) || value > 10000.0) return false;
    *hundredths = static_cast<int32_t>(std::lround(value * 100.0));
    return true;
}

// "a4", "letter" or WIDTHxHEIGHTmm, in hundredths of a millimetre.
bool parse_paper(const std::string& text, int32_t* width, int32_t* height) {
    // Lower case first, so that "A4" and "210X297MM" read like "a4" and "210x297mm".
    std::string name = lower(text);
    if (const Paper* paper = find_paper(name.c_str())) {
        *width = paper->size.width;
        *height = paper->size.height;
        return true;
    }
    // The length is tested before the "mm" because size() - 2 would wrap round on a shorter text.
    // Once the text is known to end in "mm", the x stands at size() - 3 or before, so the length
    // of the height's substring below cannot wrap either.
    size_t x = name.find('x');
    if (x == std::string::npos || name.size() < 3 || name.compare(name.size() - 2, 2, "mm") != 0)
        return false;
    // For "210x297mm" the x is at 3 and the size is 9: the width is "210" and the height the 9 - 2
    // - 3 - 1 = 3 characters from 4, "297", giving 21000 and 29700. Zero, which parse_millimetres
    // allows for margins, is refused for paper. *width may already be written when the height is
    // refused.
    return parse_millimetres(name.substr(0, x), width) &&
           parse_millimetres(name.substr(x + 1, name.size() - 2 - x - 1), height) && *width > 0 &&
           *height > 0;
}

bool parse_margins(const std::string& text, PageMargins* margins) {
    std::vector<std::string> parts;
    size_t from = 0;
    // Cuts at each comma; the piece after the last one is added below the loop. An empty piece, as
    // in "10,,10,10", is kept and later refused by parse_millimetres.
    for (size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
        parts.push_back(text.substr(from, comma - from));
    parts.push_back(text.substr(from));
    if (parts.size() == 1) parts.assign(4, parts[0]);
    if (parts.size() != 4) return false;
    // The order is left, top, right, bottom: "5,10,15,20" sets left to 500 and bottom to 2000.
    // Whether such margins leave room on the paper is not decided here but in check_request, once
    // the paper and its orientation are known too.
    return parse_millimetres(parts[0], &margins->left) &&
           parse_millimetres(parts[1], &margins->top) &&
           parse_millimetres(parts[2], &margins->right) &&
           parse_millimetres(parts[3], &margins->bottom);
}

// X or X,Y, each a whole number from 1 to 100. Taken as one text: an option whose values CLI11
// gathered itself would also take the input that follows it on the command line.
bool parse_screen_ppmm(const std::string& text, int32_t* x, int32_t* y) {
    size_t comma = text.find(',');
    // Digits only and at most three of them, so std::stoi can neither throw nor overflow; signs
    // and blanks are refused, "007" is 7.
    auto number = [](const std::string& part, int32_t* value) {
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *value = static_cast<int32_t>(std::stoi(part));
        return *value >= 1 && *value <= 100;
    };
    // A single number serves both directions.
    if (comma == std::string::npos) return number(text, x) && number(text, y);
    // Only the first comma splits: "4,5,6" leaves "5,6" for Y, and its comma fails the digit test.
    return number(text.substr(0, comma), x) && number(text.substr(comma + 1), y);
}

// The names of the formats that have the property, "pdf, png".
std::string format_names(bool OutputFormat::*property, const char* separator) {
    std::string names;
    // A null property takes every format, which is how option_value_form gets the alternatives of
    // --to.
    for (size_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i)
        if (!property || OUTPUT_FORMATS[i].*property) {
            if (!names.empty()) names += separator;
            names += OUTPUT_FORMATS[i].name;
        }
    return names;
}

// Makes no check of its own: the text is either a number CLI11 has held to the row's range or a
// default from the table. Text without digits would give 0.
int32_t number(const std::string& value) {
    return static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
}

// The takes: each stores its option's value where the request keeps it.

template <bool ConvertRequest::*flag>
std::string take_flag(const std::string&, ConvertRequest* request) {
    // The member is a template argument, so each instance is a plain function that fits the
    // table's take pointer. The text is ignored: being called at all means the flag was given.
    request->*flag = true;
    return "";
}

// The same for the members of the nested ConvertOptions, which need their own pointer-to-member
// type.
template <bool ConvertOptions::*flag>
std::string take_option_flag(const std::string&, ConvertRequest* request) {
    request->options.*flag = true;
    return "";
}

template <int32_t ConvertRequest::*whole>
std::string take_number(const std::string& value, ConvertRequest* request) {
    request->*whole = number(value);
    return "";
}

template <int32_t ConvertOptions::*whole>
std::string take_option_number(const std::string& value, ConvertRequest* request) {
    request->options.*whole = number(value);
    return "";
}

// Stored as given: a file or folder named here is not looked up while the options are taken.
template <std::string ConvertRequest::*text>
std::string take_text(const std::string& value, ConvertRequest* request) {
    request->*text = value;
    return "";
}

// An unknown name would leave request->format as it was, without an error; the IsMember check on
// --to stops one earlier. The pointer goes into the static format table, so nothing has to free
// it.
std::string take_format(const std::string& value, ConvertRequest* request) {
    for (size_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i)
        if (value == OUTPUT_FORMATS[i].name) request->format = &OUTPUT_FORMATS[i];
    return "";
}

// Called once for each input, and so appends where the other takes overwrite.
std::string take_input(const std::string& value, ConvertRequest* request) {
    request->inputs.push_back(value);
    return "";
}

// Parses straight into the request, so a refused value can leave the width changed;
// parse_command_line then returns false and the request is not to be used.
std::string take_paper(const std::string& value, ConvertRequest* request) {
    ConvertOptions& options = request->options;
    if (!parse_paper(value, &options.paper.width, &options.paper.height))
        return "--paper " + value + ": a4, letter or WIDTHxHEIGHTmm";
    return "";
}

std::string take_margins(const std::string& value, ConvertRequest* request) {
    if (!parse_margins(value, &request->options.margins))
        return "--margins " + value + ": four sizes in mm, L,T,R,B";
    return "";
}

std::string take_screen_ppmm(const std::string& value, ConvertRequest* request) {
    ConvertOptions& options = request->options;
    if (!parse_screen_ppmm(value, &options.screen_ppmm_x, &options.screen_ppmm_y))
        return "--screen-ppmm " + value + ": X or X,Y, whole numbers from 1 to 100";
    return "";
}

// A name or a value form in troff: every minus sign a minus, not a hyphen.
std::string troff(const std::string& text) {
    std::string out;
    for (char c : text) {
        // "--dpi" becomes "\-\-dpi".
        if (c == '-') out += '\\';
        out += c;
    }
    return out;
}

// Digits count in this class and in the lower-case one, so "a4" passes as a whole lower-case
// alternative while a digit beside capitals stays in their run.
bool upper_or_digit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool lower_or_digit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A value form in italics where it stands for what the user writes: its capitals (WIDTH,
// FILE) and its lower-case alternatives whole (a4|letter), not the letters written as they
// stand (the x and mm of WIDTHxHEIGHTmm) nor the punctuation.
std::string italic_value_form(const std::string& form) {
    // "a4|letter|WIDTHxHEIGHTmm" is cut at the bars: a4 and letter go italic whole, and the third
    // gives italic WIDTH, plain x, italic HEIGHT, plain mm. "X[,Y]" has no bar and comes out as
    // italic X, plain "[,", italic Y and plain "]".
    std::string out;
    for (size_t from = 0; from < form.size();) {
        size_t end = form.find('|', from);
        if (end == std::string::npos) end = form.size();
        std::string alternative = form.substr(from, end - from);
        // Starts false for an empty alternative, which would otherwise be written as a pair of
        // font changes with nothing between them.
        bool whole = !alternative.empty();
        for (char c : alternative)
            whole = whole && lower_or_digit(c);
        if (whole) {
            out += "\\fI" + troff(alternative) + "\\fR";
        } else {
            for (size_t i = 0; i < alternative.size();) {
                // Finds the longest run of capitals and digits from i. If there is none, the one
                // character is written plain, so i moves forward either way and the loop ends.
                size_t run = i;
                while (run < alternative.size() && upper_or_digit(alternative[run]))
                    ++run;
                if (run > i) {
                    out += "\\fI" + alternative.substr(i, run - i) + "\\fR";
                    i = run;
                } else {
                    out += troff(alternative.substr(i, 1));
                    ++i;
                }
            }
        }
        if (end < form.size()) out += '|';
        // After the last alternative, end is form.size(), so from passes the size and ends the
        // loop.
        from = end + 1;
    }
    return out;
}

// Replaces every occurrence, searching again from the start each time, so by must not contain the
// placeholder: the loop would never end.
std::string replaced(std::string text, const std::string& placeholder, const std::string& by) {
    for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
        text.replace(at, placeholder.size(), by);
    return text;
}

// The virtual printer's defaults as the option texts that give them.
const std::string DEFAULT_MARGIN_TEXT = std::to_string(DEFAULT_MARGIN / 100);
// These strings must stay above CONVERT_OPTIONS. The table keeps their c_str() pointers, and
// objects in one source file are initialised in the order they are defined; below the table they
// would not be built yet when it reads them. Being static, they also keep the pointers valid while
// the program runs.
const std::string CONVERT_DPI_TEXT = std::to_string(CONVERT_DPI);
const std::string SCREEN_PPMM_TEXT = std::to_string(SCREEN_PPMM);

} // namespace

// The order of the help and of the man page.
const ConvertOption CONVERT_OPTIONS[] = {
    {"--help", "-h", "", "", "Print this help message and exit", R"(Show the options and exit.)",
     OPTION_HELP, 0, 0, "", nullptr},
    {"--version", "", "", "", "Display program version information and exit",
     R"(Show the version and exit.)", OPTION_VERSION, 0, 0, "", nullptr},
    {"--to", "", "", "", "output format", R"(The output format (required).)", OPTION_FORMAT, 0, 0,
     "", take_format},
    {"inputs", "", "INPUT", "", "documents, or with -r folders; - is standard input ({stdin})",
     R"(A document, with
.B \-r
a folder, or
.B \-
for standard input (txt and pdf; the only input of the run; txt reads a pipe as it comes,
for pdf what a pipe brings is first copied to a file in
.B $TMPDIR
or
.IR /tmp ,
at most 4 GiB).)",
     OPTION_INPUTS, 0, 0, "", take_input},
    {"--output", "-o", "OUTPUT", "",
     "output file (one input) or folder; - is standard output ({stdout})",
     R"(The output file (one input) or folder; \- is standard output.)", OPTION_TEXT, 0, 0, "",
     take_text<&ConvertRequest::output>},
    {"--recursive", "-r", "", "", "walk folders for {types} files (any letter case)",
     R"(Walk the folders among the inputs for the file types the viewer's Open dialog offers: *.psr
and *.txt, in any letter case.
Folders reached by symbolic links are not entered.)",
     OPTION_FLAG, 0, 0, "", take_flag<&ConvertRequest::recursive>},
    {"--force", "-f", "", "", "overwrite existing output files",
     R"(Write over existing output files (regular files only).)", OPTION_FLAG, 0, 0, "",
     take_flag<&ConvertRequest::force>},
    {"--skip-existing", "", "", "",
     "leave existing outputs as they are, counted as skipped (resumes a batch)",
     R"(Leave an output that exists as it is and count its input as skipped, not failed: a stopped
batch run again goes on where it stopped (exit 0 when nothing failed).
The pages of a png output take their names all or none, the first page last, so a document
counts as done by its first page only when its pages are whole.)",
     OPTION_FLAG, 0, 0, "--force", take_flag<&ConvertRequest::skip_existing>},
    {"--files-from", "", "FILE", "",
     "also convert the files named in FILE, one a line; - is standard input",
     R"(Also convert the files named in FILE, one a line (empty lines are ignored, a CR before the
line feed is dropped);
.B \-
reads the list from standard input.
A list holding a NUL byte is refused (read it with
.BR \-0 ),
as is a name longer than 4096 bytes (PATH_MAX).)",
     OPTION_TEXT, 0, 0, "", take_text<&ConvertRequest::files_from>},
    {"--null", "-0", "", "", "the --files-from names end with NUL bytes (find -print0)",
     R"(The names in the list end with a NUL byte, as
.B find \-print0
writes them.)",
     OPTION_FLAG, 0, 0, "", take_flag<&ConvertRequest::null_separated>},
    {"--base", "", "DIR", "",
     "outputs mirror the inputs' paths relative to DIR under the output folder",
     R"(The outputs of the files given one by one (or listed) keep the inputs' paths relative to
DIR under the output folder, as a walk of DIR would; an input outside DIR fails.
So a list split into parts, each converted by its own run, gives exactly the outputs of one
run with
.BR "\-r DIR" .)",
     OPTION_TEXT, 0, 0, "", take_text<&ConvertRequest::base>},
    {"--jobs", "-j", "N", "", "files converted at the same time (default: the CPUs it may run on)",
     R"(Convert N files at the same time (default: the CPUs the program may run on, as
.BR taskset (1)
or a container's CPU set narrow them).)",
     OPTION_NUMBER, 1, 1024, "", take_number<&ConvertRequest::processes>},
    {"--quiet", "-q", "", "", "errors only: no progress bar, no summary",
     R"(Only errors: no progress bar, no summary.)", OPTION_FLAG, 0, 0, "",
     take_flag<&ConvertRequest::quiet>},
    {"--verbose", "-v", "", "", "say how many files run at a time and each output written",
     R"(Say how many files are converted at a time, and each output written.)", OPTION_FLAG, 0, 0,
     "--quiet", take_flag<&ConvertRequest::verbose>},
    {"--crlf", "", "", "", "txt: end lines with CR LF", R"(txt: end lines with CR LF.)",
     OPTION_FLAG, 0, 0, "", take_option_flag<&ConvertOptions::crlf>},
    {"--expand-tabs", "", "", "", "txt: spaces to the next 8-column stop for tabs",
     R"(txt: write the spaces the view shows for a tab, to the next multiple of 8 columns.)",
     OPTION_FLAG, 0, 0, "", take_option_flag<&ConvertOptions::expand_tabs>},
    {"--whole-lines", "", "", "",
     "the file's own lines, none left out (default: the viewer's lines)",
     R"(Convert the file's own lines, none left out: the last line even without its line feed, a
line longer than 510 bytes whole, and a line holding a NUL byte with the NUL drawn blank.
Without it the lines are those the viewer shows, which leave these out (a long line keeps only
its last 511-byte piece), and each file that loses lines so is said on standard error.)",
     OPTION_FLAG, 0, 0, "", take_option_flag<&ConvertOptions::whole_lines>},
    {"--paper", "", "a4|letter|WIDTHxHEIGHTmm", PAPERS[0].name,
     "{paged}: a4, letter or WIDTHxHEIGHTmm",
     R"(pdf, png: the paper (default {default}, 210 \(mu 297 mm).)", OPTION_TEXT, 0, 0, "",
     take_paper},
    {"--margins", "", "L,T,R,B", DEFAULT_MARGIN_TEXT.c_str(),
     "{paged}: L,T,R,B or one value, in mm",
     R"(pdf, png: the margins in mm, or one size for all four (default {default}).)", OPTION_TEXT,
     0, 0, "", take_margins},
    {"--dpi", "", "N", CONVERT_DPI_TEXT.c_str(), "{paged}: the printer's resolution",
     R"(pdf, png: the virtual printer's resolution (default {default}); the paper's pixels are rounded to the
nearest, so A4 is 2480 \(mu 3508 pixels.
The page is drawn at screen scale, as the viewer prints: a pixel of the page bitmap stands for
as many whole printer pixels as fit in a pixel of the screen (the printable pixels per
millimetre divided by
.BR \-\-screen\-ppmm ,
the fraction dropped, at least 1), and printing stretches the bitmap onto the area inside the
margins.
So for png the dpi hardly moves the picture's size: from 200 dpi up A4 gives about
660 \(mu 1000 pixels (661 \(mu 1004 at 300, 654 \(mu 996 at 600), since more printer pixels
only make more of them a bitmap pixel; below, where a screen pixel is less than two printer
pixels, one pixel is one printer pixel, and 150 dpi gives 1015 \(mu 1529.
A larger picture of the same page is
.BR \-\-scale ;
a higher
.B \-\-screen\-ppmm
draws more lines on the page, each smaller.)",
     OPTION_NUMBER, 10, 2400, "", take_option_number<&ConvertOptions::dpi>},
    {"--landscape", "", "", "", "{paged}: the paper turned on its side",
     R"(pdf, png: the paper turned on its side, its width the page's height; the margins stay left,
top, right and bottom of the page as it is read.)",
     OPTION_FLAG, 0, 0, "", take_option_flag<&ConvertOptions::landscape>},
    {"--fit-width", "", "", "",
     "{paged}: pages scaled so the widest line fits (the same for every page)",
     R"(pdf, png: the page drawn wider, and taller by the same scale, until the document's widest line
fits, then put on the same area of the paper, smaller: the same scale for every page of a file.
A document whose lines fit gets the printed page.)",
     OPTION_FLAG, 0, 0, "", take_option_flag<&ConvertOptions::fit_width>},
    {"--screen-ppmm", "", "X[,Y]", SCREEN_PPMM_TEXT.c_str(),
     "{paged}: screen pixels per mm, X or X,Y from 1 to 100",
     R"(pdf, png: the screen's pixels per millimetre the viewer would have measured, whole numbers
from 1 to 100 (default {default}, what a 96-dpi screen gives); it sets the page bitmap's scale.)",
     OPTION_TEXT, 0, 0, "", take_screen_ppmm},
    {"--scale", "", "N", "1", "png: every page pixel an N x N square",
     R"(png: every pixel of the page an N \(mu N square (default {default}).)", OPTION_NUMBER, 1,
     16, "", take_option_number<&ConvertOptions::png_scale>},
    {"--fonts", "", "FOLDER", "", "folder of font0.fnt ... font9.fnt (default: the built-in fonts)",
     R"(Use font0.fnt ... font9.fnt from FOLDER instead of the fonts built into the program.)",
     OPTION_TEXT, 0, 0, "", take_text<&ConvertRequest::fonts_folder>},
};

// Computed here because only the array's definition gives its size. The command line sizes its
// value vectors by this count and uses a row's index for all of them.
const size_t CONVERT_OPTION_COUNT = sizeof CONVERT_OPTIONS / sizeof CONVERT_OPTIONS[0];

std::string option_value_form(const ConvertOption& option) {
    // The row of --to has an empty value_form; its form is built from the format table, as
    // "txt|pdf|png", so a format added there shows up here without a change to the row.
    if (option.value == OPTION_FORMAT) return format_names(nullptr, "|");
    return option.value_form;
}

std::string option_help(const ConvertOption& option) {
    std::string help = option.help;
    // A text without the placeholder passes unchanged, so each replacement can run on every row.
    // With pdf and png as the paged formats, "{paged}: the printer's resolution" reads "pdf, png:
    // the printer's resolution".
    help = replaced(help, "{paged}", format_names(&OutputFormat::paged, ", "));
    help = replaced(help, "{stdin}", format_names(&OutputFormat::from_stdin, ", "));
    help = replaced(help, "{stdout}", format_names(&OutputFormat::to_stdout, ", "));
    help = replaced(help, "{types}", document_patterns("and"));
    // Appended from the literal as it stands: a temporary built from it is stored as immediates,
    // and lintian reads their bytes in the program as a misspelt word.
    if (*option.default_value) {
        // Gives " (default 1)" for --scale. Help texts therefore do not state their default
        // themselves, while the man texts place it with {default}, filled in option_man_entry.
        help += " (default ";
        help += option.default_value;
        help += ')';
    }
    return help;
}

std::string option_man_entry(const ConvertOption& option) {
    std::string form = option_value_form(option);
    std::string tag;
    if (option.value == OPTION_INPUTS) {
        // A positional argument is shown by its value form, INPUT, not by the name CLI11 knows it
        // under.
        tag = ".I " + form;
    } else {
        // .BR sets its arguments in bold and roman by turns, which a short name or a value form
        // needs; a lone name such as --landscape takes plain .B.
        bool roman_parts = *option.short_name || !form.empty();
        tag = roman_parts ? ".BR " : ".B ";
        // For --output the tag becomes .BR \-o ", " \-\-output " \fIOUTPUT\fR": bold names, with
        // the comma and the value form in the roman places. The quotes keep the blanks inside
        // their arguments; without them troff would take the blanks as separators and the turns
        // would shift.
        if (*option.short_name) tag += troff(option.short_name) + " \", \" ";
        tag += troff(option.name);
        if (!form.empty()) tag += " \" " + italic_value_form(form) + "\"";
    }
    // .TP takes the line after it as the tag and what follows as the indented text, so the tag
    // must stay on one line of its own.
    return ".TP\n" + tag + "\n" + replaced(option.man, "{default}", option.default_value) + "\n";
}

// The options as a command line naming none of them would leave them, found by running the table's
// defaults through the same takes, so the two cannot drift apart.
ConvertOptions default_convert_options() {
    // Value-initialised, so the flags, which have no default text, come out false.
    ConvertRequest request{};
    // A row with a default must have a take, since it is called here without a test for null, and
    // that default must parse, since the message returned is dropped. Only the options part of the
    // request is handed back, so a default stored elsewhere in it would be lost.
    for (const ConvertOption& option : CONVERT_OPTIONS)
        if (*option.default_value) option.take(option.default_value, &request);
    return request.options;
}
