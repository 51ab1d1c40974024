// Find: the find dialog and the searches its messages start.
#pragma once

#include "viewer/viewer_state.h"

#include <windows.h>

void fill_find_dialog(ViewerState& state, HWND window, HINSTANCE instance);
void on_find_command(ViewerState& state);
// Destroys the find dialogs the window owns.
void close_find_dialogs(ViewerState& state, HWND window);
LRESULT on_find_message(ViewerState& state, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam);
