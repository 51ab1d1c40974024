// Page setup and printing.
#include "viewer/viewer_state.h"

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
    dialog.rtMinMargin = RECT{1000, 1000, 1000, 1000};
    dialog.rtMargin = RECT{1500, 1500, 1500, 1500};
    dialog.hInstance = instance;
}

void on_page_setup() {
    // A confirmed dialog has updated the record; a cancelled one left it as it was.
    PageSetupDlgA(&viewer_state().page_setup);
}

void on_print(HWND) {
    // The print job is built by the printing code.
}
