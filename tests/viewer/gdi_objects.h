// How many GDI objects the process holds, for leak checks of the window code.
#pragma once

#include <windows.h>

// GetGuiResources' count where the platform gives one. Wine 8 only stubs that call (it answers
// 0), so there every handle slot is asked for its object type instead: Wine keeps the slot in a
// handle's low 16 bits and also accepts the slot alone as the handle.
DWORD gdi_object_count();
