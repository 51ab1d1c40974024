// pdf: the writer linked in, for the tests and benchmarks that link the formats.
#include "convert/pdf/pdf_document.h"

PdfDocumentWriter pdf_document_writer(PdfWriterFailure*) {
    return write_pdf_document;
}
