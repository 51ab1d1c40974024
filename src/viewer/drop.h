// Files dropped on the window.
#pragma once

#include "viewer/viewer_state.h"

#include <windows.h>
#include <shellapi.h>

// Drag and drop: the first dropped name that is a file and fits the file-name buffer opens as
// if chosen in the open dialog; folders and longer names are passed over.
void on_drop_files(ViewerState& state, HWND window, HDROP drop);
