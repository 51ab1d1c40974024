// Page setup and printing.
#pragma once

#include "viewer/viewer_state.h"

#include <windows.h>

// Both fill functions reset their whole record, so they belong before any dialog stores device
// handles there.
void fill_print_dialog(ViewerState& state, HWND window, HINSTANCE instance);
void fill_page_setup(ViewerState& state, HWND window, HINSTANCE instance);
void on_page_setup(ViewerState& state);
void on_print(ViewerState& state);
