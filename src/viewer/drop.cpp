// Documents dropped onto the main window from a file manager.
#include "viewer/viewer_state.h"
#include "viewer/drop.h"
#include "viewer/commands.h"

#include <cstring>

namespace {

// An existing file rather than a folder (or a name that has gone since it was dropped).
bool is_document_file(const char* name) {
    DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

void on_drop_files(ViewerState& state, HWND window, HDROP drop) {
    char name[FILE_NAME_SIZE] = "";
    bool found = false;
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count && !found; ++i) {
        // A name that does not fit the file-name buffer is refused, as on the command line,
        // rather than cut to the name of another file.
        if (DragQueryFileA(drop, i, nullptr, 0) >= FILE_NAME_SIZE) continue;
        DragQueryFileA(drop, i, name, FILE_NAME_SIZE);
        found = is_document_file(name);
    }
    DragFinish(drop);
    if (!found || !state.file_name) return;
    // As a name confirmed in the open dialog.
    std::memcpy(state.file_name, name, FILE_NAME_SIZE);
    reload_document(state, window);
}
