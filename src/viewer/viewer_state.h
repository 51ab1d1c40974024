// The process-wide state, owned by the main window from its creation to its destruction.
#pragma once

#include "document/line_list.h"
#include "render/font_set.h"
#include "viewer/command_line.h"
#include "viewer/resource_ids.h"

#include <windows.h>
#include <commdlg.h>

constexpr size_t FIND_BUFFER_SIZE = 260;

struct ViewerState {
    LineList document;
    FontSet fonts;
    char* file_name; // FILE_NAME_SIZE bytes: the current document's path
    OPENFILENAMEA open_dialog;
    PRINTDLGA print_dialog;
    PAGESETUPDLGA page_setup;
    FINDREPLACEA find_dialog;
    char* find_buffer; // FIND_BUFFER_SIZE bytes
    UINT find_message; // the registered "commdlg_FindReplace"
    HWND find_window;  // the find dialog while it is open
    // The screen's pixels per millimetre, measured at every repaint, used to scale printing.
    int32_t ppmm_x;
    int32_t ppmm_y;
    // While a document loads the list is half built: no handler may run, and a close asked
    // for meanwhile is carried out once the load has stopped.
    bool loading;
    bool close_requested;
    DWORD progress_delay_ms; // how long a load runs before it shows its progress
};

// The one record of the process. The window procedure passes it to the handlers; the tests
// reach it here.
ViewerState& viewer_state();
