// The page formats' common part: the virtual printer the pages are laid out for, and the
// document loaded whole before its pages are written.
#pragma once

#include "convert/convert_format.h"
#include "page/print_fit.h"

// The paper as the pages stand on it, turned for landscape; hundredths of a millimetre.
PaperSize converter_paper(const ConvertOptions& options);

// The print layout of the options' virtual printer: the paper's pixels rounded to the nearest.
// This is the printed page, whatever fit_width asks.
PrinterMetrics converter_printer(const ConvertOptions& options);
PrintLayout converter_layout(const ConvertOptions& options);

// The same layout as the page formats lay the document out: the printed page (the options'
// converter_layout), or with fit_width the page the widest of its lines fits.
PrintLayout document_layout(const ConvertOptions& options, const PrintLayout& printed,
                            const LineWidths& widths);

// Writes the total pages of the loaded document, laid out by layout, through outputs; returns
// how writing failed, if it did.
typedef Failure (*PagesFunction)(const ConvertSource& source, const ConvertOptions& options,
                                 const PrintLayout& layout, int32_t total, OutputFiles* outputs);

// A page format's conversion: loads the document, lays it out (the printed page computed once),
// then has write_pages write its pages.
FormatResult convert_pages(const ConvertSource& source, const ConvertOptions& options,
                           OutputFiles* outputs, PagesFunction write_pages);
