#!/usr/bin/env python3
"""Checks that 32-bit Windows exes are marked large-address-aware in their PE header, so that on
64-bit Windows (and Wine) they get the whole 4 GB address space instead of 2 GB.

Usage: check_large_address_aware.py EXE...
Exits 0 when every exe has the flag, 1 with the reasons otherwise."""
import struct
import sys

IMAGE_FILE_MACHINE_I386 = 0x014C
IMAGE_FILE_LARGE_ADDRESS_AWARE = 0x0020


def problem(path):
    with open(path, "rb") as exe:
        header = exe.read(4096)
    if header[:2] != b"MZ" or len(header) < 0x40:
        return "not an MZ executable"
    (pe_offset,) = struct.unpack_from("<I", header, 0x3C)
    if header[pe_offset:pe_offset + 4] != b"PE\0\0":
        return "no PE header"
    # The COFF file header follows the signature: Machine at 0, Characteristics at 18.
    machine, = struct.unpack_from("<H", header, pe_offset + 4)
    characteristics, = struct.unpack_from("<H", header, pe_offset + 4 + 18)
    if machine != IMAGE_FILE_MACHINE_I386:
        return "not a 32-bit (i386) image: machine 0x%04x" % machine
    if not characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE:
        return "not large-address-aware: characteristics 0x%04x" % characteristics
    return None


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    failed = False
    for path in sys.argv[1:]:
        found = problem(path)
        print("%s: %s" % (path, found or "large-address-aware"))
        failed = failed or found is not None
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
