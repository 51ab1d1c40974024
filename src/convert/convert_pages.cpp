// The virtual printer of the page formats: its metrics as a printer context would report
// them, the print layout the viewer computes from them, and the page the lines fit.
#include "convert/convert_pages.h"

#include "convert/convert_request.h"
#include "render/line_markup.h"
#include "render/line_renderer.h"
#include "document/document_loader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The cut lines of a document laid out on the printed page, and whether turning the paper
// would keep them, as the warning offers it then.
CutLines cut_lines(const ConvertOptions& options, const PrintLayout& printed,
                   const LineWidths& widths) {
    CutLines cut{widths.cut, printed.width / CELL_WIDTH, widths.widest, false};
    if (cut.count == 0 || options.landscape) return cut;
    ConvertOptions turned = options;
    turned.landscape = true;
    PrintLayout other = converter_layout(turned);
    cut.turning_keeps = other.printable && int64_t{widths.widest} * CELL_WIDTH <= other.width;
    return cut;
}

} // namespace

PaperSize converter_paper(const ConvertOptions& options) {
    if (options.landscape) return PaperSize{options.paper.height, options.paper.width};
    return options.paper;
}

PrinterMetrics converter_printer(const ConvertOptions& options) {
    return paper_printer(converter_paper(options), options.dpi);
}

PrintLayout converter_layout(const ConvertOptions& options) {
    return compute_print_layout(converter_printer(options), options.margins, options.screen_ppmm_x,
                                options.screen_ppmm_y);
}

PrintLayout document_layout(const ConvertOptions& options, const PrintLayout& printed,
                            const LineWidths& widths) {
    PrintLayout layout = printed;
    if (options.fit_width && layout.printable && !fit_layout_to_width(&layout, widths.widest))
        layout = PrintLayout{};
    return layout;
}

FormatResult convert_pages(const ConvertSource& source, const ConvertOptions& options,
                           OutputFiles* outputs, PagesFunction write_pages) {
    LineReading reading{options.whole_lines, {}};
    FormatResult result{
        load_document(source.document, source.path, nullptr, nullptr, &reading), {}, {}};
    if (!options.whole_lines) result.dropped = reading.dropped; // nothing was left out
    if (result.loaded != LOAD_COMPLETE) return result;
    result.no_lines = source.document->head == nullptr;
    PrintLayout printed = converter_layout(options);
    if (!printed.printable) {
        result.failure = failed("the margins leave no room on the paper");
        return result;
    }
    LineWidths widths = measure_lines(source.document, printed.width);
    PrintLayout layout = document_layout(options, printed, widths);
    if (!layout.printable) {
        result.failure = failed("the widest line, " + std::to_string(widths.widest) +
                                " columns, is too wide for --fit-width");
        return result;
    }
    if (!options.fit_width) result.cut = cut_lines(options, printed, widths);
    // A document without lines still prints its one page, blank but for the footer.
    int32_t total = std::max(1, page_count(widths.lines, layout.lines_per_page));
    result.failure = write_pages(source, options, layout, total, outputs);
    return result;
}
