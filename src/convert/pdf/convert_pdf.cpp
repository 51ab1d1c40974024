// pdf: the printed pages as vector pages. Each page is drawn by the one page drawing onto the
// PDF target (convert/pdf/pdf_page_content.h), its content stream flate-compressed, while the
// file is written (convert/pdf/pdf_page_supply.h). The fonts are Type 3 fonts of the glyphs
// the pages use (convert/pdf/pdf_type3_fonts.h). The page sits where printing stretches the page
// bitmap: on the area inside the margins. The document is built and written from these parts
// by the writer (convert/pdf/pdf_document.h).
#include "convert/pdf/convert_pdf.h"

#include "convert/convert_pages.h"
#include "convert/pdf/pdf_document.h"
#include "convert/helper_threads.h"
#include "convert/pdf/pdf_page_content.h"
#include "convert/pdf/pdf_page_supply.h"
#include "convert/pdf/pdf_type3_fonts.h"
#include "render/glyph_surfaces.h"
#include "render/line_markup.h"
#include "page/print_page.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

namespace {

constexpr int32_t PAGES_A_THREAD = 16; // fewer pages than this are not worth a thread
constexpr int32_t CENSUS_PAGES = 64;   // the pages a census thread takes at a time

// The threads a document of total pages is drawn on; 0 or 1 draw on the writer's own.
size_t drawing_threads(int32_t total) {
    return std::min({usable_cores(), MAX_THREADS, static_cast<size_t>(total / PAGES_A_THREAD)});
}

// The glyphs a page's lines show: those of the cells left of its right edge. The lines are
// walked as the renderer walks them, without drawing: drawing every page through a target that
// only counted took as long as drawing the pages themselves.
void count_line_glyphs(const PageJob& job, int32_t index, GlyphCensus* census) {
    const int32_t columns = (census->width + CELL_WIDTH - 1) / CELL_WIDTH;
    const LineNode* node = (*job.firsts)[static_cast<size_t>(index)];
    for (int32_t k = 0; node && k < job.layout->lines_per_page; ++k, node = node->next) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(node->text);
        LineWalk walk = start_line_walk(bytes, std::strlen(node->text));
        LineRun run;
        while (next_line_run(&walk, &run) && run.column < columns) {
            size_t shown = std::min(run.count, static_cast<size_t>(columns - run.column));
            for (size_t c = 0; c < shown; ++c)
                use_glyph(&census->used, run.font, run.glyphs[c]);
        }
    }
}

// The glyphs every page shows, counted on up to threads threads; the footers drawn as the
// pages draw them, onto a target that only counts.
UsedGlyphs glyphs_in_use(const PageJob& job, size_t threads) {
    const PrintLayout& layout = *job.layout;
    std::vector<GlyphCensus> census(std::max<size_t>(threads, 1),
                                    GlyphCensus{{}, layout.width, layout.height});
    std::atomic<int32_t> next{0};
    auto count = [&](size_t worker) {
        DrawTarget footers = census_target(&census[worker]);
        for (int32_t from = next.fetch_add(CENSUS_PAGES); from < job.total;
             from = next.fetch_add(CENSUS_PAGES))
            for (int32_t i = from; i < std::min(job.total, from + CENSUS_PAGES); ++i) {
                count_line_glyphs(job, i, &census[worker]);
                draw_print_page(footers, *job.glyphs, nullptr, layout.width, layout.height,
                                layout.lines_per_page, i + 1, job.total);
            }
    };
    std::vector<std::thread> helpers;
    if (threads > 1) start_helpers(&helpers, threads - 1, count);
    count(0);
    join_helpers(&helpers);
    UsedGlyphs used{};
    for (const GlyphCensus& part : census)
        for (int n = 0; n < FONT_COUNT; ++n)
            for (int w = 0; w < 4; ++w)
                used.words[n][w] |= part.used.words[n][w];
    return used;
}

// The parts are written with the pages drawn as the writer asks for them; the drawing threads
// are stopped and joined whatever happens.
Failure write_parts(PdfDocumentParts* parts, const PageJob& job, LineList* document, FILE* file) {
    PdfWriterFailure writer_failure{};
    PdfDocumentWriter writer = pdf_document_writer(&writer_failure);
    if (!writer)
        return writer_failure.names_path ? failed_at_path(writer_failure.text)
                                         : failed(writer_failure.text);
    PageSupply supply{};
    start_page_supply(&supply, &job, document, drawing_threads(job.total));
    parts->page_content = supplied_page_content;
    parts->page_context = &supply;
    std::string error;
    try {
        error = writer(*parts, file);
    } catch (...) {
        stop_page_supply(&supply);
        if (supply.failure) std::rethrow_exception(supply.failure);
        throw;
    }
    stop_page_supply(&supply);
    // A drawing failure the writer did not pass on still fails the file.
    if (supply.failure) std::rethrow_exception(supply.failure);
    return error.empty() ? Failure{} : failed(error);
}

Failure write_pdf(const ConvertSource& source, const ConvertOptions& options,
                  const PrintLayout& layout, int32_t total, FILE* file) {
    std::vector<const LineNode*> firsts;
    const LineNode* node = source.document->head;
    for (int32_t page = 0; page < total; ++page) {
        firsts.push_back(node);
        for (int32_t k = 0; node && k < layout.lines_per_page; ++k)
            node = node->next;
    }

    // The page bitmap's pixels stretched onto D, as StretchBlt puts them on paper, with y
    // running down from the top of the paper.
    double point = 72.0 / options.dpi; // one printer pixel
    PaperSize paper = converter_paper(options);
    double paper_width = paper.width * 72.0 / 2540.0;
    double paper_height = paper.height * 72.0 / 2540.0;
    PageJob job{nullptr, &layout, &firsts, total, {}};
    job.matrix[0] = point * layout.dest.width / layout.width;
    job.matrix[3] = -point * layout.dest.height / layout.height;
    job.matrix[4] = point * layout.dest.x;
    job.matrix[5] = paper_height - point * layout.dest.y;

    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, *source.fonts);
    job.glyphs = &glyphs;
    Failure failure;
    try {
        PdfDocumentParts parts{{0.0, 0.0, paper_width, paper_height},
                               total,
                               nullptr,
                               nullptr,
                               {},
                               {},
                               {},
                               {},
                               {},
                               source.title,
                               "pisarel-convert " PISAREL_VERSION};
        add_type3_font_parts(&parts, *source.fonts,
                             glyphs_in_use(job, std::max<size_t>(drawing_threads(total), 1)));
        failure = write_parts(&parts, job, source.document, file);
    } catch (...) {
        release_glyph_surfaces(&glyphs);
        throw;
    }
    release_glyph_surfaces(&glyphs);
    return failure;
}

Failure write_pdf_file(const ConvertSource& source, const ConvertOptions& options,
                       const PrintLayout& layout, int32_t total, OutputFiles* outputs) {
    std::string error;
    FILE* file = open_output(outputs, 0, &error);
    if (!file) return failed_at_path(error);
    try {
        return write_pdf(source, options, layout, total, file);
    } catch (const std::bad_alloc&) {
        return failed_for_memory();
    } catch (const std::exception& failure) {
        return failed(failure.what());
    }
}

} // namespace

FormatResult convert_pdf(const ConvertSource& source, const ConvertOptions& options,
                         OutputFiles* outputs) {
    return convert_pages(source, options, outputs, write_pdf_file);
}

void prepare_pdf() {
    // If the writer cannot be loaded, every file says why.
    PdfWriterFailure failure{};
    pdf_document_writer(&failure);
}
