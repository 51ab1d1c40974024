// Find: the modeless find dialog and the downward search from the line below the top line.
#include "page/view_model.h"
#include "viewer/viewer_state.h"
#include "viewer/find.h"
#include "document/line_find.h"

#include <cstring>

void fill_find_dialog(ViewerState& state, HWND window, HINSTANCE instance) {
    FINDREPLACEA& dialog = state.find_dialog;
    dialog = FINDREPLACEA{};
    dialog.lStructSize = sizeof(FINDREPLACEA);
    dialog.hwndOwner = window;
    dialog.hInstance = instance;
    dialog.Flags = FR_HIDEUPDOWN | FR_HIDEMATCHCASE | FR_HIDEWHOLEWORD;
    dialog.lpstrFindWhat = state.find_buffer;
    dialog.wFindWhatLen = FIND_BUFFER_SIZE;
}

void close_find_dialogs(ViewerState& state, HWND window) {
    // A dialog still open would write its next search into the buffer being released.
    HWND candidate = nullptr;
    while ((candidate = FindWindowExA(nullptr, candidate, "#32770", nullptr)) != nullptr) {
        if (GetWindow(candidate, GW_OWNER) != window) continue;
        HWND dialog = candidate;
        candidate = nullptr; // the walk starts again: destroying changes the order
        DestroyWindow(dialog);
    }
    state.find_window = nullptr;
}

void on_find_command(ViewerState& state) {
    // One dialog at a time: while ours is open the command brings it forward with the focus
    // (held down, Ctrl+F would otherwise open a dialog per key repeat).
    HWND open = state.find_window;
    if (open && IsWindow(open) && GetWindow(open, GW_OWNER) == state.find_dialog.hwndOwner) {
        SetActiveWindow(open);
        return;
    }
    state.find_window = state.find_buffer ? FindTextA(&state.find_dialog) : nullptr;
}

LRESULT on_find_message(ViewerState& state, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam) {
    char* text = state.find_buffer;
    // The dialog sends this message on closing too, without FR_FINDNEXT.
    if (!text || !(state.find_dialog.Flags & FR_FINDNEXT))
        return DefWindowProcA(window, message, wparam, lparam);

    // The buffer is ours to trust only up to its size.
    text[FIND_BUFFER_SIZE - 1] = '\0';
    // Converted into a copy rather than in place: CharToOemBuffA turns characters CP866 lacks
    // into look-alikes (the quotes «» into <>), which OemToCharBuffA cannot turn back, and the
    // buffer must keep the text as typed for the next dialog.
    char needle[FIND_BUFFER_SIZE] = {};
    CharToOemBuffA(text, needle, static_cast<DWORD>(std::strlen(text)));
    size_t length = std::strlen(needle);
    int32_t found = find_next_top(&state.document, GetScrollPos(window, SB_VERT), needle, length);

    if (found < 0) return DefWindowProcA(window, message, wparam, lparam);
    SetScrollPos(window, SB_VERT, found, TRUE);
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}
