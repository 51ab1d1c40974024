#!/usr/bin/env python3
"""Draws the program's icon, a 32 x 32 picture in the 16 standard colours, into
resources/pisarel.ico: a sheet of paper with lines of text and a blue quill stroke.

make_icon.py --png SIZE PATH writes the same picture as a SIZE x SIZE PNG instead (each pixel
taken from the nearest one of the 32 x 32, the transparent ones transparent): the Linux
desktop's icons."""
import os
import struct
import sys
import zlib

# The 16-colour palette (the classic VGA order), as (blue, green, red, 0) entries.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_BLUE, GREY, LIGHT_GREY, BLUE, WHITE, DARK_RED = 0, 1, 8, 7, 9, 15, 4
TRANSPARENT = None


def picture():
    size = 32
    pixels = [[TRANSPARENT] * size for _ in range(size)]
    # The sheet, with a folded corner at the top right.
    for y in range(2, 30):
        for x in range(6, 26):
            if x - 6 > 13 + (y - 2) and y < 9:
                continue
            edge = x in (6, 25) or y in (2, 29) or (y < 9 and x - 6 == 13 + (y - 2))
            pixels[y][x] = BLACK if edge else WHITE
    for y in range(2, 9):
        for x in range(19, 26):
            if x - 19 <= y - 2:
                pixels[y][x] = BLACK if x == 19 + (y - 2) or y == 8 or x == 19 else LIGHT_GREY
    # Lines of text in grey, with an underlined heading in dark red.
    for x in range(9, 19):
        pixels[6][x] = DARK_RED
    for x in range(9, 19):
        pixels[7][x] = DARK_RED if x % 2 == 0 else pixels[7][x]
    for row, (start, end) in enumerate([(9, 23), (9, 21), (9, 23), (9, 18), (9, 23), (9, 22)]):
        y = 11 + 3 * row
        for x in range(start, end):
            pixels[y][x] = GREY if (x + row) % 5 else WHITE
    # A quill stroke across the lower right.
    for i in range(12):
        x, y = 17 + i, 27 - i
        if 0 <= x < size:
            pixels[y][x] = DARK_BLUE
            if x + 1 < size:
                pixels[y][x + 1] = BLUE
    return pixels


def icon_bytes(pixels):
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", r, g, b, 0) for (b, g, r) in
                       [(c[2], c[1], c[0]) for c in PALETTE])
    colour_rows, mask_rows = b"", b""
    for y in reversed(range(size)):  # bottom-up rows
        row = pixels[y]
        nibbles = [0 if p is TRANSPARENT else p for p in row]
        colour_rows += bytes((nibbles[x] << 4) | nibbles[x + 1] for x in range(0, size, 2))
        bits = 0
        for x in range(size):
            bits = bits << 1 | (1 if row[x] is TRANSPARENT else 0)
        mask_rows += bits.to_bytes(size // 8, "big")
    image = header + palette + colour_rows + mask_rows
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def png_bytes(pixels, size):
    source = len(pixels)
    rows = b""
    for y in range(size):
        row = pixels[y * source // size]
        rows += b"\0"  # no filter
        for x in range(size):
            p = row[x * source // size]
            if p is TRANSPARENT:
                rows += bytes(4)
            else:
                b, g, r = PALETTE[p]
                rows += bytes((r, g, b, 255))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--png":
        with open(sys.argv[3], "wb") as f:
            f.write(png_bytes(picture(), int(sys.argv[2])))
        return
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources",
                       "pisarel.ico")
    data = icon_bytes(picture())
    if "--check" in sys.argv:
        with open(out, "rb") as f:
            sys.exit(0 if f.read() == data else 1)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
