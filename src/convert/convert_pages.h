// The page formats' common part: the virtual printer the pages are laid out for, and the
// document loaded whole before its pages are written.
#pragma once

#include "convert/convert_format.h"

// The print layout of the options' virtual printer: the paper's pixels rounded to the nearest.
PrinterMetrics converter_printer(const ConvertOptions& options);
PrintLayout converter_layout(const ConvertOptions& options);

// Writes the total pages of the loaded document, laid out by layout, through outputs; returns
// "" or why writing failed.
typedef std::string (*PagesFunction)(const ConvertSource& source, const ConvertOptions& options,
                                     const PrintLayout& layout, int32_t total,
                                     OutputFiles* outputs);

// A page format's conversion: loads the document, then has write_pages write its pages.
std::string convert_pages(const ConvertSource& source, const ConvertOptions& options,
                          OutputFiles* outputs, PagesFunction write_pages);
