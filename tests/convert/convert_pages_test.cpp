// pdf and png against the software raster's printed pages: the PDF rendered by poppler at the
// printer's resolution shows the page bitmap stretched onto the area inside the margins, its
// text is the txt output, and qpdf finds nothing wrong; every PNG is the page bitmap.
#include "convert_support.h"

#include "convert/convert_fonts.h"
#include "render/glyph_surfaces.h"
#include "render/line_renderer.h"
#include "support/page_compare.h"
#include "document/document_loader.h"
#include "page/print_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The pages of the document as printing draws them, with the built-in fonts.
std::vector<Raster> expected_pages(const std::string& path, const ConvertOptions& options) {
    LineList document{nullptr};
    load_document(&document, path.c_str());
    FontSet fonts{};
    EXPECT_EQ(load_converter_fonts(&fonts, "").kind, NOT_FAILED);
    std::vector<Raster> pages = ::expected_pages(document, fonts, converter_layout(options));
    free_fonts(&fonts);
    free_lines(&document);
    return pages;
}

// Renderers put each glyph's origin on the nearest dot, so a dot whose centre lies within 5/8
// dot of a pixel's edge may show either neighbour.
std::string stretch_difference(const Raster& printed, const PrintArea& d, const Raster& bitmap) {
    return stretch_difference_at(printed, d, 0, 0, bitmap, 0.625);
}

// The value pdfinfo gives for key.
std::string pdf_info(std::string info, const std::string& key) {
    info = "\n" + info;
    size_t at = info.find("\n" + key + ":");
    if (at == std::string::npos) return "";
    size_t from = info.find_first_not_of(' ', at + key.size() + 2);
    return info.substr(from, info.find('\n', from) - from);
}

// A document of three pages at the default layout: every font, underline, tabs, 255, the
// control pictures, box drawing, a line longer than the page is wide, an empty line.
std::string three_page_document() {
    std::string text;
    for (int i = 0; i < 130; ++i) {
        std::string n = std::to_string(i);
        switch (i % 8) {
        case 0:
            text += "\xFF" + std::string(1, char('0' + i % 10)) + "\x8F\xE0\xA8\xA2\xA5\xE2 " + n;
            break;
        case 1: text += "\xFF_underlined\xFF. plain\t" + n + "\ttabbed"; break;
        case 2:
            text += "\xC9\xCD\xCD\xBB \xBA" + n + "\xBA \xC8\xCD\xCD\xBC \xB0\xB1\xB2\xDB";
            break;
        case 3:
            text += "\x01\x02\x03 \x0E\x0F \x18\x19 \x7F a\xFF\xFF"
                    "b " +
                    n;
            break;
        case 4: text += std::string(90, 'x') + " " + n; break;
        case 5: break;
        default:
            text += "\xFF"
                    "3line " +
                    n +
                    " \xFF"
                    "7outline \xFF"
                    "9sup";
            break;
        }
        text += "\r\n";
    }
    text += "\xFF\xE8hidden line\r\n";
    return text;
}

struct PageCase {
    const char* name;
    std::string arguments;
    ConvertOptions options;
};

std::vector<PageCase> page_cases() {
    return {
        {"A4 at 300 dpi, 15 mm margins", "", default_convert_options()},
        {"letter at 200 dpi, uneven margins and screen scale", LETTER_ARGUMENTS, letter_options()},
    };
}

class PageFormats : public ::testing::Test {
  protected:
    TempFolder folder;
    std::string document;
    void SetUp() override {
        document = folder / "three.psr";
        write_file(document, three_page_document());
    }
};

// Where a page rendered at the page bitmap's own scale differs from the bitmap put at (ox, oy):
// pixel for pixel there, white everywhere else.
std::string placed_difference(const Raster& rendered, int ox, int oy, const Raster& bitmap) {
    for (int y = 0; y < rendered.height; ++y)
        for (int x = 0; x < rendered.width; ++x) {
            int bx = x - ox, by = y - oy;
            bool inside = bx >= 0 && bx < bitmap.width && by >= 0 && by < bitmap.height;
            uint32_t want = inside ? bitmap.pixels[size_t(by) * bitmap.width + bx] : COLOUR_WHITE;
            if (rendered.pixels[size_t(y) * rendered.width + x] != want)
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return "";
}

TEST_F(PageFormats, PdfPagesAreThePrintedPages) {
    for (const PageCase& c : page_cases()) {
        std::string pdf = folder / "three.pdf";
        CommandResult made = run_command(converter() + " --to pdf --force " + c.arguments +
                                         " -o '" + pdf + "' '" + document + "'");
        ASSERT_EQ(made.status, 0) << c.name << ": " << made.err;
        std::vector<Raster> pages = expected_pages(document, c.options);
        ASSERT_GE(pages.size(), 2u) << c.name;
        PrintLayout layout = converter_layout(c.options);
        const PrintArea& d = layout.dest;
        PrinterMetrics printer = converter_printer(c.options);
        // The page bitmap's scale: D holds exactly W x H pixels; D's corner falls between two.
        double x_dpi = double(c.options.dpi) * layout.width / d.width;
        double y_dpi = double(c.options.dpi) * layout.height / d.height;
        double corner_x = double(d.x) * layout.width / d.width;
        double corner_y = double(d.y) * layout.height / d.height;
        for (size_t i = 0; i < pages.size(); ++i) {
            int number = static_cast<int>(i + 1);
            Raster own = render_pdf_page(pdf, number, x_dpi, y_dpi);
            std::string difference = "not rendered";
            for (int ox : {int(std::floor(corner_x)), int(std::ceil(corner_x))})
                for (int oy : {int(std::floor(corner_y)), int(std::ceil(corner_y))})
                    if (!difference.empty() && own.width > 0)
                        difference = placed_difference(own, ox, oy, pages[i]);
            EXPECT_EQ(difference, "") << c.name << ", page " << number << " at its own scale";

            Raster printed = render_pdf_page(pdf, number, c.options.dpi, c.options.dpi);
            // The paper's pixels, rounded as the printer's are.
            EXPECT_NEAR(printed.width, printer.res_x, 1) << c.name;
            EXPECT_NEAR(printed.height, printer.res_y, 1) << c.name;
            EXPECT_EQ(stretch_difference(printed, d, pages[i]), "")
                << c.name << ", page " << number << " at the printer's resolution";
        }
        std::string info = run_command("pdfinfo '" + pdf + "'").out;
        EXPECT_EQ(pdf_info(info, "Pages"), std::to_string(pages.size())) << c.name;
        EXPECT_EQ(pdf_info(info, "Title"), "three.psr");
        EXPECT_EQ(pdf_info(info, "Creator"), "pisarel-convert 5.0");
    }
}

TEST_F(PageFormats, PdfTextIsTheTxtOutputAndTheFooters) {
    std::string pdf = folder / "three.pdf";
    ASSERT_EQ(run_command(converter() + " --to pdf -o '" + pdf + "' '" + document + "'").status, 0);
    CommandResult text = run_command("pdftotext -layout '" + pdf + "' -");
    ASSERT_EQ(text.status, 0) << text.err;
    CommandResult txt =
        run_command(converter() + " --to txt --expand-tabs -o - '" + document + "'");
    ASSERT_EQ(txt.status, 0) << txt.err;
    // What the page shows of each line: its columns up to the page's right edge, the cell the
    // edge cuts included. The no-break space (255) reads as a space.
    int32_t columns =
        (converter_layout(default_convert_options()).width + CELL_WIDTH - 1) / CELL_WIDTH;
    std::string shown;
    std::istringstream lines(txt.out);
    for (std::string line; std::getline(lines, line);) {
        std::u32string wide;
        for (size_t i = 0; i < line.size();) {
            unsigned char c = static_cast<unsigned char>(line[i]);
            size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            shown += static_cast<int32_t>(wide.size()) < columns ? line.substr(i, length) : "";
            wide += U'.';
            i += length;
        }
        shown += "\n";
    }
    for (size_t at; (at = shown.find(u8"\u00A0")) != std::string::npos;)
        shown.replace(at, 2, " ");

    // Page by page: the footer's three words end each page.
    std::vector<std::string> pdf_words;
    std::vector<std::string> pages;
    for (size_t from = 0, to; (to = text.out.find('\f', from)) != std::string::npos; from = to + 1)
        pages.push_back(text.out.substr(from, to - from));
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i) {
        std::vector<std::string> words = words_of(pages[i]);
        ASSERT_GE(words.size(), 3u);
        std::vector<std::string> footer(words.end() - 3, words.end());
        EXPECT_EQ(footer, (std::vector<std::string>{std::to_string(i + 1), u8"из", "3"}));
        pdf_words.insert(pdf_words.end(), words.begin(), words.end() - 3);
    }
    // Copying from the PDF gives the txt output's words, pictures and box drawing included.
    EXPECT_EQ(pdf_words, words_of(shown));
}

// The same document gives the same PDF byte for byte, whenever it is converted: its /ID comes
// from its content, and nothing else in it tells the time.
TEST_F(PageFormats, PdfIsTheSameBytesOnEveryRun) {
    std::string first = folder / "first.pdf", second = folder / "second.pdf";
    ASSERT_EQ(run_command(converter() + " --to pdf -o '" + first + "' '" + document + "'").status,
              0);
    sleep(2);
    ASSERT_EQ(run_command(converter() + " --to pdf -o '" + second + "' '" + document + "'").status,
              0);
    CommandResult compared = run_command("cmp '" + first + "' '" + second + "'");
    EXPECT_EQ(compared.status, 0) << compared.out << compared.err;
    EXPECT_NE(read_file(first).find("/ID ["), std::string::npos);
}

TEST_F(PageFormats, PdfPassesQpdfCheck) {
    std::string pdf = folder / "three.pdf";
    ASSERT_EQ(run_command(converter() + " --to pdf -o '" + pdf + "' '" + document + "'").status, 0);
    CommandResult check = run_command("qpdf --check '" + pdf + "'");
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// The one page of a document without lines: blank but for its footer, "1 из 1".
Raster footer_only_page(const ConvertOptions& options) {
    FontSet fonts{};
    EXPECT_EQ(load_converter_fonts(&fonts, "").kind, NOT_FAILED);
    GlyphSurfaces glyphs{};
    make_glyph_surfaces(&glyphs, fonts);
    PrintLayout layout = converter_layout(options);
    Raster page = make_raster(layout.width, layout.height, COLOUR_WHITE);
    draw_print_page(raster_target(page), glyphs, nullptr, layout.width, layout.height,
                    layout.lines_per_page, 1, 1);
    release_glyph_surfaces(&glyphs);
    free_fonts(&fonts);
    return page;
}

// An empty document (or one of hidden lines only) prints one page with its footer, in PDF and
// PNG alike, and is said: a blank page is no surprise to the one who reads it.
TEST_F(PageFormats, AnEmptyDocumentIsOnePageWithItsFooterInEveryPagedFormat) {
    const ConvertOptions options = default_convert_options();
    const Raster expected = footer_only_page(options);
    for (const char* bytes : {"", "\xFF\xE8hidden line\r\n"}) {
        std::string empty = folder / "empty.psr";
        write_file(empty, bytes);
        const std::string said = "pisarel-convert: " + empty + ": the document has no lines\n";

        std::string pdf = folder / "empty.pdf";
        CommandResult made =
            run_command(converter() + " --to pdf --force -o '" + pdf + "' '" + empty + "'");
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.err.substr(0, said.size()), said) << made.err;
        CommandResult check = run_command("qpdf --check '" + pdf + "'");
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_EQ(pdf_info(run_command("pdfinfo '" + pdf + "'").out, "Pages"), "1");
        Raster printed = render_pdf_page(pdf, 1, options.dpi, options.dpi);
        ASSERT_GT(printed.width, 0);
        EXPECT_EQ(stretch_difference(printed, converter_layout(options).dest, expected), "");

        fs::remove_all(folder / "png");
        CommandResult png = run_command(converter() + " --to png -o '" + folder.path +
                                        "/png/empty.png' '" + empty + "'");
        ASSERT_EQ(png.status, 0) << png.err;
        EXPECT_EQ(png.err.substr(0, said.size()), said) << png.err;
        EXPECT_NE(png.err.find("1 of 1 file converted"), std::string::npos) << png.err;
        EXPECT_EQ(first_difference(read_png(folder / "png/empty-0001.png"), expected), "");
        EXPECT_FALSE(fs::exists(folder / "png/empty-0002.png"));
    }
}

TEST_F(PageFormats, PngPagesAreThePageBitmaps) {
    for (const PageCase& c : page_cases()) {
        CommandResult made = run_command(converter() + " --to png " + c.arguments + " -o '" +
                                         folder.path + "/out.png' '" + document + "'");
        ASSERT_EQ(made.status, 0) << c.name << ": " << made.err;
        std::vector<Raster> pages = expected_pages(document, c.options);
        for (size_t i = 0; i < pages.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "out-%04zu.png", i + 1);
            EXPECT_EQ(first_difference(read_png(folder / name), pages[i]), "")
                << c.name << ", " << name;
            std::remove((folder / name).c_str());
        }
        EXPECT_FALSE(std::ifstream(folder / "out-0004.png").good()) << c.name;
    }
}

// The bottom margin moved a tenth of a millimetre at a time gives page heights of every
// remainder by 19. On each, the first page of full blocks, as PNG and as PDF, keeps the
// footer's band (the bottom 19 rows) for the footer: no line's ink reaches into it, and the
// page's last line ends right above it.
TEST_F(PageFormats, NoLineReachesTheFootersBandAtAnyPageHeight) {
    std::string blocks = folder / "blocks.psr";
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += std::string(10, '\xDB') + "\n";
    write_file(blocks, text);
    bool remainders[LINE_HEIGHT] = {};
    int seen = 0;
    for (int32_t bottom = 1500; bottom < 4000 && seen < LINE_HEIGHT; bottom += 10) {
        ConvertOptions options = default_convert_options();
        options.margins.bottom = bottom;
        PrintLayout layout = converter_layout(options);
        ASSERT_TRUE(layout.printable);
        int remainder = layout.height % LINE_HEIGHT;
        if (remainders[remainder]) continue;
        remainders[remainder] = true;
        ++seen;
        std::string height = "page height " + std::to_string(layout.height);
        std::string margins = " --margins 15,15,15," + std::to_string(bottom / 100) + "." +
                              std::to_string(bottom / 10 % 10) + " ";

        CommandResult png = run_command(converter() + " -q --to png --force" + margins + "-o '" +
                                        folder.path + "/blocks.png' '" + blocks + "'");
        ASSERT_EQ(png.status, 0) << height << ": " << png.err;
        Raster page = read_png(folder / "blocks-0001.png");
        ASSERT_EQ(page.height, layout.height) << height;
        auto ink = [&](const Raster& raster, int x, int y) {
            return raster.pixels[size_t(y) * raster.width + x] != COLOUR_WHITE;
        };
        int band_ink = 0;
        for (int y = layout.height - LINE_HEIGHT; y < layout.height; ++y)
            for (int x = 0; x < 10 * CELL_WIDTH; ++x)
                band_ink += ink(page, x, y);
        EXPECT_EQ(band_ink, 0) << height;
        EXPECT_TRUE(ink(page, 0, layout.lines_per_page * LINE_HEIGHT - 1)) << height;
        EXPECT_FALSE(ink(page, 0, layout.lines_per_page * LINE_HEIGHT)) << height;

        // The PDF's first page at the page bitmap's own scale is that page.
        CommandResult pdf = run_command(converter() + " -q --to pdf --force" + margins + "-o '" +
                                        folder.path + "/blocks.pdf' '" + blocks + "'");
        ASSERT_EQ(pdf.status, 0) << height << ": " << pdf.err;
        const PrintArea& d = layout.dest;
        Raster own =
            render_pdf_page(folder / "blocks.pdf", 1, double(options.dpi) * layout.width / d.width,
                            double(options.dpi) * layout.height / d.height);
        double corner_x = double(d.x) * layout.width / d.width;
        double corner_y = double(d.y) * layout.height / d.height;
        std::string difference = "not rendered";
        for (int ox : {int(std::floor(corner_x)), int(std::ceil(corner_x))})
            for (int oy : {int(std::floor(corner_y)), int(std::ceil(corner_y))})
                if (!difference.empty() && own.width > 0)
                    difference = placed_difference(own, ox, oy, page);
        EXPECT_EQ(difference, "") << height << ", the PDF's first page";
    }
    EXPECT_EQ(seen, LINE_HEIGHT);
}

TEST_F(PageFormats, PngScaleMakesEveryPixelASquare) {
    ASSERT_EQ(run_command(converter() + " --to png --scale 3 -o '" + folder.path + "/big.png' '" +
                          document + "'")
                  .status,
              0);
    Raster page = expected_pages(document, default_convert_options())[0];
    Raster big = read_png(folder / "big-0001.png");
    ASSERT_EQ(big.width, 3 * page.width);
    ASSERT_EQ(big.height, 3 * page.height);
    Raster scaled = make_raster(big.width, big.height, COLOUR_WHITE);
    for (int32_t y = 0; y < big.height; ++y)
        for (int32_t x = 0; x < big.width; ++x)
            scaled.pixels[size_t(y) * big.width + x] =
                page.pixels[size_t(y / 3) * page.width + x / 3];
    EXPECT_EQ(first_difference(big, scaled), "");
}

} // namespace
