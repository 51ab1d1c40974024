// pdf: the pages handed to the writer by the drawing threads are the pages drawn alone, in
// turn, also when the ring of slots goes round many times and when a page is asked out of turn;
// a page asked again, after its lines were released, is refused.
#include "convert_support.h"

#include "convert/convert_fonts.h"
#include "convert/pdf/pdf_page_supply.h"
#include "document/document_loader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// 2,000 numbered lines with markup: 40 pages at the default layout.
std::string numbered_document() {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "\xFF" + std::string(1, char('0' + i % 10)) + "line " + std::to_string(i) +
                (i % 3 ? " \xFF_under\xFF." : "\ttab") + "\n";
    return text;
}

struct SupplyFixture {
    LineList document{nullptr};
    FontSet fonts{};
    GlyphSurfaces glyphs{};
    PrintLayout layout{};
    std::vector<const LineNode*> firsts;
    PageJob job{};
};

void load(SupplyFixture* f, const std::string& text) {
    load_document_bytes(&f->document, text.data(), text.size(), 0);
    f->layout = converter_layout(default_convert_options());
    f->firsts.clear();
    const LineNode* node = f->document.head;
    int32_t total = page_count(count_lines(&f->document), f->layout.lines_per_page);
    for (int32_t page = 0; page < total; ++page) {
        f->firsts.push_back(node);
        for (int32_t k = 0; node && k < f->layout.lines_per_page; ++k)
            node = node->next;
    }
    f->job = PageJob{&f->glyphs, &f->layout, &f->firsts, total, {0.3, 0, 0, -0.3, 40, 800}};
}

TEST(PdfPageSupply, HandsOverThePagesAsDrawingThemAloneGivesThem) {
    SupplyFixture f;
    ASSERT_EQ(load_converter_fonts(&f.fonts, "").kind, NOT_FAILED);
    make_glyph_surfaces(&f.glyphs, f.fonts);
    std::string text = numbered_document();
    load(&f, text);
    ASSERT_EQ(f.job.total, 40);
    std::vector<std::string> alone(static_cast<size_t>(f.job.total));
    PdfPageContent content{};
    for (int32_t i = 0; i < f.job.total; ++i)
        draw_page(f.job, &content, i, &alone[static_cast<size_t>(i)]);
    free_lines(&f.document);

    struct Case {
        size_t threads;      // 0: the writer draws every page itself
        int32_t first_asked; // a page asked out of turn before the rest, or -1
    };
    for (Case c : {Case{0, -1}, Case{1, -1}, Case{3, -1}, Case{3, 20}, Case{8, 2}}) {
        load(&f, text); // the supply releases the lines behind it
        PageSupply supply{};
        start_page_supply(&supply, &f.job, &f.document, c.threads);
        std::string page;
        if (c.first_asked >= 0) {
            supplied_page_content(&supply, c.first_asked, &page);
            EXPECT_EQ(page, alone[static_cast<size_t>(c.first_asked)]) << c.threads;
        }
        for (int32_t i = 0; i < f.job.total; ++i) {
            supplied_page_content(&supply, i, &page);
            EXPECT_EQ(page, alone[static_cast<size_t>(i)]) << c.threads << " threads, page " << i;
        }
        EXPECT_THROW(supplied_page_content(&supply, 0, &page), std::logic_error) << c.threads;
        stop_page_supply(&supply);
        EXPECT_TRUE(supply.helpers.empty());
        free_lines(&f.document);
    }
    release_glyph_surfaces(&f.glyphs);
    free_fonts(&f.fonts);
}

} // namespace
