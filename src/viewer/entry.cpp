// The program's run: the start-up name, the window, and the message loop.
#include "viewer/command_line.h"
#include "viewer/viewer_state.h"
#include "viewer/entry.h"
#include "viewer/window.h"

#include <cstdlib>

void route_message(ViewerState& state, HWND window, HACCEL accelerators, MSG* message) {
    if (TranslateAcceleratorA(window, accelerators, message)) return;
    // A modeless dialog has Tab, Enter and Esc only when the loop hands it its messages. The
    // handle is left behind when the dialog closes: one that names no window takes nothing.
    HWND find_window = state.find_window;
    if (find_window && IsDialogMessageA(find_window, message)) return;
    TranslateMessage(message);
    DispatchMessageA(message);
}

int run_viewer(HINSTANCE instance, const char* command_line) {
    // The tail is taken from the whole command line by our own rules rather than the
    // runtime's, which also skips tabs.
    char* startup_name = make_startup_name(command_line_tail(command_line));

    // Without its class or its window the program could only wait for messages that never
    // come: it ends at once, with an exit code that says it failed.
    HWND window = nullptr;
    if (register_main_window_class(instance)) window = create_main_window(instance, startup_name);
    if (!window) {
        std::free(startup_name);
        return EXIT_START_FAILED;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    HACCEL accelerators = LoadAcceleratorsA(instance, "MAINACCEL");

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        route_message(viewer_state(), window, accelerators, &message);
    std::free(startup_name);
    return static_cast<int>(message.wParam);
}
