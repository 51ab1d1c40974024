#!/usr/bin/env python3
"""Makes examples/sample.psr (a Pisarel document using every markup code) and examples/sample.txt
(a plain MS-DOS text file) from the readable text below.

    python3 tools/make_sample.py            writes the files
    python3 tools/make_sample.py --check    exits 1 when a committed file differs from its making

Both files are CP866 with CR LF line ends. In the document's text a token in braces stands for a
markup code, the escape byte 0xFF and the byte after it:

    {0} ... {9}   select font 0 ... 9          {_}  underline on      {.}  underline off
    {FF}          the character 255 itself    {/}  a code with no meaning, which vanishes
    {hidden}      at the start of a line: the loader leaves the whole line out
"""

import argparse
import os
import re
import sys

from generated_files import write_or_check

ESCAPE = b"\xff"
CODES = {str(n): ESCAPE + str(n).encode() for n in range(10)}
CODES.update({"_": ESCAPE + b"_", ".": ESCAPE + b".", "FF": ESCAPE + ESCAPE, "/": ESCAPE + b"/"})
CODES["hidden"] = ESCAPE + b"\xe8"

# The viewer draws a margin rule at column 72.
MARGIN = 72

DOCUMENT = """\
{1}ПИСАРЕЛЬ{0}: пример документа / {1}Pisarel{0}: a sample document

Этот документ показывает всё, что умеет программа просмотра:
десять шрифтов, подчёркивание, табуляцию, рамки и скрытые строки.
This document shows what the viewer does with a Pisarel file:
ten fonts, underlining, tabs, boxes and hidden lines.

{1}Десять шрифтов / Ten fonts{0}

{0}0\tОбычный\t\tRegular\t\tСъешь же ещё этих булок.
{1}1\tЖирный\t\tBold\t\tСъешь же ещё этих булок.
{2}2\tКурсив\t\tItalic\t\tСъешь же ещё этих булок.
{3}3\tЖирный курсив\tBold Italic\tСъешь же ещё этих булок.
{4}4\tЧёткий\t\tClear\t\tСъешь же ещё этих булок.
{5}5\tЧёткий жирный\tClear Bold\tСъешь же ещё этих булок.
{6}6\tСветлый\t\tLight\t\tСъешь же ещё этих булок.
{7}7\tКонтурный\tOutline\t\tСъешь же ещё этих булок.
{8}8\tКапитель\tSmall Caps\tСъешь же ещё этих булок.
{9}9\tНадстрочный\tSuperscript\tСъешь же ещё этих булок.

Шрифт можно сменить посреди строки: {1}жирный{0}, {2}курсив{0}, снова
обычный; площадь 25 м{9}2{0}, объём 8 м{9}3{0}, сноска{9}1{0}. Each line starts
again in font 0: {3}this one ends in bold italic,
and this one is regular.

{1}Подчёркивание / Underline{0}

Слово можно {_}подчеркнуть{.}, и {2}{_}курсивом{.}{0} тоже. Words can be
{_}underlined{.} in any font: {5}{_}Clear Bold{.}{0}, {8}{_}Small Caps{.}{0}.
{_}Подчёркнутая табуляция:\tклетки под ней{.} остаются чистыми.
{_}Underline left on at the end of a line
does not carry over to the next one.

{1}Табуляция / Tabs{0}

Товар\tКол-во\tЦена\tItem\tQty\tPrice
Бумага\t10\t25,00\tPaper\t10\t25.00
Чернила\t2\t140,50\tInk\t2\t140.50

{1}Рамки / Boxes{0}

╔═══════════════╤═════════════╤═══════╗
║ Шрифт         │ Font        │ Номер ║
╟───────────────┼─────────────┼───────╢
║ {1}Жирный{0}        │ {1}Bold{0}        │   1   ║
║ {3}Жирный курсив │ Bold Italic │   3   ║
║ {8}Капитель      │ Small Caps  │   8   ║
╚═══════════════╧═════════════╧═══════╝
Рамка не рвётся, даже когда шрифт меняется внутри неё.
┌──────┬──────┐ ░░░░▒▒▒▒▓▓▓▓████
│ Да   │ Yes  │ ▀▀▀▀▄▄▄▄▌▌▐▐
└──────┴──────┘

{1}Особые коды / Special codes{0}

Байт 255 пишется дважды: [{FF}] - неразрывный пробел, одна клетка.
Byte 255 is written twice: [{FF}] - a no-break space, one cell.
Код без значения исчезает: АБ{/}ВГ. An unknown code vanishes: AB{/}CD.
Под этой строкой в файле спрятана ещё одна, её не видно.
{hidden}Эта строка скрыта. This line is hidden and never shown.
Above this line the file holds one more, never shown.

Конец примера. End of the sample.
"""

TEXT = """\
ПРИМЕР ТЕКСТОВОГО ФАЙЛА MS-DOS

Обычный текст в кодовой странице 866, без разметки.
A plain MS-DOS text file in code page 866, no markup.

Строка\tс\tтабуляцией / a line\twith\ttabs
┌───────────┐
│ Ёлка, ёж  │
└───────────┘
"""

CTRL_Z = b"\x1a"


def markup_bytes(line):
    """One line of the document as bytes: text in CP866, tokens as markup codes."""
    out = b""
    for piece in re.split(r"(\{[^}]*\})", line):
        if piece.startswith("{"):
            token = piece[1:-1]
            if token not in CODES:
                sys.exit(f"unknown markup {piece} in: {line}")
            out += CODES[token]
        else:
            out += piece.encode("cp866")
    return out


def columns(line_bytes):
    """The columns a line takes on screen: markup takes none, 0xFF 0xFF one, a tab runs on to
    the next multiple of 8."""
    column = 0
    escape = False
    for b in line_bytes:
        if escape:
            escape = False
            if b == 0xFF:
                column += 1
        elif b == 0xFF:
            escape = True
        elif b == 0x09:
            column = column // 8 * 8 + 8
        else:
            column += 1
    return column


def document_bytes(text, markup):
    lines = [markup_bytes(line) if markup else line.encode("cp866") for line in text.splitlines()]
    for line in lines:
        if columns(line) >= MARGIN and not line.startswith(CODES["hidden"]):
            sys.exit(f"line crosses the margin at column {MARGIN}: {line!r}")
    return b"".join(line + b"\r\n" for line in lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the committed files")
    args = parser.parse_args()

    examples = os.path.join(os.path.dirname(__file__), "..", "examples")
    # A DOS editor ends its file with Ctrl+Z; the loader stops reading there.
    files = {
        "sample.psr": document_bytes(DOCUMENT, markup=True),
        "sample.txt": document_bytes(TEXT, markup=False) + CTRL_Z,
    }
    return write_or_check({os.path.join(examples, name): data for name, data in files.items()},
                          args.check, "tools/make_sample.py")


if __name__ == "__main__":
    sys.exit(main())
