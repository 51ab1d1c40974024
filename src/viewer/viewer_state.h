// The process-wide state, owned by the main window from its creation to its destruction.
#pragma once

#include "document/line_list.h"
#include "document/document_loader.h"
#include "render/font_set.h"
#include "viewer/command_line.h"
#include "viewer/resource_ids.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

constexpr size_t FIND_BUFFER_SIZE = 260;

extern const char MAIN_WINDOW_CLASS[]; // "PisarelViewerClass"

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

// The program from its command line to its exit code: the quit message's code, or
// EXIT_START_FAILED when the window class or the window could not be made.
constexpr int EXIT_START_FAILED = 1;
int run_viewer(HINSTANCE instance, const char* command_line);

// One message of the loop. The accelerators come first, wherever the focus is (in the find
// dialog too, where Ctrl+F brings it forward and Ctrl+O opens); then the open find dialog takes
// the messages of its own controls, and the rest go to their windows.
void route_message(ViewerState& state, HWND window, HACCEL accelerators, MSG* message);

// Registers the window class; creates the main window with the start-up name (may be null)
// as its creation data. Both return what the platform returned.
ATOM register_main_window_class(HINSTANCE instance);
HWND create_main_window(HINSTANCE instance, const char* startup_name);
LRESULT CALLBACK main_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Commands: open, reload, exit, and the shared tail of loading.
void on_command(ViewerState& state, HWND window, WORD command);
void reload_document(ViewerState& state, HWND window);
void fill_open_dialog(ViewerState& state, HWND window, HINSTANCE instance);

// Loading with its progress in the status band, stopped by Esc or by closing the window; and
// the answer to a message that arrives meanwhile (sent from another thread).
LoadResult load_with_progress(ViewerState& state, HWND window);
LRESULT on_message_while_loading(ViewerState& state, HWND window, UINT message, WPARAM wparam,
                                 LPARAM lparam);
// Tells the user that the document did not fit in memory and how many of its lines are shown.
void report_out_of_memory(HWND window, int32_t lines);

// Drag and drop: the first dropped name that is a file and fits the file-name buffer opens as
// if chosen in the open dialog; folders and longer names are passed over.
void on_drop_files(ViewerState& state, HWND window, HDROP drop);

// View and scrolling.
void on_paint(ViewerState& state, HWND window);
void on_vscroll(HWND window, WORD code, WORD thumb);
void on_keydown(HWND window, WPARAM key);
void on_mousewheel(HWND window, short delta);
// Measures the screen's pixels per millimetre on a device context into the state.
void measure_screen(ViewerState& state, HDC dc);

// Find.
void fill_find_dialog(ViewerState& state, HWND window, HINSTANCE instance);
void on_find_command(ViewerState& state);
// Destroys the find dialogs the window owns.
void close_find_dialogs(ViewerState& state, HWND window);
LRESULT on_find_message(ViewerState& state, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam);

// Page setup and printing.
void fill_print_dialog(ViewerState& state, HWND window, HINSTANCE instance);
void fill_page_setup(ViewerState& state, HWND window, HINSTANCE instance);
void on_page_setup(ViewerState& state);
void on_print(ViewerState& state);
