#!/usr/bin/env python3
"""Makes the ten 8 x 19 CP866 bitmap fonts FONTS/font0.fnt ... font9.fnt from Debian's free
console fonts (console-setup-linux), GNU Unifont standing by for any symbol a face lacks.

    python3 tools/make_fonts.py            writes the files
    python3 tools/make_fonts.py --check    exits 1 when a committed file differs from its making

A font file is 256 glyphs of 19 row bytes, glyph g at byte 19 * g, the most significant bit the
leftmost pixel, a set bit ink. The output depends only on the source fonts, so running the script
again gives the same bytes.
"""

import argparse
import gzip
import os
import struct
import sys

from generated_files import write_or_check

CONSOLE_FONTS = "/usr/share/consolefonts"
UNIFONT_HEX = "/usr/share/unifont/unifont.hex"

GLYPHS = 256
ROWS = 19
# Every face sits with its baseline (the bottom row of "H") on this row of the cell: the VGA face
# then has one blank row above it and two below, where the underline goes.
BASELINE = 12

# Box drawing and blocks fill the cell to its edges so that lines and shades join from one text
# line to the next. All ten faces share font 0's, so a table keeps its lines when the font
# changes inside it.
BOX_FIRST, BOX_LAST = 0xB0, 0xDF
SHADES = (0xB0, 0xB1, 0xB2)

# NUL and the no-break space show nothing.
BLANK_CODES = (0x00, 0xFF)

# 0x01-0x1F and 0x7F as the IBM PC shows them; the cp866 codec gives control codes there.
PC_PICTURES = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
HOUSE = "⌂"

# The console fonts keep the PC's pointers 0x10 and 0x11 under the neighbouring triangles' code
# points only.
NEAR_EQUIVALENTS = {0x25BA: 0x25B6, 0x25C4: 0x25C0}


def cp866_code_point(byte):
    if byte < 0x20:
        return ord(PC_PICTURES[byte])
    if byte == 0x7F:
        return ord(HOUSE)
    return ord(bytes([byte]).decode("cp866"))


def is_box(code):
    return BOX_FIRST <= code <= BOX_LAST


# Reading the sources


def psf1_unicode(data, offset, count):
    """The PSF1 Unicode table: little-endian UCS-2 values, 0xFFFE starting a sequence, 0xFFFF
    ending a glyph's entry. Sequences (combined characters) are not single code points."""
    table = {}
    glyph = 0
    in_sequence = False
    while glyph < count and offset + 1 < len(data):
        (value,) = struct.unpack_from("<H", data, offset)
        offset += 2
        if value == 0xFFFF:
            glyph += 1
            in_sequence = False
        elif value == 0xFFFE:
            in_sequence = True
        elif not in_sequence:
            table.setdefault(value, glyph)
    return table


def psf2_unicode(data, offset, count):
    """The PSF2 Unicode table: UTF-8 characters, 0xFE starting a sequence, 0xFF ending a glyph's
    entry."""
    table = {}
    for glyph, entry in enumerate(data[offset:].split(b"\xff")[:count]):
        singles = entry.split(b"\xfe")[0]
        for char in singles.decode("utf-8"):
            table.setdefault(ord(char), glyph)
    return table


def read_psf(name):
    """A console font as {code point: tuple of row bytes}; only 8-pixel-wide faces."""
    with gzip.open(os.path.join(CONSOLE_FONTS, name + ".psf.gz")) as file:
        data = file.read()
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        header, width = 4, 8
        table = psf1_unicode(data, header + count * height, count)
    else:
        magic, _, header, flags, count, size, height, width = struct.unpack_from("<8I", data)
        if magic != 0x864AB572 or size != height or not flags & 1:
            sys.exit(f"{name}: not an 8-pixel PSF2 font with a Unicode table")
        table = psf2_unicode(data, header + count * size, count)
    if width != 8:
        sys.exit(f"{name}: {width} pixels wide, 8 needed")
    return {
        point: tuple(data[header + glyph * height : header + (glyph + 1) * height])
        for point, glyph in table.items()
    }


def read_unifont():
    """Unifont's 8 x 16 glyphs: lines "XXXX:" and 32 hex digits."""
    glyphs = {}
    with open(UNIFONT_HEX, encoding="ascii") as file:
        for line in file:
            point, _, bits = line.strip().partition(":")
            if len(bits) == 32:
                glyphs[int(point, 16)] = tuple(bytes.fromhex(bits))
    return glyphs


UNIFONT = {}
# Code points taken from Unifont, whose licence then applies to the files too.
FROM_UNIFONT = set()


def source_glyph(face, code):
    """The face's glyph for a CP866 code, or failing that Unifont's."""
    point = cp866_code_point(code)
    if point in face:
        return face[point]
    if NEAR_EQUIVALENTS.get(point) in face:
        return face[NEAR_EQUIVALENTS[point]]
    if not UNIFONT:
        UNIFONT.update(read_unifont())
    if point not in UNIFONT:
        sys.exit(f"no glyph for U+{point:04X} (CP866 {code:#04x})")
    FROM_UNIFONT.add(point)
    return UNIFONT[point]


# Placing source glyphs in the 19-row cell


def bottom_row(rows):
    return max(r for r, bits in enumerate(rows) if bits)


def place(rows, top, code):
    """The glyph with its first row at cell row top. Box drawing and blocks are stretched to the
    cell's edges: their end rows are repeated (shades continue their pattern) so vertical strokes
    run through."""
    height = len(rows)
    cell = []
    for r in range(ROWS):
        source = r - top
        if is_box(code) and not 0 <= source < height:
            source = source % height if code in SHADES else min(max(source, 0), height - 1)
        cell.append(rows[source] if 0 <= source < height else 0)
    if not is_box(code) and any(rows[s] for s in range(height) if not 0 <= s + top < ROWS):
        sys.exit(f"glyph {code:#04x} does not fit the cell from row {top}")
    return cell


def cell_font(face, top=None):
    """The 256 CP866 glyphs of a console face, baseline on BASELINE unless top is given."""
    if top is None:
        top = BASELINE - bottom_row(face[ord("H")])
    return [
        [0] * ROWS if code in BLANK_CODES else place(source_glyph(face, code), top, code)
        for code in range(GLYPHS)
    ]


# Deriving faces; each works on a glyph's 19 row bytes. Column x is bit 7 - x, so r >> 1 holds at
# x what r holds at x - 1 and r << 1 what it holds at x + 1.


def left_of(r):
    return r >> 1


def right_of(r):
    return (r << 1) & 0xFF


def embolden(rows, gap=1):
    """Widens every run of ink by one pixel to the right where at least gap blank pixels stay
    after it, so gaps of one pixel remain open (Ж, ш, m stay readable)."""
    emboldened = []
    for r in rows:
        room = 0
        for k in range(1, gap + 1):
            room |= (r << k) & 0xFF  # ink k pixels to the right
        emboldened.append(r | (left_of(r) & ~room & 0xFF))
    return emboldened


def thin(rows):
    """Takes the rightmost pixel off every run of two or more: the VGA face's two-pixel stems
    become one pixel."""
    return [r & ~(r & left_of(r) & ~right_of(r)) for r in rows]


def slant(rows):
    """Moves rows right by one more pixel every four rows above the baseline, as far as the row's
    ink still fits the cell."""
    slanted = []
    for r, bits in enumerate(rows):
        shift = max(0, (BASELINE + 3 - r) // 4)
        while shift and bits & ((1 << shift) - 1):
            shift -= 1
        slanted.append(bits >> shift)
    return slanted


def italic(rows):
    """Slanted at the regular weight: slanting needs the room that one-pixel stems leave."""
    return embolden(slant(thin(rows)))


def bold_italic(rows):
    return embolden(embolden(slant(thin(rows))), gap=2)


def outline(rows):
    """Hollow letters: the pixels around the light face's strokes (left, right, above, below),
    the strokes moved one pixel right first so that the left edge fits the cell."""
    strokes = [r >> 1 for r in thin(rows)]
    above = [0] + strokes[:-1]
    below = strokes[1:] + [0]
    return [
        (up | down | left_of(s) | right_of(s)) & ~s for up, s, down in zip(above, strokes, below)
    ]


def derive(base, make):
    """A face made from base glyph by glyph; box drawing and blocks stay as in base."""
    return [base[code] if is_box(code) else make(base[code]) for code in range(GLYPHS)]


def with_box_of(base, font):
    return [base[code] if is_box(code) else font[code] for code in range(GLYPHS)]


def small_capitals(base, small):
    """base with its small letters replaced by the capitals of small (an 8 x 8 face standing on
    the baseline, whose capitals are as tall as base's small letters)."""
    font = list(base)
    for code in range(GLYPHS):
        char = bytes([code]).decode("cp866")
        if char.islower() and len(char.upper()) == 1:
            font[code] = small[char.upper().encode("cp866")[0]]
    return font


def make_faces():
    """The ten fonts in font-number order; FONTS/README.md describes them."""
    vga = read_psf("FullCyrSlav-VGA16")
    vga_small = read_psf("FullCyrSlav-VGA8")
    terminus = read_psf("FullCyrSlav-Terminus16")
    terminus_bold = read_psf("FullCyrSlav-TerminusBold16")

    regular = cell_font(vga)
    return [
        regular,
        derive(regular, embolden),
        derive(regular, italic),
        derive(regular, bold_italic),
        with_box_of(regular, cell_font(terminus)),
        with_box_of(regular, cell_font(terminus_bold)),
        derive(regular, thin),
        derive(regular, outline),
        small_capitals(regular, cell_font(vga_small)),
        # High in the cell, for exponents and footnote marks.
        with_box_of(regular, cell_font(vga_small, top=2)),
    ]


def font_bytes(font):
    return bytes(bits for glyph in font for bits in glyph)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the committed files")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "FONTS"))
    args = parser.parse_args()

    faces = make_faces()
    for point in sorted(FROM_UNIFONT):
        print(f"U+{point:04X} comes from GNU Unifont: FONTS/LICENSE must say so", file=sys.stderr)
    files = {os.path.join(args.out, f"font{n}.fnt"): font_bytes(font)
             for n, font in enumerate(faces)}
    return write_or_check(files, args.check, "tools/make_fonts.py")


if __name__ == "__main__":
    sys.exit(main())
