// The entry function: the start-up name, the window, and the message loop.
#include "viewer/command_line.h"
#include "viewer/viewer_state.h"

#include <cstdlib>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // The tail is taken from the whole command line by our own rules rather than the
    // runtime's, which also skips tabs.
    char* startup_name = make_startup_name(command_line_tail(GetCommandLineA()));

    register_main_window_class(instance);
    HWND window = create_main_window(instance, startup_name);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    HACCEL accelerators = LoadAcceleratorsA(instance, "MAINACCEL");

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (!TranslateAcceleratorA(window, accelerators, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    std::free(startup_name);
    return static_cast<int>(message.wParam);
}
