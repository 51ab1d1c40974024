// The page formats' layout options: the printed page by default, with a word on standard
// error for every file whose lines its right edge cuts; --fit-width, the page widened until the
// widest line fits; --landscape, the paper turned.
#include "convert_support.h"

#include "render/line_renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(PageLayout, LineColumnsEndAtTheLastGlyphThatIsNotASpace) {
    struct Case {
        const char* text;
        int32_t columns;
    };
    const Case cases[] = {
        {"", 0},
        {"   ", 0},
        {"abc", 3},
        {"abc   ", 3},
        {"a b", 3},
        {"\tx", 9},  // a tab moves to the next 8-column stop
        {"ab\t", 2}, // and draws nothing
        {"\xFF"
         "1ab",
         2},                  // markup takes no column
        {"a\xFF\xFF", 2},     // a doubled escape is the character 255, a cell
        {"ab\xFF", 2},        // an escape at the end is dropped
        {"\xFF_  \xFF.x", 3}, // underlined spaces before a glyph count
    };
    for (const Case& c : cases)
        EXPECT_EQ(line_columns(c.text), c.columns) << '"' << c.text << '"';
}

TEST(PageLayout, FitWidthWidensThePageAndItsHeightByOneScale) {
    PrintLayout printed = converter_layout(default_convert_options());
    ASSERT_EQ(printed.width, 661); // A4, 15 mm, 3 px/mm: 82 cells and 5 pixels
    ASSERT_EQ(printed.height, 1004);
    struct Case {
        int32_t widest;
        int32_t width, height, lines_per_page;
    };
    const Case cases[] = {
        {0, 661, 1004, 51},     {82, 661, 1004, 51}, // fits already
        {83, 664, 1008, 52},                         // 664 x 1004 / 661
        {100, 800, 1215, 62},                        // 800 x 1004 / 661
        {250, 2000, 3037, 158},
    };
    for (const Case& c : cases) {
        PrintLayout layout = printed;
        ASSERT_TRUE(fit_layout_to_width(&layout, c.widest)) << c.widest;
        EXPECT_EQ(layout.width, c.width) << c.widest;
        EXPECT_EQ(layout.height, c.height) << c.widest;
        EXPECT_EQ(layout.lines_per_page, c.lines_per_page) << c.widest;
        // Where the page goes on the paper does not change.
        EXPECT_EQ(layout.dest.width, printed.dest.width);
        EXPECT_EQ(layout.dest.height, printed.dest.height);
    }
    PrintLayout huge = printed;
    EXPECT_FALSE(fit_layout_to_width(&huge, 1 << 20));
}

// 120 lines of numbered words, 8 to 32 words a line (up to 213 columns), with trailing spaces,
// which are no text; and how many of them are wider than columns.
std::string long_lines(int32_t columns, int* wider) {
    std::string text;
    *wider = 0;
    for (int i = 0; i < 120; ++i) {
        std::string line;
        for (int k = 0; k < 8 + i % 25; ++k)
            line += (k ? " w" : "w") + std::to_string(i) + "x" + std::to_string(k);
        *wider += static_cast<int32_t>(line.size()) > columns;
        text += line + "   \r\n";
    }
    return text;
}

class LongLines : public ::testing::Test {
  protected:
    TempFolder folder;
    std::string document;
    int wider_portrait = 0;
    int wider_landscape = 0;
    void SetUp() override {
        document = folder / "long.psr";
        ConvertOptions turned = default_convert_options();
        turned.landscape = true;
        long_lines(converter_layout(turned).width / CELL_WIDTH, &wider_landscape);
        write_file(document, long_lines(82, &wider_portrait));
    }
    CommandResult convert(const std::string& format, const std::string& options,
                          const std::string& output) const {
        return run_command(converter() + " --to " + format + " --force " + options + " -o '" +
                           output + "' '" + document + "'");
    }
};

TEST_F(LongLines, CutLinesAreToldPerFileWithTheOptionsThatKeepThem) {
    ASSERT_GT(wider_portrait, wider_landscape);
    ASSERT_GT(wider_landscape, 0);
    struct Case {
        const char* format;
        const char* options;
        std::string said; // "" for no word at all
    };
    const std::string path = document;
    const Case cases[] = {
        {"pdf", "",
         path + ": " + std::to_string(wider_portrait) +
             " lines are cut at the page's right edge (82 columns; the widest has 213): "
             "--fit-width keeps them\n"},
        {"png", "", path + ": " + std::to_string(wider_portrait) + " lines are cut"},
        {"pdf", "--landscape", path + ": " + std::to_string(wider_landscape) + " lines are cut"},
        {"pdf", "--fit-width", ""},
        {"pdf", "-q", ""}, // errors only
        {"png", "--fit-width --landscape", ""},
    };
    for (const Case& c : cases) {
        std::string output = folder / (std::string("out.") + c.format);
        CommandResult result = convert(c.format, c.options, output);
        EXPECT_EQ(result.status, 0) << c.options << ": " << result.err;
        if (c.said.empty())
            EXPECT_EQ(result.err.find("cut"), std::string::npos) << c.options << ": " << result.err;
        else
            EXPECT_NE(result.err.find("pisarel-convert: " + c.said), std::string::npos)
                << c.format << " " << c.options << ": " << result.err;
    }
    // Where turning the paper keeps them, it is offered too.
    write_file(document, std::string(100, 'x') + "\r\nshort\r\n");
    CommandResult result = convert("pdf", "", folder / "turn.pdf");
    EXPECT_NE(result.err.find(": 1 line is cut at the page's right edge (82 columns; the widest "
                              "has 100): --fit-width keeps it, as does --landscape\n"),
              std::string::npos)
        << result.err;
    // Lines that fit are not mentioned.
    write_file(document, "short\r\nlines\r\n");
    result = convert("pdf", "", folder / "short.pdf");
    EXPECT_EQ(result.err.find("cut"), std::string::npos) << result.err;
}

TEST_F(LongLines, FitWidthKeepsEveryWordOnEveryPage) {
    CommandResult txt = run_command(converter() + " --to txt -o - '" + document + "'");
    ASSERT_EQ(txt.status, 0) << txt.err;
    for (const char* options : {"--fit-width", "--fit-width --landscape"}) {
        std::string pdf = folder / "fitted.pdf";
        ASSERT_EQ(convert("pdf", options, pdf).status, 0) << options;
        CommandResult text = run_command("pdftotext '" + pdf + "' -");
        ASSERT_EQ(text.status, 0) << text.err;
        // The words in order, the footers' "1 из N" taken out.
        std::vector<std::string> words;
        for (const std::string& word : words_of(text.out))
            if (word[0] == 'w') words.push_back(word);
        EXPECT_EQ(words, words_of(txt.out)) << options;
    }
    // Without it the cut words are missing.
    std::string pdf = folder / "printed.pdf";
    ASSERT_EQ(convert("pdf", "", pdf).status, 0);
    EXPECT_EQ(run_command("pdftotext '" + pdf + "' -").out.find("w119x31"), std::string::npos);
}

TEST_F(LongLines, FitWidthPagesAreOneSizeTheWidestLineWide) {
    PrintLayout printed = converter_layout(default_convert_options());
    ASSERT_EQ(convert("png", "--fit-width", folder / "page.png").status, 0);
    int32_t width = 213 * CELL_WIDTH;
    int32_t height = printed.height * width / printed.width;
    int pages = 0;
    for (int n = 1; fs::exists(folder / ("page-000" + std::to_string(n) + ".png")); ++n) {
        Raster page = read_png(folder / ("page-000" + std::to_string(n) + ".png"));
        EXPECT_EQ(page.width, width) << "page " << n;
        EXPECT_EQ(page.height, height) << "page " << n;
        ++pages;
    }
    EXPECT_EQ(pages, (120 + lines_per_page(height) - 1) / lines_per_page(height));
}

TEST_F(LongLines, LandscapeTurnsThePaper) {
    struct Case {
        const char* options;
        const char* page_size; // as pdfinfo gives it
    };
    const Case cases[] = {
        {"", "595.276 x 841.89 pts (A4)"},
        {"--landscape", "841.89 x 595.276 pts (A4)"},
        {"--landscape --paper letter", "792 x 612 pts (letter)"},
        {"--landscape --paper 100x50mm", "141.732 x 283.465 pts"},
    };
    for (const Case& c : cases) {
        std::string pdf = folder / "turned.pdf";
        ASSERT_EQ(convert("pdf", c.options, pdf).status, 0) << c.options;
        std::string info = run_command("pdfinfo '" + pdf + "'").out;
        EXPECT_NE(info.find("Page size:       " + std::string(c.page_size)), std::string::npos)
            << c.options << ": " << info;
    }
    // The PNG pages are the turned paper's page bitmap.
    ConvertOptions turned = default_convert_options();
    turned.landscape = true;
    PrintLayout layout = converter_layout(turned);
    ASSERT_EQ(convert("png", "--landscape", folder / "turned.png").status, 0);
    Raster page = read_png(folder / "turned-0001.png");
    EXPECT_EQ(page.width, layout.width);
    EXPECT_EQ(page.height, layout.height);
    EXPECT_GT(layout.width, layout.height);
}

} // namespace
