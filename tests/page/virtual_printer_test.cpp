// The virtual printer's table and the printer it makes of a paper.
#include "page/virtual_printer.h"

#include <gtest/gtest.h>

namespace {

TEST(VirtualPrinter, NamesItsPapersInAnyCase) {
    ASSERT_GE(PAPER_COUNT, 2u);
    EXPECT_STREQ(PAPERS[0].name, "a4"); // the default
    const Paper* a4 = find_paper("A4");
    ASSERT_NE(a4, nullptr);
    EXPECT_EQ(a4->size.width, 21000);
    EXPECT_EQ(a4->size.height, 29700);
    const Paper* letter = find_paper("Letter");
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->size.width, 21590);
    EXPECT_EQ(letter->size.height, 27940);
    EXPECT_EQ(find_paper("a5"), nullptr);
    EXPECT_EQ(find_paper("a"), nullptr);
    EXPECT_EQ(find_paper("a44"), nullptr);
    EXPECT_EQ(find_paper(""), nullptr);
}

// The printer a paper makes, as a printer context would report it: whole millimetres and the
// nearest dot. The browser's Letter and the converter's are this one printer.
TEST(VirtualPrinter, PaperPrinterRoundsToMillimetresAndDots) {
    struct Case {
        const char* paper;
        int32_t dpi;
        PrinterMetrics printer;
        int32_t width, height; // the page bitmap at the default margins and screen scale
    } cases[] = {
        {"a4", 300, {210, 297, 2480, 3508}, 661, 1004},
        {"a4", 600, {210, 297, 4961, 7016}, 654, 996},
        {"letter", 300, {216, 279, 2550, 3300}, 685, 935},
        {"letter", 600, {216, 279, 5100, 6600}, 677, 927},
    };
    for (const Case& c : cases) {
        PrinterMetrics printer = paper_printer(find_paper(c.paper)->size, c.dpi);
        EXPECT_EQ(printer.size_x_mm, c.printer.size_x_mm) << c.paper << " " << c.dpi;
        EXPECT_EQ(printer.size_y_mm, c.printer.size_y_mm) << c.paper << " " << c.dpi;
        EXPECT_EQ(printer.res_x, c.printer.res_x) << c.paper << " " << c.dpi;
        EXPECT_EQ(printer.res_y, c.printer.res_y) << c.paper << " " << c.dpi;
        PrintLayout layout =
            compute_print_layout(printer, DEFAULT_MARGINS, SCREEN_PPMM, SCREEN_PPMM);
        EXPECT_EQ(layout.width, c.width) << c.paper << " " << c.dpi;
        EXPECT_EQ(layout.height, c.height) << c.paper << " " << c.dpi;
    }
}

} // namespace
