// The program itself run as a separate process and watched from outside: its main window is
// found by class, its pixels are read from the screen, keys reach it as real keyboard input.
#pragma once

#include "render/software_raster.h"

#include <windows.h>

#include <functional>
#include <string>

struct ViewerProcess {
    HANDLE process;
    DWORD id;
    HWND window; // null when no main window appeared
};

// A Unix path or one relative to the current drive, made a full Windows path.
std::string windows_path(const std::string& path);

// PisarelViewer.exe, as ctest names it in PISAREL_VIEWER_EXE.
std::string viewer_path();

// Starts the program with the command line "<its quoted path> tail" (the path unquoted when
// quoted_name is false) in directory, and waits until its main window is up and its message
// loop first idle, which is after the start-up load and the repaint that follows it. No
// window after some seconds: the process is ended and window is null.
ViewerProcess start_viewer(const std::string& tail, const std::string& directory,
                           bool quoted_name = true);

// The client area as the screen shows it.
Raster read_screen_client(HWND window);

// Waits, a few seconds at most, until the window shows the picture expected() makes at that
// moment (the client area may change size as the scroll bar comes or goes): "" when it does,
// otherwise where the last picture read differs.
std::string wait_for_client(HWND window, const std::function<Raster()>& expected);

// A dialog box of the process of this kind (dialog_driver.h), waiting a few seconds for it;
// null when none came.
HWND wait_for_dialog(const ViewerProcess& viewer, const std::string& kind);

// Waits, a few seconds at most, until done() holds; false when it still does not.
bool wait_until(const std::function<bool()>& done);

// The identifier of the dialog's control that has the keyboard focus in the dialog's thread,
// which may be another process's; 0 when the focus is elsewhere.
int focused_control(HWND dialog);

// Cancels the dialog box and waits until it is gone; false if it stayed.
bool cancel_dialog(HWND dialog);

// Brings the main window to the foreground, so that keyboard input goes to it.
void focus_viewer(const ViewerProcess& viewer);

// Posts message to the main window and waits for the process to end: its exit code, or
// STILL_ACTIVE when it had to be killed after some seconds. Call it for every viewer started,
// failed expectations or not.
DWORD end_viewer(ViewerProcess& viewer, UINT message, WPARAM wparam);
