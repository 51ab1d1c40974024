// The converter's one interface to its output formats: what a conversion gets (the loaded
// document, the fonts, the options) and how a format asks for the files it writes.
#pragma once

#include "document/line_list.h"
#include "render/font_set.h"
#include "page/print_layout.h"

#include <cstdio>
#include <string>

// The virtual printer the pages are laid out for, and the text options.
struct ConvertOptions {
    int32_t paper_width_mm;  // the paper, in whole millimetres
    int32_t paper_height_mm; // (HORZSIZE and VERTSIZE of the printer)
    int32_t dpi;             // the printer's dots an inch
    PageMargins margins;     // hundredths of a millimetre, as page setup keeps them
    int32_t screen_ppmm_x;   // the screen scale the viewer would have measured
    int32_t screen_ppmm_y;
    int32_t png_scale; // every page pixel an N x N square
    bool crlf;         // txt: CR LF line ends
    bool expand_tabs;  // txt: the spaces the view shows instead of tabs
};

// Where a format's files go (convert/output_files.h).
struct OutputFiles;

// The stream for the output's file number index (0 for the one file of txt and pdf, the page
// index for png), or null with the reason in *error.
FILE* open_output(OutputFiles* outputs, int32_t index, std::string* error);

struct ConvertSource {
    const LineList* document;
    const FontSet* fonts;
    std::string title; // UTF-8, for the document information
};

// Writes the document through outputs; returns "" or why it failed.
typedef std::string (*ConvertFunction)(const ConvertSource& source, const ConvertOptions& options,
                                       OutputFiles* outputs);

// Loads the document at path into *document (which the caller frees) and writes it through
// outputs meanwhile, as its lines come; *loaded tells how the load ended (untouched when the
// output could not be opened). Returns "" or why writing failed.
typedef std::string (*LoadingConvertFunction)(const char* path, LineList* document,
                                              LoadResult* loaded, const ConvertOptions& options,
                                              OutputFiles* outputs);

struct OutputFormat {
    const char* name;                             // as given to --to
    const char* extension;                        // of the output files, with its dot
    bool file_per_page;                           // name-0001.png, name-0002.png, ...
    bool to_stdout;                               // whether -o - can take it
    ConvertFunction convert;                      // given the loaded document, or null
    LoadingConvertFunction convert_while_loading; // or null: loaded first, then converted
};

std::string convert_txt_while_loading(const char* path, LineList* document, LoadResult* loaded,
                                      const ConvertOptions& options, OutputFiles* outputs);
std::string convert_pdf(const ConvertSource& source, const ConvertOptions& options,
                        OutputFiles* outputs);
std::string convert_png(const ConvertSource& source, const ConvertOptions& options,
                        OutputFiles* outputs);

// The print layout of the options' virtual printer: the paper's pixels rounded to the nearest.
PrinterMetrics converter_printer(const ConvertOptions& options);
PrintLayout converter_layout(const ConvertOptions& options);

// The text of every line of the document in UTF-8, each ended by LF (or CR LF): the cells the
// renderer would draw, by the fonts' table, and each tab as a tab or as the spaces to the next
// 8-column stop. False when writing failed.
bool write_text(FILE* out, const LineList* document, bool crlf, bool expand_tabs);

// The same while the document loads from path into *document: the lines each read brings are
// converted and written while the next reads go on, and a large document's lines are released
// once written, so *document keeps only its last lines (free_lines releases them). *loaded
// tells how the load ended; the text is whole only when it completed.
bool write_text_while_loading(FILE* out, LineList* document, const char* path, bool crlf,
                              bool expand_tabs, LoadResult* loaded);

// The page bitmap of page number of total, from *cursor on, on the software raster; *cursor
// moves to the first line of the next page.
struct GlyphSurfaces;
struct Raster;
Raster converter_page(const GlyphSurfaces& glyphs, const PrintLayout& layout,
                      const LineNode** cursor, int32_t number, int32_t total);
