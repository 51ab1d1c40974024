// The print arithmetic and the pagination, from the printer's and the screen's metrics.
#include "page/print_layout.h"

#include "render/line_renderer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace {

constexpr int32_t INT_MAX_32 = std::numeric_limits<int32_t>::max();
constexpr int32_t INT_MIN_32 = std::numeric_limits<int32_t>::min();

struct LayoutCase {
    const char* name;
    PrinterMetrics printer;
    PageMargins margins;
    int32_t ppmm_x, ppmm_y;
    // Expected: printable, kx, ky, D, ax, ay, sx, sy, W, H, lines per page.
    bool printable;
    int32_t kx, ky;
    PrintArea dest;
    int32_t ax, ay, sx, sy, width, height, lines;
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c) {
    return out << c.name;
}

// The worked example's printer: 50 x 80 mm at 600 x 960 pixels, 12 pixels a millimetre.
constexpr PrinterMetrics SMALL{50, 80, 600, 960};
// A4 as Wine's PostScript driver reports it at 300 dpi.
constexpr PrinterMetrics A4{209, 297, 2479, 3508};
constexpr PageMargins MARGINS_10MM{1000, 1000, 1000, 1000};
constexpr PageMargins MARGINS_15MM{1500, 1500, 1500, 1500};

// clang-format off
const LayoutCase LAYOUT_CASES[] = {
    // name, printer, margins, ppmm_x, ppmm_y,
    //     printable, kx, ky, D, ax, ay, sx, sy, W, H, lines per page
    {"worked example", SMALL, MARGINS_10MM, 3, 3,
        true, 12, 12, {120, 120, 360, 720}, 4, 7, 1, 2, 240, 300, 14},
    {"A4 with the default margins", A4, MARGINS_15MM, 3, 3,
        true, 11, 11, {165, 165, 2149, 3178}, 9, 10, 3, 3, 661, 1004, 51},
    // ax = 60 / 50 = 1 < ppmm_x, so sx = 1 / 3 = 0, which counts as 1.
    {"sx of 0 counts as 1", SMALL, MARGINS_15MM, 3, 3,
        true, 12, 12, {180, 180, 240, 600}, 1, 5, 1, 1, 60, 420, 21},
    {"sx and sy of 0 count as 1", {100, 100, 200, 200}, MARGINS_10MM, 3, 3,
        true, 2, 2, {20, 20, 160, 160}, 1, 1, 1, 1, 140, 140, 6},
    // Less than a pixel a millimetre: kx = 0, so the margins take nothing.
    {"printer coarser than 1 px/mm", {100, 100, 50, 90}, MARGINS_15MM, 3, 3,
        true, 0, 0, {0, 0, 50, 90}, 0, 0, 1, 1, 50, 90, 3},
    {"screen never measured", SMALL, MARGINS_10MM, 0, 0,
        true, 12, 12, {120, 120, 360, 720}, 4, 7, 1, 1, 240, 600, 30},
    {"negative screen metric", SMALL, MARGINS_10MM, 3, -3,
        true, 12, 12, {120, 120, 360, 720}, 4, 7, 1, 1, 240, 600, 30},
    // D.height 132 - D.y 120 = 12: a page lower than one line still takes one.
    {"page height 12", SMALL, {1000, 1000, 1000, 5900}, 3, 3,
        true, 12, 12, {120, 120, 360, 132}, 4, 0, 1, 1, 240, 12, 1},
    {"page height 19", SMALL, {1000, 1000, 1000, 5842}, 3, 3,
        true, 12, 12, {120, 120, 360, 139}, 4, 0, 1, 1, 240, 19, 1},
    // 12 * -1005 / 100 = -120.6, truncated toward zero to -120 (not -121); likewise
    // 12 * -2010 / 100 = -241.2 gives D.width = 600 + 241.
    {"margins outside the paper truncate toward zero", SMALL, {-1005, 1000, -1005, 1000}, 3, 3,
        true, 12, 12, {-120, 120, 841, 720}, 19, 7, 6, 2, 160, 300, 14},
    // kx = 500000: kx * (L + R) = 2.5e9 does not fit 32 bits, the results do.
    {"product beyond 32 bits", {100, 100, 50000000, 50000000}, {2500, 2500, 2500, 2500}, 3, 3,
        true, 500000, 500000, {12500000, 12500000, 25000000, 25000000}, 125000, 125000,
        41666, 41666, 300, 300, 14},
    {"margins as wide as the paper", SMALL, {2500, 1000, 2500, 1000}, 3, 3,
        false, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0},
    {"margins as high as the paper", SMALL, {1000, 4000, 1000, 4000}, 3, 3,
        false, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0},
    // D.width = 120 lies left of D.x = 240: W would be negative.
    {"left margin past the destination's extent", SMALL, {2000, 1000, 2000, 1000}, 3, 3,
        false, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0},
    {"page height 0", SMALL, {1000, 1000, 1000, 6000}, 3, 3,
        false, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0},
    {"largest margins", SMALL, {INT_MAX_32, INT_MAX_32, INT_MAX_32, INT_MAX_32}, 3, 3,
        false, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0},
    // D.width would be about 9e16 printer pixels: no 32-bit page.
    {"page beyond 32 bits", {1, 1, INT_MAX_32, INT_MAX_32},
        {INT_MIN_32, INT_MIN_32, INT_MIN_32, INT_MIN_32}, 3, 3,
        false, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0},
    {"HORZSIZE 0", {0, 80, 600, 960}, MARGINS_10MM, 3, 3,
        false, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0},
    {"VERTSIZE 0", {50, 0, 600, 960}, MARGINS_10MM, 3, 3,
        false, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0},
    {"negative HORZSIZE", {-50, 80, 600, 960}, MARGINS_10MM, 3, 3,
        false, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0},
    {"HORZRES 0", {50, 80, 0, 960}, MARGINS_10MM, 3, 3,
        false, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0},
    {"VERTRES 0", {50, 80, 600, 0}, MARGINS_10MM, 3, 3,
        false, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0},
};
// clang-format on

class PrintLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrintLayoutTest, ComputesTheDestinationScaleAndPageSize) {
    const LayoutCase& c = GetParam();
    PrintLayout layout = compute_print_layout(c.printer, c.margins, c.ppmm_x, c.ppmm_y);
    EXPECT_EQ(layout.printable, c.printable);
    EXPECT_EQ(layout.kx, c.kx);
    EXPECT_EQ(layout.ky, c.ky);
    EXPECT_EQ(layout.dest.x, c.dest.x);
    EXPECT_EQ(layout.dest.y, c.dest.y);
    EXPECT_EQ(layout.dest.width, c.dest.width);
    EXPECT_EQ(layout.dest.height, c.dest.height);
    EXPECT_EQ(layout.ax, c.ax);
    EXPECT_EQ(layout.ay, c.ay);
    EXPECT_EQ(layout.sx, c.sx);
    EXPECT_EQ(layout.sy, c.sy);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(layout.lines_per_page, c.lines);
}

std::string case_name(const ::testing::TestParamInfo<LayoutCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintLayoutTest, ::testing::ValuesIn(LAYOUT_CASES), case_name);

TEST(LinesPerPage, IsTheLinesAboveTheFootersBandButAtLeastOne) {
    struct Case {
        int32_t height, lines;
    } cases[] = {
        {INT_MIN_32, 1}, {-19, 1},  {0, 1},    {1, 1},
        {19, 1},         {20, 1},   {37, 1},   {38, 1},
        {56, 1},         {57, 2},   {285, 14}, {286, 14},
        {300, 14},       {303, 14}, {304, 15}, {INT_MAX_32, 113025454},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines_per_page(c.height), c.lines) << c.height;
}

// For every remainder of the height by 19, and heights too low for more than one line: the
// last line's cell ends at or above the footer's top, y = H - 19, and one line more would
// reach into it; a page of 20 to 37 rows still takes its one line.
TEST(LinesPerPage, NoLineReachesTheFootersBandAtAnyRemainder) {
    for (int32_t height = 20; height < 20 + 3 * LINE_HEIGHT; ++height) {
        int32_t lines = lines_per_page(height);
        if (height < 2 * LINE_HEIGHT) {
            EXPECT_EQ(lines, 1) << height;
            continue;
        }
        EXPECT_LE(lines * LINE_HEIGHT, height - LINE_HEIGHT) << height;
        EXPECT_GT((lines + 1) * LINE_HEIGHT, height - LINE_HEIGHT) << height;
    }
}

TEST(PageCount, CountsThePagesTheLinesFill) {
    struct Case {
        int32_t line_count, lines_per_page, pages;
    } cases[] = {
        {0, 15, 0},
        {-1, 15, 0},
        {1, 15, 1},
        {15, 15, 1},
        {16, 15, 2},
        {30, 15, 2},
        {31, 15, 3},
        {31, 22, 2},
        {31, 0, 31},
        {3, -4, 3},
        {INT_MAX_32, 1, INT_MAX_32},
        {INT_MAX_32, 2, 1073741824},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page_count(c.line_count, c.lines_per_page), c.pages)
            << c.line_count << " lines, " << c.lines_per_page << " a page";
}

TEST(PageFirstLine, IsThePagesBeforeTimesTheLinesAPage) {
    struct Case {
        int32_t page, lines_per_page, first;
    } cases[] = {
        {0, 14, 0},
        {1, 14, 14},
        {2, 14, 28},
        {-1, 14, 0},
        {5, 0, 5},
        {3, -2, 3},
        {INT_MAX_32, 2, INT_MAX_32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page_first_line(c.page, c.lines_per_page), c.first)
            << "page " << c.page << ", " << c.lines_per_page << " a page";
}

TEST(FormatFooter, IsNumberAndTotalInCp866) {
    char footer[32];
    EXPECT_EQ(format_footer(footer, sizeof footer, 2, 31), 7);
    EXPECT_STREQ(footer, "2 \xA8\xA7 31");
    // Cut to the room given, as a C string still.
    char small[4];
    EXPECT_EQ(format_footer(small, sizeof small, 123, 456), 3);
    EXPECT_STREQ(small, "123");
}

} // namespace
