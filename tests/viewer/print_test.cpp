// Page setup and printing through the real dialogs, onto the private cups-pdf queue of the test
// command (tools/cups-env.sh): 50 x 80 mm at 600 x 960 pixels, 302 dpi. Every printed page
// must be the picture the software raster draws for it.
#include "print_harness.h"
#include "window_harness.h"

#include "support/page_compare.h"
#include "support/test_font.h"
#include "page/print_layout.h"
#include "page/print_page.h"
#include "render/line_renderer.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DialogReply OK{true, nullptr, nullptr};
constexpr DialogReply CANCEL{false, nullptr, nullptr};

// The main window showing a document of line_count lines (an empty file for 0), drawn with
// the test font, whose glyphs can be read back from the printed pictures.
HWND open_print_window(const std::string& name, int line_count) {
    std::string path = write_document(name, line_count);
    HWND window = open_main_window(path.c_str());
    free_fonts(&viewer_state().fonts);
    make_test_fonts(&viewer_state().fonts);
    return window;
}

struct Printer {
    PrinterMetrics metrics;
    int dpi;
};

// The printer the print record's settings name (the default printer while it has none).
Printer printer_of_records() {
    const PRINTDLGA& dialog = viewer_state().print_dialog;
    char device[CCHDEVICENAME + 1] = "";
    DEVMODEA* mode = nullptr;
    if (dialog.hDevNames) {
        auto* names = static_cast<DEVNAMES*>(GlobalLock(dialog.hDevNames));
        std::strncpy(device, reinterpret_cast<char*>(names) + names->wDeviceOffset, CCHDEVICENAME);
        GlobalUnlock(dialog.hDevNames);
    } else {
        DWORD size = sizeof device;
        GetDefaultPrinterA(device, &size);
    }
    if (dialog.hDevMode) mode = static_cast<DEVMODEA*>(GlobalLock(dialog.hDevMode));
    HDC dc = CreateDCA("WINSPOOL", device, nullptr, mode);
    if (dialog.hDevMode) GlobalUnlock(dialog.hDevMode);
    Printer printer{{GetDeviceCaps(dc, HORZSIZE), GetDeviceCaps(dc, VERTSIZE),
                     GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)},
                    GetDeviceCaps(dc, LOGPIXELSX)};
    DeleteDC(dc);
    return printer;
}

PrintLayout layout_for(const PrinterMetrics& printer) {
    const ViewerState& state = viewer_state();
    const RECT& m = state.page_setup.rtMargin;
    return compute_print_layout(printer, {m.left, m.top, m.right, m.bottom}, state.ppmm_x,
                                state.ppmm_y);
}

// The pages of the window's document as the software raster draws them.
std::vector<Raster> expected_pages(const PrintLayout& layout) {
    const ViewerState& state = viewer_state();
    return ::expected_pages(state.document, state.fonts, layout);
}

// Where page page of the PDF differs from the bitmap stretched onto D (a dot within 1/8 dot of
// a pixel's edge may show either neighbour), allowing the picture to sit a dot off D in either
// direction: Wine's PostScript places it only to about a dot.
std::string stretch_difference(const std::string& pdf, int page, int dpi, const PrintLayout& layout,
                               const Raster& bitmap) {
    constexpr double EDGE = 0.125;
    Raster printed = render_pdf_page(pdf, page, dpi);
    const PrintArea& d = layout.dest;
    if (printed.width < d.x + d.width + 1 || printed.height < d.y + d.height + 1)
        return "rendered " + std::to_string(printed.width) + "x" + std::to_string(printed.height);
    std::string in_place = stretch_difference_at(printed, d, 0, 0, bitmap, EDGE);
    for (int oy = -1; oy <= 1 && !in_place.empty(); ++oy)
        for (int ox = -1; ox <= 1; ++ox)
            if (stretch_difference_at(printed, d, ox, oy, bitmap, EDGE).empty()) return "";
    return in_place;
}

// Prints with the print dialog confirmed and returns the one job it made.
PrintJob print_one_job(HWND window) {
    size_t before = finished_jobs().size();
    EXPECT_EQ(command_with_dialog(window, CMD_PRINT, OK), 1);
    std::vector<PrintJob> jobs = finished_jobs();
    EXPECT_EQ(jobs.size(), before + 1);
    return jobs.empty() ? PrintJob{0, -1, "", ""} : jobs.back();
}

// The job's PDF holds one image a page, each the expected page bitmap at its own size,
// stretched over the destination area D of a printer of dpi dots an inch.
PdfFile expect_printed(const PrintJob& job, const PrintLayout& layout, int dpi) {
    std::vector<Raster> expected = expected_pages(layout);
    PdfFile pdf = read_pdf(job.pdf);
    EXPECT_EQ(job.pages, static_cast<int>(expected.size()));
    EXPECT_EQ(pdf.pages, static_cast<int>(expected.size()));
    EXPECT_EQ(pdf.title, viewer_state().file_name);
    EXPECT_EQ(pdf.images.size(), expected.size());
    for (size_t i = 0; i < pdf.images.size() && i < expected.size(); ++i) {
        const PdfImage& image = pdf.images[i];
        EXPECT_EQ(image.page, static_cast<int>(i + 1));
        EXPECT_EQ(first_difference(image.picture, expected[i]), "") << "page " << i + 1;
        EXPECT_EQ(stretch_difference(job.pdf, static_cast<int>(i + 1), dpi, layout, expected[i]),
                  "")
            << "page " << i + 1;
    }
    return pdf;
}

class Printing : public ::testing::Test {
  protected:
    void SetUp() override {
        if (print_server().empty())
            GTEST_SKIP() << "no print server: run under tools/test.sh (tools/cups-env.sh)";
    }
};

TEST_F(Printing, DefaultMarginsPrintEachPageAsTheSoftwareRasterDrawsIt) {
    HWND window = open_print_window("print31.psr", 31);
    Printer printer = printer_of_records();
    ASSERT_EQ(printer.metrics.size_x_mm, 50);
    ASSERT_EQ(printer.metrics.size_y_mm, 80);
    ASSERT_EQ(printer.metrics.res_x, 600);
    ASSERT_EQ(printer.metrics.res_y, 960);
    ASSERT_EQ(viewer_state().ppmm_x, 3);
    ASSERT_EQ(viewer_state().ppmm_y, 3);

    // 15 mm margins: D = (180, 180, 240, 600), ax = 60 / 50 = 1, so sx = 1 / 3 = 0 counts as
    // 1; W = 60, H = 420 (21 lines above the footer): 31 lines on 2 pages.
    PrintLayout layout = layout_for(printer.metrics);
    ASSERT_EQ(layout.width, 60);
    ASSERT_EQ(layout.height, 420);
    PrintJob job = print_one_job(window);
    PdfFile pdf = expect_printed(job, layout, printer.dpi);
    EXPECT_EQ(pdf.page_size, "143.1 x 228.9 pts");
    ASSERT_EQ(pdf.images.size(), 2u);
    // 60 / 8 = 7 columns: "2 из 2" from column 1, y = 401, below the last page's 10 lines.
    EXPECT_EQ(glyph_row(pdf.images[1].picture, 401, 1, 7), "32 20 A8 A7 20 32");
    EXPECT_EQ(layout.lines_per_page, 21);
    EXPECT_TRUE(close_main_window(window));
}

TEST_F(Printing, ConfirmedPageSetupMarginsChangeTheNextPrint) {
    HWND window = open_print_window("print31.psr", 31);
    const PAGESETUPDLGA& setup = viewer_state().page_setup;

    // A cancelled page setup keeps what was typed and chosen in it out of the record and
    // out of the next print.
    POINT paper = setup.ptPaperSize;
    EXPECT_EQ(command_with_dialog(window, CMD_PAGE_SETUP, {false, "20", "A4"}), 1);
    EXPECT_EQ(setup.rtMargin.left, 1500);
    EXPECT_EQ(setup.rtMargin.bottom, 1500);
    EXPECT_EQ(setup.ptPaperSize.x, paper.x);
    EXPECT_EQ(setup.ptPaperSize.y, paper.y);

    EXPECT_EQ(command_with_dialog(window, CMD_PAGE_SETUP, {true, "10", nullptr}), 1);
    EXPECT_EQ(setup.rtMargin.left, 1000);
    EXPECT_EQ(setup.rtMargin.top, 1000);
    EXPECT_EQ(setup.rtMargin.right, 1000);
    EXPECT_EQ(setup.rtMargin.bottom, 1000);

    // 10 mm margins on the 50 x 80 mm printer at 600 x 960: D = (120, 120, 360, 720),
    // sx 1, sy 2, W 240, H 300, 14 lines a page, so 31 lines print on 3 pages (14, 14, 3).
    Printer printer = printer_of_records();
    EXPECT_EQ(printer.metrics.res_x, 600);
    EXPECT_EQ(printer.metrics.res_y, 960);
    PrintLayout layout = layout_for(printer.metrics);
    ASSERT_EQ(layout.width, 240);
    ASSERT_EQ(layout.height, 300);
    ASSERT_EQ(layout.lines_per_page, 14);
    PrintJob job = print_one_job(window);
    PdfFile pdf = expect_printed(job, layout, printer.dpi);
    ASSERT_EQ(pdf.images.size(), 3u);
    // 240 / 8 = 30 columns: the footer from column 24, y = 281, in CP866: "N из 3".
    EXPECT_EQ(glyph_row(pdf.images[0].picture, 281, 24, 30), "31 20 A8 A7 20 33");
    EXPECT_EQ(glyph_row(pdf.images[1].picture, 281, 24, 30), "32 20 A8 A7 20 33");
    EXPECT_EQ(glyph_row(pdf.images[2].picture, 281, 24, 30), "33 20 A8 A7 20 33");
    // The last page holds lines 28 .. 30.
    EXPECT_NE(read_cell(pdf.images[2].picture, 0, 2), ".");
    EXPECT_EQ(read_cells(pdf.images[2].picture, 3, 1), ".");
    EXPECT_TRUE(close_main_window(window));
}

// Wine keeps the paper of a confirmed page setup as the printer's default for the rest of the
// process, so this test runs in a process of its own (tests/viewer/CMakeLists.txt).
using PrintingAlone = Printing;

TEST_F(PrintingAlone, PaperChosenInPageSetupIsThePrintDialogsAndBothRecordsKeepLiveHandles) {
    HWND window = open_print_window("print60.psr", 60);
    const ViewerState& state = viewer_state();
    EXPECT_EQ(command_with_dialog(window, CMD_PAGE_SETUP, {true, nullptr, "A4"}), 1);
    ASSERT_NE(state.page_setup.hDevMode, nullptr);
    // The print dialog is handed the page setup's device handles.
    EXPECT_EQ(state.print_dialog.hDevMode, state.page_setup.hDevMode);

    Printer printer = printer_of_records();
    EXPECT_EQ(printer.metrics.size_x_mm, 209);
    EXPECT_EQ(printer.metrics.size_y_mm, 296);
    PrintJob job = print_one_job(window);
    PdfFile pdf = expect_printed(job, layout_for(printer.metrics), printer.dpi);
    EXPECT_EQ(pdf.page_size, "595 x 842 pts (A4)");

    // Whatever handles the print dialog left, both records hold them, and they are live.
    EXPECT_EQ(state.print_dialog.hDevMode, state.page_setup.hDevMode);
    EXPECT_EQ(state.print_dialog.hDevNames, state.page_setup.hDevNames);
    EXPECT_NE(GlobalSize(state.page_setup.hDevMode), 0u);
    EXPECT_NE(GlobalSize(state.page_setup.hDevNames), 0u);
    EXPECT_EQ(state.print_dialog.hDC, nullptr);
    EXPECT_TRUE(close_main_window(window));
}

TEST_F(Printing, CancelledPrintStartsNoJob) {
    HWND window = open_print_window("print31.psr", 31);
    size_t before = finished_jobs().size();
    EXPECT_EQ(command_with_dialog(window, CMD_PRINT, CANCEL), 1);
    // A confirmed print afterwards is the only new job: the cancelled one made none.
    PrintJob job = print_one_job(window);
    EXPECT_EQ(finished_jobs().size(), before + 1);
    EXPECT_EQ(job.pages, 2);
    EXPECT_TRUE(close_main_window(window));
}

TEST_F(Printing, EmptyDocumentGivesAJobWithNoPages) {
    HWND window = open_print_window("print0.psr", 0);
    ASSERT_EQ(viewer_state().document.head, nullptr);
    PrintJob job = print_one_job(window);
    EXPECT_EQ(job.pages, 0);
    // Ghostscript still writes one blank page for a job without any; nothing is drawn on it.
    PdfFile pdf = read_pdf(job.pdf);
    EXPECT_EQ(pdf.title, viewer_state().file_name);
    EXPECT_TRUE(pdf.images.empty());
    EXPECT_TRUE(close_main_window(window));
}

TEST_F(Printing, MarginsAtTheEdgeOfThePaperStillEndTheJob) {
    struct Case {
        const char* name;
        RECT margins;
        int lines, pages;
    } cases[] = {
        // H = 12: each page takes one line, cut at the bitmap's bottom, and the job ends.
        {"page lower than a line", {1000, 1000, 1000, 5900}, 3, 3},
        // L + R = 50 mm, the paper's width: D has no width, the job no pages.
        {"no printable area", {2500, 1000, 2500, 1000}, 31, 0},
    };
    for (const Case& c : cases) {
        HWND window = open_print_window("print_edge.psr", c.lines);
        viewer_state().page_setup.rtMargin = c.margins;
        Printer printer = printer_of_records();
        PrintLayout layout = layout_for(printer.metrics);
        PrintJob job = print_one_job(window);
        EXPECT_EQ(job.pages, c.pages) << c.name;
        if (layout.printable) {
            EXPECT_EQ(layout.height, 12) << c.name;
            expect_printed(job, layout, printer.dpi);
        } else {
            EXPECT_TRUE(read_pdf(job.pdf).images.empty()) << c.name;
        }
        EXPECT_TRUE(close_main_window(window));
    }
}

// The bottom margin moved a quarter millimetre at a time gives page heights of every remainder
// by 19. On each, the footer's band (the bottom 19 rows) of the first printed page holds the
// footer alone: every document line is underlined (ink in its cell's last row), so a line
// reaching into the band would show there.
TEST_F(Printing, NoLineReachesTheFootersBandAtAnyPageHeight) {
    HWND window = open_print_window("print_band.psr", 40);
    Printer printer = printer_of_records();
    bool remainders[LINE_HEIGHT] = {};
    int seen = 0;
    for (int32_t bottom = 1000; bottom < 3000 && seen < LINE_HEIGHT; bottom += 25) {
        viewer_state().page_setup.rtMargin = RECT{1000, 1000, 1000, bottom};
        PrintLayout layout = layout_for(printer.metrics);
        ASSERT_TRUE(layout.printable);
        ASSERT_GE(layout.height, 2 * LINE_HEIGHT);
        int remainder = layout.height % LINE_HEIGHT;
        if (remainders[remainder]) continue;
        remainders[remainder] = true;
        ++seen;

        int32_t total = page_count(count_lines(&viewer_state().document), layout.lines_per_page);
        Raster footer_alone =
            raster_picture(viewer_state().fonts, layout.width, layout.height, COLOUR_WHITE,
                           [&](const DrawTarget& target, const GlyphSurfaces& glyphs) {
                               draw_print_page(target, glyphs, nullptr, layout.width, layout.height,
                                               layout.lines_per_page, 1, total);
                           });
        PrintJob job = print_one_job(window);
        PdfFile pdf = read_pdf(job.pdf);
        ASSERT_FALSE(pdf.images.empty()) << "page height " << layout.height;
        const Raster& printed = pdf.images[0].picture;
        ASSERT_EQ(printed.width, layout.width);
        ASSERT_EQ(printed.height, layout.height);
        for (int32_t y = layout.height - LINE_HEIGHT; y < layout.height; ++y)
            for (int32_t x = 0; x < layout.width; ++x) {
                size_t at = static_cast<size_t>(y) * layout.width + x;
                ASSERT_EQ(printed.pixels[at], footer_alone.pixels[at])
                    << "page height " << layout.height << ", pixel (" << x << ", " << y << ")";
            }
        // The page's last line is there, just above the band.
        EXPECT_NE(read_cell(printed, 0, layout.lines_per_page - 1), ".") << layout.height;
    }
    EXPECT_EQ(seen, LINE_HEIGHT);
    EXPECT_TRUE(close_main_window(window));
}

TEST_F(Printing, PrintBeforeAnyRepaintMeasuresTheScreenFirst) {
    HWND window = open_print_window("print31.psr", 31);
    ViewerState& state = viewer_state();
    // Minimized, the window has no client area to repaint (and measure) while the dialog is
    // up. (Hidden would do too, but Wine's print dialog then finds no printer.)
    ShowWindow(window, SW_MINIMIZE);
    state.ppmm_x = 0;
    state.ppmm_y = 0;
    state.page_setup.rtMargin = RECT{1000, 1000, 1000, 1000};
    PrintJob job = print_one_job(window);
    EXPECT_EQ(state.ppmm_x, 3);
    EXPECT_EQ(state.ppmm_y, 3);
    // Scaled by the measured screen: 3 pages of 240 x 300, not 2 of 240 x 600.
    Printer printer = printer_of_records();
    PdfFile pdf = expect_printed(job, layout_for(printer.metrics), printer.dpi);
    EXPECT_EQ(pdf.pages, 3);
    EXPECT_TRUE(close_main_window(window));
}

} // namespace

// Wine gives a window manager up to 2 s to withdraw each closed dialog, and the test display
// has none: this program's windows are left unmanaged, a per-program Wine setting that is read
// when the first window is made.
int main(int argc, char** argv) {
    char executable[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, executable, sizeof executable);
    const char* name = std::strrchr(executable, '\\');
    std::string key = std::string("Software\\Wine\\AppDefaults\\") +
                      (name ? name + 1 : executable) + "\\X11 Driver";
    HKEY settings;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &settings, nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(settings, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
        RegCloseKey(settings);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
