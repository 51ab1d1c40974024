// pdf: a document as its plain parts (the compressed page contents, the fonts' glyph
// procedures, the document information), and the writer that builds the file from them with
// qpdf. The writer is a module of its own, pisarel-convert-pdf.so, which pisarel-convert loads
// for its first PDF only: qpdf and the libraries it brings take a few milliseconds to load at
// every start of a program that links them, which is a good part of converting a document to
// text. The tests and benchmarks link the writer in (pdf_writer_linked.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One Type 3 font: the glyph procedures of the codes from first on, "" for a code not in use.
struct PdfFontPart {
    int number; // named /F<number> in the page resources
    int first;
    std::vector<std::string> procedures;
};

// The decimal places the document's numbers that are not whole are written with.
constexpr int PDF_NUMBER_PLACES = 4;

// Puts page index's content stream, flate-compressed, into *content (whose old bytes it may
// keep for its own use). Called as the writer writes the pages, in their order, so a page is
// made only when it is written and only a few are held at any time; what drawing throws (out
// of memory) is passed on.
typedef void (*PdfPageContentFunction)(void* context, int32_t index, std::string* content);

struct PdfDocumentParts {
    double media_box[4]; // the paper, in points
    int32_t page_count;  // 0 gives one blank page
    PdfPageContentFunction page_content;
    void* page_context;
    std::vector<PdfFontPart> fonts;
    std::string to_unicode; // the fonts' ToUnicode CMap
    double glyph_advance;   // every glyph's width, in glyph space
    int32_t font_box[4];    // the glyphs' box: llx lly urx ury
    double font_matrix[6];  // glyph space to text space: a b c d e f
    std::string title;      // UTF-8
    std::string creator;
};

// Builds the PDF of the parts and writes it to file as it is made; returns "" or why writing
// failed. What qpdf and the page contents throw is passed on.
typedef std::string (*PdfDocumentWriter)(const PdfDocumentParts& parts, FILE* file);

// Why the writer cannot be had.
struct PdfWriterFailure {
    std::string text;
    bool names_path; // the text begins with the module's path
};

// The writer; null, with the reason in *failure, when it cannot be had.
PdfDocumentWriter pdf_document_writer(PdfWriterFailure* failure);

// The writer itself (pdf_document_writer.cpp).
std::string write_pdf_document(const PdfDocumentParts& parts, FILE* file);

// What the module exports: its version, which must be the program's, and its writer.
#define PDF_MODULE_NAME "pisarel-convert-pdf.so"
#define PDF_MODULE_VERSION_SYMBOL "pisarel_pdf_module_version"
#define PDF_MODULE_WRITER_SYMBOL "pisarel_pdf_document_writer"
