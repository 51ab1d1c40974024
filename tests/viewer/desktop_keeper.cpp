// Holds Wine's desktop open for a whole test run. When the last program using the desktop
// ends, Wine closes it, and a program started in the seconds after that waits about ten
// seconds for the desktop to come back; with one program always on it, each test exe starts
// at once. A message-only window, so nothing shows on the screen the tests read.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
