// pdf: the printed pages as vector pages. Each page is drawn by the one page drawing onto the
// PDF target (convert/pdf/pdf_page_content.h), its content stream flate-compressed; pages are
// drawn and compressed on several threads at once. The fonts are Type 3 fonts of the glyphs
// the pages use (convert/pdf/pdf_type3_fonts.h). The page sits where printing stretches the page
// bitmap: on the area inside the margins. The document is built and written from these parts
// by the writer (convert/pdf/pdf_document.h).
#include "convert/pdf/convert_pdf.h"

#include "convert/convert_pages.h"
#include "convert/pdf/pdf_document.h"
#include "convert/pdf/pdf_page_content.h"
#include "convert/pdf/pdf_type3_fonts.h"
#include "render/glyph_surfaces.h"
#include "page/print_page.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

constexpr size_t MAX_THREADS = 8;
constexpr size_t PAGES_A_THREAD = 16; // fewer pages than this are not worth a thread

// One page's compressed content stream and the glyphs it uses.
struct DrawnPage {
    std::string content;
    UsedGlyphs used;
};

struct PageJob {
    const GlyphSurfaces* glyphs;
    const PrintLayout* layout;
    const std::vector<const LineNode*>* firsts; // each page's first line
    int32_t total;
    double matrix[6];
};

// The data in the zlib format a /FlateDecode stream has, at zlib's default level.
std::string deflated(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::bad_alloc(); // the only way it fails with a large enough output
    out.resize(size);
    return out;
}

void draw_page(const PageJob& job, PdfPageContent* content, int32_t index, DrawnPage* page) {
    const PrintLayout& layout = *job.layout;
    start_pdf_page(content, layout.width, layout.height, job.matrix);
    draw_print_page(pdf_target(content), *job.glyphs, (*job.firsts)[static_cast<size_t>(index)],
                    layout.width, layout.height, layout.lines_per_page, index + 1, job.total);
    finish_pdf_page(content);
    page->content = deflated(content->stream);
    page->used = content->used;
}

// Draws every page, on up to MAX_THREADS threads; an exception (out of memory) in any of them
// is passed on.
void draw_pages(const PageJob& job, std::vector<DrawnPage>* pages) {
    // Asked once: the runtime reads the system's list of processors at every call, which a
    // batch of one-page documents would pay for each.
    static const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    size_t threads = std::min<size_t>(cores, MAX_THREADS);
    threads = std::max<size_t>(1, std::min(threads, pages->size() / PAGES_A_THREAD));
    std::atomic<int32_t> next{0};
    std::vector<std::exception_ptr> failures(threads);
    auto work = [&](size_t worker) {
        try {
            PdfPageContent content{};
            for (int32_t i = next++; i < job.total; i = next++)
                draw_page(job, &content, i, &(*pages)[static_cast<size_t>(i)]);
        } catch (...) {
            failures[worker] = std::current_exception();
            next = job.total;
        }
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work, t);
    work(0);
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

std::string write_pdf(const ConvertSource& source, const ConvertOptions& options,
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
    double paper_width = options.paper_width_mm * 72.0 / 2540.0;
    double paper_height = options.paper_height_mm * 72.0 / 2540.0;
    PageJob job{nullptr, &layout, &firsts, total, {}};
    job.matrix[0] = point * layout.dest.width / layout.width;
    job.matrix[3] = -point * layout.dest.height / layout.height;
    job.matrix[4] = point * layout.dest.x;
    job.matrix[5] = paper_height - point * layout.dest.y;

    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, *source.fonts);
    job.glyphs = &glyphs;
    std::vector<DrawnPage> pages(static_cast<size_t>(total));
    try {
        draw_pages(job, &pages);
    } catch (...) {
        release_glyph_surfaces(&glyphs);
        throw;
    }
    release_glyph_surfaces(&glyphs);

    UsedGlyphs used{};
    for (const DrawnPage& page : pages)
        for (int n = 0; n < FONT_COUNT; ++n)
            for (int w = 0; w < 4; ++w)
                used.words[n][w] |= page.used.words[n][w];

    PdfDocumentParts parts{
        {0.0, 0.0, paper_width, paper_height}, {}, {}, {}, {}, {}, {}, source.title,
        "pisarel-convert " PISAREL_VERSION};
    add_type3_font_parts(&parts, *source.fonts, used);
    // An empty document gives one blank page.
    if (pages.empty()) parts.pages.push_back("");
    for (DrawnPage& page : pages)
        parts.pages.push_back(std::move(page.content));
    std::string error;
    PdfDocumentWriter writer = pdf_document_writer(&error);
    return writer ? writer(parts, file) : error;
}

std::string write_pdf_file(const ConvertSource& source, const ConvertOptions& options,
                           const PrintLayout& layout, int32_t total, OutputFiles* outputs) {
    std::string error;
    FILE* file = open_output(outputs, 0, &error);
    if (!file) return error;
    try {
        return write_pdf(source, options, layout, total, file);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

} // namespace

std::string convert_pdf(const ConvertSource& source, const ConvertOptions& options,
                        OutputFiles* outputs) {
    return convert_pages(source, options, outputs, write_pdf_file);
}

void prepare_pdf() {
    // If the writer cannot be loaded, every file says why.
    std::string error;
    pdf_document_writer(&error);
}
