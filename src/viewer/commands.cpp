// The File menu's commands that load documents or end the program, and the command table.
#include "viewer/command_line.h"
#include "viewer/ui_texts.h"
#include "viewer/viewer_state.h"
#include "viewer/commands.h"
#include "viewer/load_progress.h"
#include "viewer/find.h"
#include "viewer/print.h"
#include "document/document_loader.h"

void fill_open_dialog(ViewerState& state, HWND window, HINSTANCE instance) {
    OPENFILENAMEA& dialog = state.open_dialog;
    dialog = OPENFILENAMEA{};
    // The record without its later extension fields.
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = window;
    dialog.hInstance = instance;
    dialog.lpstrFilter = OPEN_FILTER;
    dialog.nFilterIndex = 0;
    dialog.lpstrFile = state.file_name;
    dialog.nMaxFile = FILE_NAME_SIZE;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
}

void reload_document(ViewerState& state, HWND window) {
    // The window shows nothing new until the load ends: what a dialog uncovered is painted now,
    // while the old list is still whole.
    UpdateWindow(window);
    if (state.document.head) free_lines(&state.document);
    state.document.head = nullptr;
    LoadResult result = load_with_progress(state, window);
    if (state.close_requested) {
        DestroyWindow(window);
        return;
    }
    // The position is kept, clamped into the new range, so a reload keeps the reader's place.
    SetScrollRange(window, SB_VERT, 0, count_lines(&state.document), TRUE);
    InvalidateRect(window, nullptr, TRUE);
    // A stop by Esc needs no word: the user asked for it and watched the share in the status.
    if (result == LOAD_OUT_OF_MEMORY) report_out_of_memory(window, count_lines(&state.document));
}

void on_command(ViewerState& state, HWND window, WORD command) {
    switch (command) {
    case CMD_OPEN:
        if (state.file_name && GetOpenFileNameA(&state.open_dialog)) reload_document(state, window);
        break;
    case CMD_RELOAD:
        if (state.file_name && state.file_name[0]) reload_document(state, window);
        break;
    case CMD_EXIT: PostMessageA(window, WM_DESTROY, 0, 0); break;
    case CMD_PRINT: on_print(state); break;
    case CMD_PAGE_SETUP: on_page_setup(state); break;
    case CMD_FIND: on_find_command(state); break;
    }
}
