// Loading with its progress in the status band.
#pragma once

#include "document/document_loader.h"
#include "viewer/viewer_state.h"

#include <windows.h>

// Loading with its progress in the status band, stopped by Esc or by closing the window; and
// the answer to a message that arrives meanwhile (sent from another thread).
LoadResult load_with_progress(ViewerState& state, HWND window);
LRESULT on_message_while_loading(ViewerState& state, HWND window, UINT message, WPARAM wparam,
                                 LPARAM lparam);
// Tells the user that the document did not fit in memory and how many of its lines are shown.
void report_out_of_memory(HWND window, int32_t lines);
