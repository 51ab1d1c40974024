// pdf: the printed pages as vector pages, the document built and written by qpdf. Each page is
// drawn by the one page drawing onto the PDF target (convert/pdf_page_content.h), its content
// stream flate-compressed; pages are drawn and compressed on several threads at once. The
// fonts are Type 3 fonts of the glyphs the pages use (convert/pdf_type3_fonts.h). The page
// sits where printing stretches the page bitmap: on the area inside the margins.
#include "convert/convert_format.h"

#include "convert/pdf_page_content.h"
#include "convert/pdf_type3_fonts.h"
#include "render/glyph_surfaces.h"
#include "viewer/print_page.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr size_t MAX_THREADS = 8;
constexpr size_t PAGES_A_THREAD = 16; // fewer pages than this are not worth a thread

// One page's compressed content stream and the glyphs it uses.
struct DrawnPage {
    std::shared_ptr<Buffer> content;
    UsedGlyphs used;
};

struct PageJob {
    const GlyphSurfaces* glyphs;
    const PrintLayout* layout;
    const std::vector<const LineNode*>* firsts; // each page's first line
    int32_t total;
    double matrix[6];
};

std::shared_ptr<Buffer> deflated(const std::string& data) {
    Pl_Buffer buffer("page content");
    Pl_Flate flate("page content", &buffer, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    flate.finish();
    return buffer.getBufferSharedPointer();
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
    size_t threads =
        std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), MAX_THREADS);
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
                      const PrintLayout& layout, FILE* file) {
    std::vector<const LineNode*> firsts;
    int32_t total = page_count(count_lines(source.document), layout.lines_per_page);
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

    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle resources = add_type3_fonts(&pdf, *source.fonts, used);
    QPDFObjectHandle media_box = QPDFObjectHandle::newArray();
    for (double value : {0.0, 0.0, paper_width, paper_height})
        media_box.appendItem(QPDFObjectHandle::newReal(value, 4));
    QPDFPageDocumentHelper document(pdf);
    // An empty document gives one blank page.
    if (pages.empty()) pages.push_back(DrawnPage{std::make_shared<Buffer>(), UsedGlyphs{}});
    for (const DrawnPage& drawn : pages) {
        QPDFObjectHandle content = pdf.newStream();
        if (drawn.content->getSize() > 0)
            content.replaceStreamData(drawn.content, QPDFObjectHandle::newName("/FlateDecode"),
                                      QPDFObjectHandle::newNull());
        else
            content.replaceStreamData("", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", media_box);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", content);
        document.addPage(pdf.makeIndirectObject(page), false);
    }
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(source.title));
    info.replaceKey("/Creator",
                    QPDFObjectHandle::newUnicodeString("pisarel-convert " PISAREL_VERSION));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));

    QPDFWriter writer(pdf);
    writer.setOutputFile("the PDF", file, false);
    writer.write();
    // qpdf flushes the stream at the end but passes over a failed flush (a full disk, a closed
    // pipe): the stream's error flag still tells.
    if (std::ferror(file)) return std::strerror(errno ? errno : EIO);
    return "";
}

} // namespace

std::string convert_pdf(const ConvertSource& source, const ConvertOptions& options,
                        OutputFiles* outputs) {
    PrintLayout layout = converter_layout(options);
    if (!layout.printable) return "the margins leave no room on the paper";
    std::string error;
    FILE* file = open_output(outputs, 0, &error);
    if (!file) return error;
    try {
        return write_pdf(source, options, layout, file);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& failure) {
        return failure.what();
    }
}
