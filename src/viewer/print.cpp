// Page setup and printing: the two dialog records, and the print job that draws each page at
// screen scale and stretches it onto the paper.
#include "viewer/gdi_target.h"
#include "page/print_layout.h"
#include "page/print_page.h"
#include "page/virtual_printer.h"
#include "viewer/viewer_state.h"
#include "viewer/print.h"
#include "viewer/view.h"

#include <cstring>

void fill_print_dialog(ViewerState& state, HWND window, HINSTANCE instance) {
    PRINTDLGA& dialog = state.print_dialog;
    dialog = PRINTDLGA{};
    dialog.lStructSize = sizeof(PRINTDLGA);
    dialog.hwndOwner = window;
    dialog.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    dialog.hInstance = instance;
}

void fill_page_setup(ViewerState& state, HWND window, HINSTANCE instance) {
    PAGESETUPDLGA& dialog = state.page_setup;
    dialog = PAGESETUPDLGA{};
    dialog.lStructSize = sizeof(PAGESETUPDLGA);
    dialog.hwndOwner = window;
    dialog.Flags = PSD_MINMARGINS | PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
    dialog.rtMinMargin = RECT{LEAST_MARGIN, LEAST_MARGIN, LEAST_MARGIN, LEAST_MARGIN};
    dialog.rtMargin = RECT{DEFAULT_MARGIN, DEFAULT_MARGIN, DEFAULT_MARGIN, DEFAULT_MARGIN};
    dialog.hInstance = instance;
}

namespace {

// A copy of a movable global memory block, or null.
HGLOBAL copy_of(HGLOBAL block) {
    if (!block) return nullptr;
    SIZE_T size = GlobalSize(block);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    void* from = GlobalLock(block);
    void* to = copy ? GlobalLock(copy) : nullptr;
    if (from && to) std::memcpy(to, from, size);
    if (to) GlobalUnlock(copy);
    if (from) GlobalUnlock(block);
    return copy;
}

void replace_global(HGLOBAL* held, HGLOBAL replacement) {
    if (*held) GlobalFree(*held);
    *held = replacement;
}

} // namespace

void on_page_setup(ViewerState& state) {
    PAGESETUPDLGA& dialog = state.page_setup;
    // Wine's dialog writes what is typed and chosen into the record and its device mode as it
    // goes, cancelled or not, so the record is copied first: a cancelled page setup must leave
    // margins, paper and printer as they were.
    RECT margins = dialog.rtMargin;
    POINT paper = dialog.ptPaperSize;
    HGLOBAL mode = copy_of(dialog.hDevMode);
    HGLOBAL names = copy_of(dialog.hDevNames);
    if (PageSetupDlgA(&dialog)) {
        if (mode) GlobalFree(mode);
        if (names) GlobalFree(names);
    } else {
        dialog.rtMargin = margins;
        dialog.ptPaperSize = paper;
        replace_global(&dialog.hDevMode, mode);
        replace_global(&dialog.hDevNames, names);
    }
    // The print record holds copies of the device handles, which the dialog may have freed
    // and replaced: they must not be left dangling.
    state.print_dialog.hDevMode = dialog.hDevMode;
    state.print_dialog.hDevNames = dialog.hDevNames;
}

namespace {

PrinterMetrics measure_printer(HDC printer) {
    return PrinterMetrics{GetDeviceCaps(printer, HORZSIZE), GetDeviceCaps(printer, VERTSIZE),
                          GetDeviceCaps(printer, HORZRES), GetDeviceCaps(printer, VERTRES)};
}

// The scale needs the screen's pixels per millimetre, which the repaint measures; a print
// that comes before the first repaint measures them here.
void measure_screen_once(ViewerState& state) {
    if (state.ppmm_x > 0 && state.ppmm_y > 0) return;
    HDC screen = GetDC(nullptr);
    measure_screen(state, screen);
    ReleaseDC(nullptr, screen);
}

// One page: drawn at screen scale on a bitmap compatible with the printer, then stretched
// onto the destination area. Returns the first line of the next page.
const LineNode* print_page(HDC printer, const ViewerState& state, const PrintLayout& layout,
                           const LineNode* first, int32_t number, int32_t total) {
    StartPage(printer);
    GdiPage page;
    make_gdi_page(&page, printer, state.fonts, layout.width, layout.height);

    LOGBRUSH white{BS_SOLID, 0xFFFFFF, 0};
    HBRUSH brush = CreateBrushIndirect(&white);
    HGDIOBJ previous_brush = SelectObject(page.page.dc, brush);
    PatBlt(page.page.dc, 0, 0, layout.width, layout.height, PATCOPY);
    SelectObject(page.page.dc, previous_brush);
    DeleteObject(brush);

    const LineNode* next = draw_print_page(page.target, page.glyphs, first, layout.width,
                                           layout.height, layout.lines_per_page, number, total);
    StretchBlt(printer, layout.dest.x, layout.dest.y, layout.dest.width, layout.dest.height,
               page.page.dc, 0, 0, layout.width, layout.height, SRCCOPY);
    release_gdi_page(&page);
    EndPage(printer);
    return next;
}

} // namespace

void on_print(ViewerState& state) {
    PRINTDLGA& dialog = state.print_dialog;
    // The printer and settings chosen in page setup are where the print dialog starts.
    if (state.page_setup.hDevMode) {
        dialog.hDevMode = state.page_setup.hDevMode;
        dialog.hDevNames = state.page_setup.hDevNames;
    }
    BOOL confirmed = PrintDlgA(&dialog);
    // The dialog may have replaced the handles it was given, freeing the old ones, which the
    // page-setup record still holds: both records keep the live ones.
    state.page_setup.hDevMode = dialog.hDevMode;
    state.page_setup.hDevNames = dialog.hDevNames;
    if (!confirmed) return;
    HDC printer = dialog.hDC;
    dialog.hDC = nullptr; // released below; the record must not keep it

    DOCINFOA job{};
    job.cbSize = sizeof job;
    job.lpszDocName = state.file_name;
    StartDocA(printer, &job);

    measure_screen_once(state);
    const RECT& margins = state.page_setup.rtMargin;
    PrintLayout layout =
        compute_print_layout(measure_printer(printer),
                             PageMargins{margins.left, margins.top, margins.right, margins.bottom},
                             state.ppmm_x, state.ppmm_y);
    // Margins that leave no printable area give a job with no pages, like an empty document.
    int32_t total = 0;
    if (layout.printable) total = page_count(count_lines(&state.document), layout.lines_per_page);

    const LineNode* cursor = total > 0 ? state.document.head : nullptr;
    for (int32_t number = 1; cursor; ++number)
        cursor = print_page(printer, state, layout, cursor, number, total);

    EndDoc(printer);
    DeleteDC(printer);
}
