// The commands: open, reload, exit, and the shared tail of loading.
#pragma once

#include "viewer/viewer_state.h"

#include <windows.h>

void on_command(ViewerState& state, HWND window, WORD command);
void reload_document(ViewerState& state, HWND window);
void fill_open_dialog(ViewerState& state, HWND window, HINSTANCE instance);
