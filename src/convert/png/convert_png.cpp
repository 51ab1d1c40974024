// png: every page as the printer's page bitmap, drawn on the software raster by a thread for
// each processor the process may run on.
#include "convert/png/convert_png.h"

#include "convert/convert_pages.h"
#include "convert/helper_threads.h"
#include "convert/output_files.h"
#include "convert/png/page_files.h"
#include "convert/png/png_file.h"
#include "page/print_page.h"
#include "render/glyph_surfaces.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

int32_t thread_limit = 0; // a test knob; 0 for the processors

// What the page threads' rasters may take together, unless one page alone takes more.
constexpr uint64_t RASTER_BUDGET = uint64_t(256) << 20;

// The largest page bitmap drawn, four bytes a pixel (256 MB): a larger one (a page widened by
// --fit-width for a very long line, huge paper, a fine --screen-ppmm) would take gigabytes in
// each worker and minutes to encode, and fails its file instead.
constexpr int64_t PAGE_BITMAP_LIMIT = 64000000;

// What the page threads share: the pages still to draw, handed out in order, and the first
// failure, which stops them all.
struct PageRun {
    const GlyphSurfaces* glyphs;
    const PrintLayout* layout;
    PngForm form;
    int32_t total;
    OutputSpool* spool;
    std::mutex mutex; // guards the fields below
    const LineNode* next_line;
    int32_t next_number;
    Failure failure;
};

// The next page to draw: its number and first line; false when none is left or a page failed.
bool take_page(PageRun* run, int32_t* number, const LineNode** first) {
    std::lock_guard<std::mutex> lock(run->mutex);
    // By number, not by line: a document without lines still has its one page.
    if (run->next_number > run->total || run->failure.kind != NOT_FAILED) return false;
    *number = run->next_number++;
    *first = run->next_line;
    for (int32_t k = 0; run->next_line && k < run->layout->lines_per_page; ++k)
        run->next_line = run->next_line->next;
    return true;
}

void fail_run(PageRun* run, const Failure& failure) {
    std::lock_guard<std::mutex> lock(run->mutex);
    if (run->failure.kind == NOT_FAILED) run->failure = failure;
}

// One thread's pages, each drawn on the thread's one raster and packed into its buffers. A
// thread that gets no raster leaves the pages to the others.
void draw_pages(PageRun* run) {
    const PrintLayout& layout = *run->layout;
    Raster page;
    try {
        page = make_raster(layout.width, layout.height, COLOUR_WHITE);
    } catch (const std::bad_alloc&) {
        return;
    }
    try {
        std::vector<unsigned char> row, png;
        int32_t number = 0;
        const LineNode* first = nullptr;
        for (bool fresh = true; take_page(run, &number, &first); fresh = false) {
            if (!fresh) raster_fill(page, 0, 0, page.width, page.height, COLOUR_WHITE);
            draw_print_page(raster_target(page), *run->glyphs, first, layout.width, layout.height,
                            layout.lines_per_page, number, run->total);
            if (!encode_png(page, run->form, &row, &png)) {
                fail_run(run, failed_for_memory());
            } else if (!spool_page(run->spool, number - 1, png)) {
                fail_run(run, failed(std::strerror(errno)));
            }
        }
    } catch (const std::bad_alloc&) {
        fail_run(run, failed_for_memory());
    }
}

// The page bitmap's pixels per metre of paper, where printing stretches it onto D: the
// printer's dots a metre times the bitmap's pixels a dot, rounded to the nearest.
uint32_t pixels_per_metre(int32_t pixels, int32_t scale, int32_t dots, int32_t dpi) {
    int64_t numerator = int64_t{pixels} * scale * dpi * 10000;
    int64_t denominator = int64_t{dots} * 254;
    return static_cast<uint32_t>((2 * numerator + denominator) / (2 * denominator));
}

bool glyphs_made(const GlyphSurfaces& glyphs) {
    for (const GlyphSurface& surface : glyphs.fonts)
        if (!surface.bits) return false;
    return true;
}

// The threads to draw the pages on: one a processor, one a page at the most, and no more than
// the rasters' budget allows, as each holds a whole page (a huge page on every processor
// would take many times the memory one took).
int32_t page_threads(const PrintLayout& layout, int32_t total) {
    int32_t threads = thread_limit > 0 ? thread_limit : static_cast<int32_t>(usable_cores());
    uint64_t raster_bytes = uint64_t(layout.width) * uint64_t(layout.height) * sizeof(uint32_t);
    uint64_t affordable =
        std::max<uint64_t>(1, RASTER_BUDGET / std::max<uint64_t>(1, raster_bytes));
    return static_cast<int32_t>(std::min<uint64_t>(std::min(threads, total), affordable));
}

// Draws the pages on up to count threads, this one among them; fails the run with memory
// that ran out when no thread got a raster.
void run_page_threads(PageRun* run, int32_t count) {
    std::vector<std::thread> helpers;
    // Fewer threads than asked for: the pages still get drawn by those there are.
    start_helpers(&helpers, static_cast<size_t>(count - 1), [run](size_t) { draw_pages(run); });
    draw_pages(run);
    join_helpers(&helpers);
    if (run->next_number <= run->total) fail_run(run, failed_for_memory());
}

// The pages drawn into the outputs' spool, which names them once the outputs finish.
Failure write_png_pages(const ConvertSource& source, const ConvertOptions& options,
                        const PrintLayout& layout, int32_t total, OutputFiles* outputs) {
    if (total == 0) return Failure{};
    if (int64_t{layout.width} * layout.height > PAGE_BITMAP_LIMIT)
        return failed("a page bitmap of " + std::to_string(layout.width) + " x " +
                      std::to_string(layout.height) +
                      " pixels is over the limit of 64 megapixels (256 MB); " +
                      (options.fit_width ? "--fit-width made it that large for the widest line: "
                                           "--landscape makes it smaller, "
                                         : "use a smaller --paper, --dpi or --screen-ppmm, ") +
                      "or --to pdf, which draws no bitmap");
    GlyphSurfaces glyphs{};
    Failure failure;
    try {
        std::string error;
        OutputSpool* spool = open_spool(outputs, total, &error);
        if (!spool) return failed_at_path(error);
        make_glyph_surfaces(&glyphs, *source.fonts);
        int32_t scale = std::max(1, options.png_scale);
        PageRun run{
            &glyphs,
            &layout,
            PngForm{scale, pixels_per_metre(layout.width, scale, layout.dest.width, options.dpi),
                    pixels_per_metre(layout.height, scale, layout.dest.height, options.dpi)},
            total,
            spool,
            {},
            source.document->head,
            1,
            {}};
        if (glyphs_made(glyphs))
            run_page_threads(&run, page_threads(layout, total));
        else
            run.failure = failed_for_memory();
        failure = run.failure;
    } catch (const std::bad_alloc&) {
        failure = failed_for_memory();
    }
    release_glyph_surfaces(&glyphs);
    return failure;
}

} // namespace

void set_png_thread_limit(int32_t threads) {
    thread_limit = threads;
}

Raster converter_page(const GlyphSurfaces& glyphs, const PrintLayout& layout,
                      const LineNode** cursor, int32_t number, int32_t total) {
    Raster page = make_raster(layout.width, layout.height, COLOUR_WHITE);
    DrawTarget target = raster_target(page);
    *cursor = draw_print_page(target, glyphs, *cursor, layout.width, layout.height,
                              layout.lines_per_page, number, total);
    return page;
}

FormatResult convert_png(const ConvertSource& source, const ConvertOptions& options,
                         OutputFiles* outputs) {
    return convert_pages(source, options, outputs, write_png_pages);
}
