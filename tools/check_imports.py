#!/usr/bin/env python3
"""Checks that a built exe is a 32-bit Windows GUI program that needs nothing beside it: every
DLL it imports is one that Windows itself supplies (so the MinGW runtime was linked in
statically).

Usage: check_imports.py OBJDUMP EXE [ALLOWED_DLL ...]
Exits 0 when the exe passes, 1 with the reasons otherwise."""
import subprocess
import sys

# The system DLLs the program may use: the window manager, graphics, common dialogs, the shell
# (files dropped onto the window), the kernel and the C runtime that Windows keeps in its own
# system directory.
SYSTEM_DLLS = ["kernel32.dll", "user32.dll", "gdi32.dll", "comdlg32.dll", "shell32.dll",
               "msvcrt.dll"]


def problems(objdump_output, allowed):
    found = []
    lines = objdump_output.splitlines()
    if not any("file format pei-i386" in line for line in lines):
        found.append("not a 32-bit (i386) PE image")
    subsystems = [line.split() for line in lines if line.startswith("Subsystem")]
    if not subsystems or subsystems[0][1] != "00000002":
        found.append("not a Windows GUI program: %s" % (subsystems[0] if subsystems else "none"))
    dlls = [line.split("DLL Name:")[1].strip() for line in lines if "DLL Name:" in line]
    if not dlls:
        found.append("no imports found")
    for dll in dlls:
        if dll.lower() not in allowed:
            found.append("imports %s, which is not a system DLL" % dll)
    return dlls, found


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    objdump, exe = sys.argv[1], sys.argv[2]
    allowed = [name.lower() for name in sys.argv[3:]] or SYSTEM_DLLS
    output = subprocess.run([objdump, "-p", exe], check=True, capture_output=True,
                            text=True).stdout
    dlls, found = problems(output, allowed)
    for problem in found:
        print("%s: %s" % (exe, problem))
    if not found:
        print("%s imports only %s" % (exe, ", ".join(dlls)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
