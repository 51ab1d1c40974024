// The GDI object count.
#include "gdi_objects.h"

// Takes the system's count when it is nonzero, otherwise probes slots 1 to 0xFFFF one by one.
DWORD gdi_object_count() {
    DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (count != 0) return count;
    for (UINT_PTR slot = 1; slot <= 0xFFFF; ++slot)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0) ++count;
    return count;
}
