// The view: its paint, the scroll bar, the keys and the wheel that move it.
#pragma once

#include "viewer/viewer_state.h"

#include <windows.h>

void on_paint(ViewerState& state, HWND window);
void on_vscroll(HWND window, WORD code, WORD thumb);
void on_keydown(HWND window, WPARAM key);
void on_mousewheel(HWND window, short delta);
// Measures the screen's pixels per millimetre on a device context into the state.
void measure_screen(ViewerState& state, HDC dc);
