// The virtual printer of the page formats: its metrics as a printer context would report
// them, the print layout the viewer computes from them, and the page the lines fit.
#include "convert/convert_pages.h"

#include "convert/convert_request.h"
#include "render/line_markup.h"
#include "render/line_renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A widened page beyond this many pixels a side is refused: its bitmap could not be had.
constexpr int64_t MAX_FITTED_PIXELS = 1 << 20;

// Tells on standard error that lines are cut, and how to keep them. The pages stay what
// printing gives; turning the paper is offered when the widest line would fit it so.
void warn_of_cut_lines(const std::string& name, const ConvertOptions& options,
                       const LineWidths& widths) {
    int32_t columns = converter_layout(options).width / CELL_WIDTH;
    ConvertOptions turned = options;
    turned.landscape = !options.landscape;
    PrintLayout other = converter_layout(turned);
    bool turning_keeps =
        !options.landscape && other.printable && int64_t{widths.widest} * CELL_WIDTH <= other.width;
    // A progress bar on the terminal is cleared first; the batch draws it again.
    const char* clear_line = isatty(STDERR_FILENO) ? "\r\033[K" : "";
    std::fprintf(
        stderr,
        "%s%s: %s: %d line%s cut at the page's right edge (%d columns; the widest has %d): "
        "--fit-width keeps %s%s\n",
        clear_line, PROGRAM, name.c_str(), static_cast<int>(widths.cut),
        widths.cut == 1 ? " is" : "s are", static_cast<int>(columns),
        static_cast<int>(widths.widest), widths.cut == 1 ? "it" : "them",
        turning_keeps ? ", as does --landscape" : "");
}

} // namespace

ConvertOptions default_convert_options() {
    ConvertOptions options{};
    options.paper = PAPERS[0].size;
    options.dpi = CONVERT_DPI;
    options.margins = DEFAULT_MARGINS;
    options.screen_ppmm_x = SCREEN_PPMM;
    options.screen_ppmm_y = SCREEN_PPMM;
    options.png_scale = 1;
    return options;
}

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

int32_t line_columns(const char* text) {
    LineWalk walk =
        start_line_walk(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    LineRun run;
    int32_t columns = 0;
    while (next_line_run(&walk, &run)) {
        size_t shown = run.count;
        while (shown > 0 && run.glyphs[shown - 1] == ' ')
            --shown;
        if (shown > 0) columns = run.column + static_cast<int32_t>(shown);
    }
    return columns;
}

LineWidths measure_lines(const LineList* document, int32_t page_width) {
    LineWidths widths{0, 0, 0};
    for (const LineNode* node = document->head; node; node = node->next) {
        int32_t columns = line_columns(node->text);
        widths.widest = std::max(widths.widest, columns);
        // A cell the right edge crosses is cut too.
        if (int64_t{columns} * CELL_WIDTH > page_width) ++widths.cut;
        ++widths.lines;
    }
    return widths;
}

bool fit_layout_to_width(PrintLayout* layout, int32_t widest) {
    int64_t width = int64_t{widest} * CELL_WIDTH;
    if (width <= layout->width) return true;
    int64_t height = int64_t{layout->height} * width / layout->width;
    if (width > MAX_FITTED_PIXELS || height > MAX_FITTED_PIXELS) return false;
    // sx and sy stay the printed page's: the widened page has no whole printer pixels a pixel.
    layout->width = static_cast<int32_t>(width);
    layout->height = static_cast<int32_t>(height);
    layout->lines_per_page = lines_per_page(layout->height);
    return true;
}

PrintLayout document_layout(const ConvertOptions& options, const LineWidths& widths) {
    PrintLayout layout = converter_layout(options);
    if (options.fit_width && layout.printable && !fit_layout_to_width(&layout, widths.widest))
        layout = PrintLayout{};
    return layout;
}

std::string convert_pages(const ConvertSource& source, const ConvertOptions& options,
                          OutputFiles* outputs, PagesFunction write_pages) {
    *source.loaded = load_document(source.document, source.path);
    if (*source.loaded != LOAD_COMPLETE) return "";
    PrintLayout printed = converter_layout(options);
    if (!printed.printable) return "the margins leave no room on the paper";
    LineWidths widths = measure_lines(source.document, printed.width);
    PrintLayout layout = document_layout(options, widths);
    if (!layout.printable)
        return "the widest line, " + std::to_string(widths.widest) +
               " columns, is too wide for --fit-width";
    if (!options.fit_width && !options.quiet && widths.cut > 0)
        warn_of_cut_lines(source.name, options, widths);
    int32_t total = page_count(widths.lines, layout.lines_per_page);
    return write_pages(source, options, layout, total, outputs);
}
