// The converter's one interface to its output formats: what a conversion gets (the document
// to load, the fonts, the options), how a format asks for the files it writes, what it returns,
// and the table of the formats (convert/formats.cpp).
#pragma once

#include "document/line_list.h"
#include "document/document_loader.h"
#include "render/font_set.h"
#include "page/print_layout.h"
#include "page/virtual_printer.h"

#include <cstddef>
#include <cstdio>
#include <string>

// The virtual printer the pages are laid out for, and the text options.
struct ConvertOptions {
    PaperSize paper;       // upright, in hundredths of a millimetre (HORZSIZE and VERTSIZE
                           // of the printer are these rounded to whole millimetres)
    bool landscape;        // the paper turned: its width across the page's height
    bool fit_width;        // the page bitmap widened, its height alike, until every line fits
    int32_t dpi;           // the printer's dots an inch
    PageMargins margins;   // hundredths of a millimetre, as page setup keeps them
    int32_t screen_ppmm_x; // the screen scale the viewer would have measured
    int32_t screen_ppmm_y;
    int32_t png_scale; // every page pixel an N x N square
    bool crlf;         // txt: CR LF line ends
    bool expand_tabs;  // txt: the spaces the view shows instead of tabs
    bool whole_lines;  // the file's own lines rather than the viewer's (LineReading)
};

// Where a format's files go (convert/output_files.h).
struct OutputFiles;

// The stream for the output's file number index (0 for the one file of txt and pdf, the page
// index for png), or null with the reason in *error.
FILE* open_output(OutputFiles* outputs, int32_t index, std::string* error);

// The path of a source that is standard input read as it comes (a pipe), by a format that
// streams it (OutputFormat::streams_stdin).
constexpr const char* STREAMED_STANDARD_INPUT = "-";

// One document to convert: the format loads it into *document, which the caller frees.
struct ConvertSource {
    const char* path;
    LineList* document;
    const FontSet* fonts;
    std::string title; // UTF-8, for the document information
};

// How a conversion failed, which says how its message is shown.
enum FailureKind {
    NOT_FAILED,
    FAILED,            // the text follows the input's name: "in/a.psr: No space left on device"
    FAILED_AT_PATH,    // the text names the file it is about: "out/a.pdf: exists (...)"
    FAILED_FOR_MEMORY, // the input's name and the words for memory that ran out; no text
};

struct Failure {
    FailureKind kind = NOT_FAILED;
    std::string text;
};

inline Failure failed(const std::string& text) {
    return Failure{FAILED, text};
}

inline Failure failed_at_path(const std::string& text) {
    return Failure{FAILED_AT_PATH, text};
}

inline Failure failed_for_memory() {
    return Failure{FAILED_FOR_MEMORY, ""};
}

// The lines of a paged conversion that are wider than the page, cut at its right edge.
struct CutLines {
    int32_t count;      // 0 when none are cut, or they are not counted (txt, --fit-width)
    int32_t columns;    // the page's
    int32_t widest;     // the widest line's
    bool turning_keeps; // the paper turned on its side would hold the widest line
};

// How a conversion ended: the document's load (LOAD_COMPLETE when it was never begun, as when
// the output could not be opened), the failure, and what is said about the file whatever
// its end.
struct FormatResult {
    LoadResult loaded;
    Failure failure;
    CutLines cut;
    DroppedLines dropped = {}; // what the viewer's reading of the file leaves out
    bool no_lines = false;     // a paged format's document had none: one blank page was written
};

// Loads the document and writes it through outputs, as its lines come or once it is whole.
typedef FormatResult (*ConvertFunction)(const ConvertSource& source, const ConvertOptions& options,
                                        OutputFiles* outputs);

struct OutputFormat {
    const char* name;      // as given to --to
    const char* extension; // of the output files, with its dot
    bool file_per_page;    // name-0001.png, name-0002.png, ...
    bool to_stdout;        // whether -o - can take it
    bool from_stdin;       // whether - (standard input) can be its input
    bool paged;            // laid out on the printer's pages: the margins must leave room
    // What the format needs loaded once, before a batch's workers are forked so that they
    // share it; or null.
    void (*prepare)();
    ConvertFunction convert;
    // Whether it reads a pipe on standard input as it comes (STREAMED_STANDARD_INPUT); the
    // others get a copy of it in a file.
    bool streams_stdin = false;
};

// Every format, in the order the help names them.
extern const OutputFormat OUTPUT_FORMATS[];
extern const size_t OUTPUT_FORMAT_COUNT;

// The file types the viewer's Open dialog offers, with their dots; a folder walk takes these,
// in any letter case.
extern const char* const DOCUMENT_EXTENSIONS[];
extern const size_t DOCUMENT_EXTENSION_COUNT;

// The types as a reader is told them: "*.psr and *.txt" with the conjunction "and".
std::string document_patterns(const char* conjunction);
