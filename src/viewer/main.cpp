// The entry function.
#include "viewer/entry.h"

// Passes run_viewer the whole command line, program name included; its result is the exit code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    return run_viewer(instance, GetCommandLineA());
}
