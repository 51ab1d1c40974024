// The program from its command line to its exit code, and its message loop.
#pragma once

#include "viewer/viewer_state.h"

#include <windows.h>

// The program from its command line to its exit code: the quit message's code, or
// EXIT_START_FAILED when the window class or the window could not be made.
constexpr int EXIT_START_FAILED = 1;
int run_viewer(HINSTANCE instance, const char* command_line);

// One message of the loop. The accelerators come first, wherever the focus is (in the find
// dialog too, where Ctrl+F brings it forward and Ctrl+O opens); then the open find dialog takes
// the messages of its own controls, and the rest go to their windows.
void route_message(ViewerState& state, HWND window, HACCEL accelerators, MSG* message);
