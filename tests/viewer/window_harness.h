// Helpers for tests that create the real main window in their own process under Wine, so
// they can read its scroll position and pixels directly.
#pragma once

#include "document/line_list.h"
#include "render/software_raster.h"
#include "support/page_compare.h"
#include "viewer/viewer_state.h"

#include <functional>
#include <string>
#include <vector>

// Registers the class (once) and creates, shows and paints the main window as the entry
// function does, with start_name as the start-up name (may be null); runs the posted
// messages (the start-up reload) before returning.
HWND open_main_window(const char* start_name = nullptr);

// Destroys the window (running the destruction sequence) and drains the queue up to the quit
// message. True when the quit message came.
bool close_main_window(HWND window);

// Gives the window a client area of exactly width x height pixels and repaints it.
void set_client_size(HWND window, int width, int height);

// Runs every queued message through the program's own routing (accelerators, the find
// dialog's keys). Returns false when a quit message was among them.
bool run_queued_messages(HWND window);

// Runs the window's messages, waiting for more as they come, until done() holds; false when
// it still did not after some seconds.
bool run_messages_until(HWND window, const std::function<bool()>& done);

// The find dialogs the window owns.
std::vector<HWND> find_dialogs(HWND window);

// Makes the window repaint now and returns its client area's pixels.
Raster read_client(HWND window);

// The client area's pixels as they are now, with no repaint asked for.
Raster read_client_pixels(HWND window);

// The pixels of a width x height rectangle of a device context, as COLORREFs.
Raster read_dc_pixels(HDC source, int x, int y, int width, int height);

// The picture the window should show: the system window colour, then the view of the
// window's own document from top, drawn by the software raster with the window's fonts.
Raster expected_client(HWND window, int32_t top);

// The same picture for any fonts, document and size.
Raster expected_view(const FontSet& fonts, const LineList& document, int32_t top, int width,
                     int height);

// Presses key, with modifier (VK_CONTROL, VK_SHIFT) held unless it is 0, as real keyboard
// input: it goes to the focused window of the foreground window's thread, in this process or
// another.
void press_key(BYTE key, BYTE modifier = 0);
void press_with_ctrl(BYTE key);

// The scroll bar's position and range.
int scroll_position(HWND window);
int scroll_maximum(HWND window);

// A document of line_count lines in the test's temporary directory (CP866, markup, tabs,
// CR LF ends); returns its path.
std::string write_document(const std::string& name, int line_count);
