// The main window: its class, its creation and its window procedure.
#pragma once

#include "viewer/viewer_state.h"

#include <windows.h>

extern const char MAIN_WINDOW_CLASS[]; // "PisarelViewerClass"

// Registers the window class; creates the main window with the start-up name (may be null)
// as its creation data. Both return what the platform returned.
ATOM register_main_window_class(HINSTANCE instance);
HWND create_main_window(HINSTANCE instance, const char* startup_name);
LRESULT CALLBACK main_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
