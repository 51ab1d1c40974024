// The virtual printer of the page formats: its metrics as a printer context would report
// them, and the print layout the viewer computes from them.
#include "convert/convert_pages.h"

#include <cstdint>

namespace {

// Hundredths of a millimetre to whole units of per_inch an inch, rounded to the nearest.
int32_t rounded_units(int32_t hundredths, int64_t per_inch) {
    return static_cast<int32_t>((int64_t{hundredths} * per_inch + 1270) / 2540);
}

} // namespace

PrinterMetrics converter_printer(const ConvertOptions& options) {
    return PrinterMetrics{(options.paper_width_mm + 50) / 100, (options.paper_height_mm + 50) / 100,
                          rounded_units(options.paper_width_mm, options.dpi),
                          rounded_units(options.paper_height_mm, options.dpi)};
}

PrintLayout converter_layout(const ConvertOptions& options) {
    return compute_print_layout(converter_printer(options), options.margins, options.screen_ppmm_x,
                                options.screen_ppmm_y);
}

std::string convert_pages(const ConvertSource& source, const ConvertOptions& options,
                          OutputFiles* outputs, PagesFunction write_pages) {
    *source.loaded = load_document(source.document, source.path);
    if (*source.loaded != LOAD_COMPLETE) return "";
    PrintLayout layout = converter_layout(options);
    if (!layout.printable) return "the margins leave no room on the paper";
    int32_t total = page_count(count_lines(source.document), layout.lines_per_page);
    return write_pages(source, options, layout, total, outputs);
}
