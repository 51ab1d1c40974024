// The table of the output formats, the only place that knows which there are, and the document
// types the converter takes.
#include "convert/convert_format.h"

#include "convert/pdf/convert_pdf.h"
#include "convert/png/convert_png.h"
#include "convert/txt/convert_txt.h"

const OutputFormat OUTPUT_FORMATS[] = {
    // name, extension, file per page, to stdout, from stdin, paged, prepare, convert, streams
    // stdin
    {"txt", ".txt", false, true, true, false, nullptr, convert_txt, true},
    {"pdf", ".pdf", false, true, true, true, prepare_pdf, convert_pdf},
    {"png", ".png", true, false, false, true, nullptr, convert_png},
};

const size_t OUTPUT_FORMAT_COUNT = sizeof OUTPUT_FORMATS / sizeof OUTPUT_FORMATS[0];

const char* const DOCUMENT_EXTENSIONS[] = {".psr", ".txt"};
const size_t DOCUMENT_EXTENSION_COUNT = sizeof DOCUMENT_EXTENSIONS / sizeof DOCUMENT_EXTENSIONS[0];

std::string document_patterns(const char* conjunction) {
    std::string patterns;
    for (size_t i = 0; i < DOCUMENT_EXTENSION_COUNT; ++i) {
        bool last = i + 1 == DOCUMENT_EXTENSION_COUNT;
        if (i > 0) patterns += last ? std::string(" ") + conjunction + " " : std::string(", ");
        patterns += std::string("*") + DOCUMENT_EXTENSIONS[i];
    }
    return patterns;
}
