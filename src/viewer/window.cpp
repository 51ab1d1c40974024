// The main window: its class, the window procedure, and the creation and destruction sequences.
#include "page/view_model.h"
#include "viewer/viewer_state.h"
#include "viewer/window.h"
#include "viewer/commands.h"
#include "viewer/load_progress.h"
#include "viewer/drop.h"
#include "viewer/view.h"
#include "viewer/find.h"
#include "viewer/print.h"
#include "viewer/viewer_version.h"

#include <cstdlib>
#include <cstring>

const char MAIN_WINDOW_CLASS[] = "PisarelViewerClass";

ViewerState& viewer_state() {
    static ViewerState state;
    return state;
}

namespace {

void on_create(ViewerState& state, HWND window, const CREATESTRUCTA* creation) {
    HINSTANCE instance = creation->hInstance;
    const char* startup_name = static_cast<const char*>(creation->lpCreateParams);

    state.file_name = static_cast<char*>(std::calloc(FILE_NAME_SIZE, 1));
    fill_open_dialog(state, window, instance);
    fill_print_dialog(state, window, instance);
    fill_page_setup(state, window, instance);
    state.find_buffer = static_cast<char*>(std::calloc(FIND_BUFFER_SIZE, 1));
    fill_find_dialog(state, window, instance);
    state.find_message = RegisterWindowMessageA(FINDMSGSTRINGA);
    state.find_window = nullptr;
    state.loading = false;
    state.close_requested = false;
    state.progress_delay_ms = PROGRESS_DELAY_MS;

    char executable[MAX_PATH] = "";
    GetModuleFileNameA(GetModuleHandleA(nullptr), executable, sizeof executable);
    // A path that fills the buffer may come back without its terminator (Windows XP).
    executable[sizeof executable - 1] = '\0';
    load_fonts(&state.fonts, executable);

    state.document.head = nullptr;
    // The range of the empty document: the platform's default 0 ... 100 would let End and the
    // thumb reach lines that do not exist.
    SetScrollRange(window, SB_VERT, 0, 0, FALSE);
    // Documents dropped from a file manager open as from the open dialog.
    DragAcceptFiles(window, TRUE);
    if (startup_name && startup_name[0] && state.file_name) {
        // The start-up name is at most FILE_NAME_SIZE - 1 bytes (longer ones are refused).
        std::strncpy(state.file_name, startup_name, FILE_NAME_SIZE - 1);
        // Posted, so the window is shown and painted once before the document loads.
        PostMessageA(window, WM_COMMAND, CMD_RELOAD, 0);
    }
}

void on_destroy(ViewerState& state, HWND window) {
    free_lines(&state.document);
    free_fonts(&state.fonts);
    close_find_dialogs(state, window);
    std::free(state.find_buffer);
    std::free(state.file_name);
    // Pointers cleared, so a window destroyed again after the exit command releases nothing
    // twice.
    state.find_buffer = nullptr;
    state.file_name = nullptr;
    state.find_dialog.lpstrFindWhat = nullptr;
    state.open_dialog.lpstrFile = nullptr;
    PostQuitMessage(0);
}

} // namespace

LRESULT CALLBACK main_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    ViewerState& state = viewer_state();
    // While a document loads, a message sent from another thread still arrives.
    if (state.loading) return on_message_while_loading(state, window, message, wparam, lparam);
    // The find dialog's registered message comes before everything else.
    if (state.find_message != 0 && message == state.find_message)
        return on_find_message(state, window, message, wparam, lparam);
    switch (message) {
    case WM_CREATE: on_create(state, window, reinterpret_cast<CREATESTRUCTA*>(lparam)); return 0;
    case WM_DESTROY: on_destroy(state, window); return 0;
    case WM_PAINT: on_paint(state, window); return 0;
    case WM_ERASEBKGND: return 0; // the repaint covers every pixel
    case WM_KEYDOWN: on_keydown(window, wparam); return 0;
    case WM_COMMAND: on_command(state, window, LOWORD(wparam)); return 0;
    case WM_VSCROLL: on_vscroll(window, LOWORD(wparam), HIWORD(wparam)); return 0;
    case WM_MOUSEWHEEL: on_mousewheel(window, GET_WHEEL_DELTA_WPARAM(wparam)); return 0;
    case WM_DROPFILES: on_drop_files(state, window, reinterpret_cast<HDROP>(wparam)); return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

ATOM register_main_window_class(HINSTANCE instance) {
    WNDCLASSA window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = main_window_procedure;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconA(instance, "MAINICON");
    window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    window_class.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    window_class.lpszMenuName = "MAINMENU";
    window_class.lpszClassName = MAIN_WINDOW_CLASS;
    return RegisterClassA(&window_class);
}

HWND create_main_window(HINSTANCE instance, const char* startup_name) {
    return CreateWindowExA(WS_EX_APPWINDOW, MAIN_WINDOW_CLASS,
                           "Pisarel Viewer " PISAREL_VERSION_TEXT, WS_OVERLAPPEDWINDOW | WS_VSCROLL,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                           nullptr, instance, const_cast<char*>(startup_name));
}
