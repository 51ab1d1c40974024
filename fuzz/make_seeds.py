#!/usr/bin/env python3
"""Makes the generated seeds of the fuzz targets from the readable cases below.

    python3 fuzz/make_seeds.py            writes them into fuzz/corpus/TARGET/
    python3 fuzz/make_seeds.py --check    exits 1 when a committed seed differs from its making

Each seed is named after its case. The other files in fuzz/corpus were written by hand or kept
from earlier runs; this script leaves them alone.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from generated_files import write_or_check  # noqa: E402

ESC = b"\xff"
INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1


# draw_line: a scale byte (x shifted left by its low nibble, y by its high one), x and y as
# 16-bit signed little-endian numbers, then the line's bytes. The raster is 44 x 41 pixels: five
# and a half cells, two lines and a bit.
def draw_line_seed(line, x=0, y=0, x_shift=0, y_shift=0):
    return (
        bytes([x_shift | y_shift << 4])
        + (x & 0xFFFF).to_bytes(2, "little")
        + (y & 0xFFFF).to_bytes(2, "little")
        + line
    )


def run_of(length, escape_at):
    """length glyphs with an underline code whose escape is at escape_at."""
    glyphs = bytes(0x41 + k % 26 for k in range(length))
    return glyphs[:escape_at] + ESC + b"_" + glyphs[escape_at:]


DRAW_LINE = {
    "every_byte_value": draw_line_seed(bytes(range(256))),
    "every_markup_code": draw_line_seed(
        b"".join(ESC + bytes([c]) + b"x" for c in b"0123456789_./\xff\xe8\x00\t") + ESC
    ),
    "underline_over_tab_and_font_change": draw_line_seed(b"\xff_ab\tc\xff3d\xff.e\tf"),
    "underline_on_at_the_end": draw_line_seed(b"abc\xff_"),
    "missing_font_underlined": draw_line_seed(b"\xff9\xff_abc\xff0d"),
    "doubled_escape_underlined": draw_line_seed(b"\xff_\xff\xff\xff\xff\xff.\xff\xff"),
    "escape_then_tab": draw_line_seed(b"a\xff\t\tb\xff"),
    "tab_from_column_7": draw_line_seed(b"abcdefg\tX", x=-30),
    "tab_from_column_8": draw_line_seed(b"abcdefgh\tX", x=-40),
    "runs_escaped_at_every_place_of_a_word": draw_line_seed(
        b"".join(run_of(17, k) for k in range(9))
    ),
    "cyrillic": draw_line_seed("Пример \u2502\u2500\u253c строки".encode("cp866")),
    "left_of_the_raster_by_half_a_cell": draw_line_seed(b"\xff_ABCDEFG", x=-12, y=3),
    "above_the_raster_by_some_rows": draw_line_seed(b"\xff_ABCDEFG", x=5, y=-11),
    "below_the_bottom_by_some_rows": draw_line_seed(b"\xff_\tABCDEFG", x=0, y=30),
    "right_edge_in_a_cell": draw_line_seed(b"\xff_ABCDEFG", x=40, y=0),
    "far_left_long_line": draw_line_seed(
        b"\xff_" + b"\t" * 250 + b"visible" + b"z" * 300, x=-1, x_shift=11
    ),
    "far_below": draw_line_seed(b"\xff_abc", y=1, y_shift=11),
    "far_above_and_left": draw_line_seed(b"\xff_abc", x=-32768, y=-32768, x_shift=11,
                                         y_shift=11),
    "tabs_only": draw_line_seed(b"\t" * 40, x=-3),
    "underline_only": draw_line_seed(b"\xff_\xff.\xff_", x=7, y=20),
}


# print_layout takes its values through libFuzzer's FuzzedDataProvider, which reads them from
# the end of the input backwards: a seed is the bytes it consumes, in reverse. Each value the
# target picks is a bool, then either any int32 (4 bytes) or one in -100 ... 20000 (2 bytes).
class Provided:
    def __init__(self):
        self.consumed = bytearray()

    def pick(self, value, whole=False):
        if whole or not -100 <= value <= 20000:
            self.consumed.append(1)
            result = (value - INT32_MIN) & 0xFFFFFFFF
            self.consumed += result.to_bytes(4, "big")
        else:
            self.consumed.append(0)
            self.consumed += (value + 100).to_bytes(2, "big")
        return self

    def seed(self):
        return bytes(reversed(self.consumed))


def print_layout_seed(printer, margins, ppmm, line_count, height, per_page, page=1,
                      whole=()):
    """printer (size_x_mm, size_y_mm, res_x, res_y); margins (left, top, right, bottom) in
    hundredths of a millimetre; ppmm (x, y); then the values the checks of lines a page, the
    page count and the drawn page's footer take. whole: the positions of values to give as
    4-byte numbers even when small."""
    data = Provided()
    values = [*printer, *margins, *ppmm, line_count, height, per_page, page]
    for n, value in enumerate(values):
        data.pick(value, n in whole)
    return data.seed()


A4_300 = (210, 297, 2480, 3508)
LETTER_600 = (216, 279, 5100, 6600)
SMALL = (100, 75, 400, 300)  # a page drawn: 400 x 300 bitmap pixels at 4 per millimetre

PRINT_LAYOUT = {
    "a4_300_dpi_two_centimetres": print_layout_seed(A4_300, (2000,) * 4, (4, 4), 100, 1000, 50),
    "letter_600_dpi_an_inch": print_layout_seed(LETTER_600, (2540,) * 4, (3, 4), 4000, 6600,
                                                 58, whole=(2,)),
    "small_page_drawn": print_layout_seed(SMALL, (0,) * 4, (4, 4), 40, 300, 15, page=3),
    "small_page_drawn_with_margins": print_layout_seed(SMALL, (500, 700, 300, 100), (4, 4), 41,
                                                       38, 2, page=12345),
    "page_narrower_than_its_footer": print_layout_seed((10, 10, 40, 40), (0,) * 4, (4, 4), 3,
                                                        40, 1, page=INT32_MAX),
    "page_lower_than_a_line": print_layout_seed((100, 3, 400, 12), (0,) * 4, (4, 4), 5, 18, 1),
    "screen_finer_than_the_printer": print_layout_seed(SMALL, (0,) * 4, (50, 50), 7, 19, 1),
    "no_screen_measured": print_layout_seed(SMALL, (0,) * 4, (0, -3), 7, 20, 0),
    "margins_over_the_page": print_layout_seed(A4_300, (12000, 0, 12000, 0), (4, 4), 1, 39, -5),
    "negative_margins": print_layout_seed(SMALL, (-100, -100, 0, 0), (4, 4), 1, 57, 3),
    "margins_overflow": print_layout_seed((1, 1, INT32_MAX, INT32_MAX), (INT32_MAX,) * 4,
                                          (1, 1), INT32_MAX, INT32_MAX, INT32_MAX),
    "resolution_overflows_with_margins": print_layout_seed((1, 1, 2**30, 2**30),
                                                           (300, 300, 300, 300), (1, 1),
                                                           INT32_MIN, INT32_MIN, INT32_MIN),
    "one_pixel_page": print_layout_seed((1, 1, 1, 1), (0,) * 4, (1, 1), 1, 1, 1),
    "sizes_given_whole": print_layout_seed(SMALL, (0,) * 4, (4, 4), 40, 300, 15,
                                           whole=tuple(range(15))),
}


# convert_text: a mode byte (1: CR LF ends, 2: tabs as spaces, 4: written while loading from a
# file, 8: into a file rather than a memory stream), then the document's bytes.
def convert_text_seed(mode, document):
    return bytes([mode]) + document


def cp866(text):
    return text.encode("cp866")


RUSSIAN = "Съешь же ещё этих мягких французских булок, да выпей чаю. Ёлка, ёж. "
NOT_LF_OR_CTRL_Z = bytes(b for b in range(1, 256) if b not in (0x0A, 0x1A))

CONVERT_TEXT = {
    "empty_document": convert_text_seed(1, b""),
    "every_byte_value": convert_text_seed(
        2, b"\r\n".join(NOT_LF_OR_CTRL_Z[k : k + 16] for k in range(0, 253, 16)) + b"\r\n"
    ),
    "russian_runs_with_markup": convert_text_seed(
        0,
        b"".join(
            cp866(RUSSIAN[k:] + RUSSIAN[:k]) + b"\xff_" + cp866(RUSSIAN[:k]) + b"\xff.\xff1x\r\n"
            for k in range(0, 40, 3)
        ),
    ),
    "russian_runs_into_a_file": convert_text_seed(8, cp866(RUSSIAN * 3) + b"\r\n"),
    "tab_after_every_column": convert_text_seed(
        2, b"".join(b"x" * k + b"\t" + b"\xff_y\t\tz\r\n" for k in range(18))
    ),
    "tabs_kept": convert_text_seed(1, b"\ta\tbb\t\xff\t\xffFFc\t\n\t\n"),
    "long_line_and_hidden_lines": convert_text_seed(
        4, b"a" * 1200 + b"\r\n\xff\xe8hidden\r\nshown\r\n\xff\xe8\r\n" + b"b" * 511 + b"\n"
    ),
    "many_short_lines_over_blocks": convert_text_seed(5, b"ab\r\n" * 3000),
    "lines_then_ctrl_z": convert_text_seed(13, b"one\r\ntwo\r\n\x1athree\r\n"),
    "no_line_end_at_the_end": convert_text_seed(6, b"first\r\nlast\tline"),
}


# convert_command_line: the --files-from list's bytes (0x01 for NUL), a NUL, then the
# arguments, each ended by NUL. The tree holds in/a.psr, in/B.TXT, in/sub/c.Psr,
# in/sub/deeper/d.txt, outside/ and out/link -> ../outside.
def convert_command_line_seed(arguments, listed=b""):
    return listed + b"\0" + b"".join(a.encode() + b"\0" for a in arguments.split())


CONVERT_COMMAND_LINE = {
    "walk_forced": convert_command_line_seed("--to txt --force -r in -o out"),
    "walk_into_a_link_below": convert_command_line_seed("--to txt -r in -o out/sub"),
    "base_mirrored": convert_command_line_seed("--to txt --base in in/a.psr in/sub/c.Psr -o out"),
    "list_by_lines": convert_command_line_seed(
        "--to txt --files-from list --base in -o out", b"in/a.psr\nin/sub/c.Psr\r\n\nin/B.TXT\n"
    ),
    "list_with_nuls_read_by_lines": convert_command_line_seed(
        "--to txt --files-from list -o out", b"in/a.psr\x01in/B.TXT\x01"
    ),
    "list_with_nuls_read_with_0": convert_command_line_seed(
        "--to txt -0 --files-from list --base in -o out", b"in/a.psr\x01in/sub/c.Psr\x01"
    ),
    "list_from_standard_input": convert_command_line_seed("--to txt --files-from - -o out"),
    "skip_existing_beside_the_inputs": convert_command_line_seed("--to txt --skip-existing -r in"),
    "output_named_like_an_input": convert_command_line_seed("--to txt in/a.psr -o in/B.TXT -f"),
    "standard_input_to_standard_output": convert_command_line_seed("--to txt - -o -"),
    "pdf_planned": convert_command_line_seed("--to pdf -r in -o out/pdf --landscape"),
    "png_planned": convert_command_line_seed("--to png --scale 2 --fit-width in/a.psr -o out/"),
    "options_mixed_up": convert_command_line_seed("-r --to=txt -j 0 --base= in -o"),
}


# piece_scan: the pieces' size less one as two little-endian bytes (of which 11 bits count), a
# choice byte (1: case-sensitive, 2: hidden lines too, bits 2-3: the pattern "a", "ab", "яа" or
# "1"), then the file's bytes.
def piece_scan_seed(piece, choice, document):
    return (piece - 1).to_bytes(2, "little") + bytes([choice]) + document


PIECE_SCAN = {
    "lines_of_every_kind_in_small_pieces": piece_scan_seed(
        7,
        2,
        b"a line\r\n\xff\xe8hidden a\n"
        + b"x" * 1200
        + b"a\n"
        + b"a\x00\n\xff1a\xff_b\xff.\tab\r\r\n",
    ),
    "russian_with_markup_across_edges": piece_scan_seed(
        100,
        8,
        b"".join(cp866(RUSSIAN[k:] + "я") + b"\xff1" + cp866("а") + b"\r\n" for k in range(9)),
    ),
    "text_ended_by_ctrl_z_mid_piece": piece_scan_seed(
        511, 4, b"ab\n" * 300 + b"\x1a" + b"ab\n" * 300
    ),
    "long_line_over_pieces": piece_scan_seed(1024, 5, b"ab" * 1500 + b"\r\nab\n"),
}


def sample_seeds(top):
    with open(os.path.join(top, "examples", "sample.psr"), "rb") as file:
        sample = file.read()
    return {
        "sample_document": convert_text_seed(0, sample),
        "sample_document_every_option": convert_text_seed(15, sample),
    }


def seeds(top):
    files = {}
    targets = (
        ("draw_line", DRAW_LINE),
        ("print_layout", PRINT_LAYOUT),
        ("convert_text", {**CONVERT_TEXT, **sample_seeds(top)}),
        ("convert_command_line", CONVERT_COMMAND_LINE),
        ("piece_scan", PIECE_SCAN),
    )
    for target, cases in targets:
        for name, data in cases.items():
            files[os.path.join(top, "fuzz", "corpus", target, name)] = data
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    return write_or_check(seeds(top), args.check, "fuzz/make_seeds.py")


if __name__ == "__main__":
    sys.exit(main())
