// Running and watching the program as a separate process.
#include "viewer_process.h"

#include "dialog_driver.h"
#include "window_harness.h"

#include <cstdlib>
#include <cstring>

namespace {

// Every wait here polls until its condition holds, so these only bound a test that fails.
constexpr DWORD WAIT_MS = 10000;
// With a limit of 10000 ms, a wait that fails makes roughly 500 checks at most before it gives up.
constexpr DWORD POLL_MS = 20;

// Passed by address through the LPARAM of EnumWindows: the caller fills in the filters, and found
// stays null unless match_window accepts a window.
struct WindowSearch {
    DWORD process;
    const char* class_name;
    const char* kind; // for dialogs: the dialog_kind wanted
    HWND found;
};

// TRUE goes on to the next window and FALSE ends the enumeration, so found is the first match in
// the order EnumWindows visits them.
BOOL CALLBACK match_window(HWND window, LPARAM search_address) {
    auto* search = reinterpret_cast<WindowSearch*>(search_address);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    if (process != search->process || std::strcmp(name, search->class_name) != 0) return TRUE;
    // A window exists before it is shown. Passing over it here makes wait_for_window poll again
    // until it is visible.
    if (!IsWindowVisible(window)) return TRUE;
    // A null kind accepts any window of the class, which is how start_viewer looks for the main
    // window.
    if (search->kind && dialog_kind(window) != search->kind) return TRUE;
    search->found = window;
    return FALSE;
}

// The search runs at least once, and its outcome is read from search.found, because EnumWindows
// also returns FALSE when the callback stops it on a match. The unsigned subtraction survives a
// wrap of the tick counter: from 0xFFFFFFF0 to 0x10 it gives 32 ms.
HWND wait_for_window(DWORD process, const char* class_name, const char* kind) {
    DWORD start = GetTickCount();
    do {
        WindowSearch search{process, class_name, kind, nullptr};
        EnumWindows(match_window, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(POLL_MS);
    } while (GetTickCount() - start < WAIT_MS);
    return nullptr;
}

// Every viewer started goes into this job, which kills what is left of them when the test
// ends, however it ends: a viewer left running would keep ctest waiting on its output.
HANDLE viewer_job() {
    // Created on the first call and kept in a static. Nothing here closes the handle, so the
    // system does when the test process ends, and closing the last handle is what sets off the
    // kill limit.
    static HANDLE job = [] {
        HANDLE created = CreateJobObjectA(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return created;
    }();
    return job;
}

} // namespace

std::string windows_path(const std::string& path) {
    std::string backslashed = path;
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    char full[MAX_PATH] = "";
    // Resolves against the current directory and drive: with C: current, "/tmp/a.txt" has become
    // "\tmp\a.txt" and comes out as "C:\tmp\a.txt".
    GetFullPathNameA(backslashed.c_str(), sizeof full, full, nullptr);
    return full;
}

std::string viewer_path() {
    const char* exe = std::getenv("PISAREL_VIEWER_EXE");
    // CreateProcessA does not search PATH for an application name, so the bare name works only
    // when the program is in the current directory.
    return exe ? windows_path(exe) : "PisarelViewer.exe";
}

ViewerProcess start_viewer(const std::string& tail, const std::string& directory,
                           bool quoted_name) {
    ViewerProcess viewer{};
    std::string exe = viewer_path();
    // The program is also named separately to CreateProcessA, so leaving out the quotes changes
    // only the command line the viewer sees, not which file is run, even if the path has spaces.
    std::string command_line = (quoted_name ? "\"" + exe + "\"" : exe) + " " + tail;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(exe.c_str(), &command_line[0], nullptr, nullptr, FALSE, 0, nullptr,
                        directory.c_str(), &startup, &info))
        return viewer;
    AssignProcessToJobObject(viewer_job(), info.hProcess);
    CloseHandle(info.hThread);
    viewer.process = info.hProcess;
    viewer.id = info.dwProcessId;
    WaitForInputIdle(viewer.process, WAIT_MS);
    viewer.window = wait_for_window(viewer.id, "PisarelViewerClass", nullptr);
    // With no window there is nothing to post to: end_viewer waits for the process to exit by
    // itself, kills it otherwise, and clears viewer, so process comes back null too.
    if (!viewer.window) end_viewer(viewer, WM_NULL, 0);
    return viewer;
}

Raster read_screen_client(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(nullptr);
    // Copies from the DC of the whole screen, so a window lying over the viewer would show up in
    // the picture.
    Raster raster = read_dc_pixels(screen, origin.x, origin.y, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    return raster;
}

std::string wait_for_client(HWND window, const std::function<Raster()>& expected) {
    DWORD start = GetTickCount();
    std::string difference;
    do {
        difference = first_difference(read_screen_client(window), expected());
        if (difference.empty()) return difference;
        Sleep(POLL_MS);
    } while (GetTickCount() - start < WAIT_MS);
    return difference;
}

HWND wait_for_dialog(const ViewerProcess& viewer, const std::string& kind) {
    return wait_for_window(viewer.id, "#32770", kind.c_str());
}

bool wait_until(const std::function<bool()>& done) {
    DWORD start = GetTickCount();
    while (!done()) {
        // Checked only after done() has failed, so a condition that comes true during the last
        // sleep still counts.
        if (GetTickCount() - start >= WAIT_MS) return false;
        Sleep(POLL_MS);
    }
    return true;
}

int focused_control(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // GetFocus would report only the calling thread's focus; this asks about the thread that owns
    // the dialog.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return 0;
    if (!info.hwndFocus || !IsChild(dialog, info.hwndFocus)) return 0;
    return GetDlgCtrlID(info.hwndFocus);
}

bool cancel_dialog(HWND dialog) {
    // The same message a click on the Cancel button sends, but posted, so the test does not block
    // while the dialog's thread handles it.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    DWORD start = GetTickCount();
    while (IsWindow(dialog) && GetTickCount() - start < WAIT_MS)
        Sleep(POLL_MS);
    return !IsWindow(dialog);
}

void focus_viewer(const ViewerProcess& viewer) {
    // The system may refuse this or carry it out later, hence the polling. Running out of time is
    // not reported to the caller.
    SetForegroundWindow(viewer.window);
    DWORD start = GetTickCount();
    while (GetForegroundWindow() != viewer.window && GetTickCount() - start < WAIT_MS)
        Sleep(POLL_MS);
}

DWORD end_viewer(ViewerProcess& viewer, UINT message, WPARAM wparam) {
    // A viewer that never started, or was already ended, has a null process, so a repeated call
    // does nothing.
    if (!viewer.process) return STILL_ACTIVE;
    if (viewer.window) PostMessageA(viewer.window, message, wparam, 0);
    DWORD code = STILL_ACTIVE;
    // On a timeout code keeps STILL_ACTIVE; the 1 given to TerminateProcess is not returned.
    if (WaitForSingleObject(viewer.process, WAIT_MS) == WAIT_OBJECT_0)
        GetExitCodeProcess(viewer.process, &code);
    else
        TerminateProcess(viewer.process, 1);
    CloseHandle(viewer.process);
    // Clears the caller's copy so that the closed handle cannot be used or closed again.
    viewer = ViewerProcess{};
    return code;
}
