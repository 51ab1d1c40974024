"""Writes the third-party notices of the Windows artefacts (THIRD-PARTY-NOTICES.txt) from the
Debian package's machine-readable copyright file, so that both say the same: every paragraph
but the project's own, with its licence texts, and the full text of each licence the file
refers to in /usr/share/common-licenses (a Windows machine has none).

Usage: python3 tools/notices.py packaging/debian/copyright OUTPUT"""
import re
import sys

COMMON_LICENSES = "/usr/share/common-licenses/"
PROJECT = "Pisarel Viewer developers"


def paragraphs(text):
    """The paragraphs as lists of (field, value lines), continuation lines unindented and a
    lone "." read as an empty line."""
    found = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields = []
        for line in block.split("\n"):
            if line.startswith((" ", "\t")):
                value = line.strip()
                fields[-1][1].append("" if value == "." else line[1:].rstrip())
            else:
                name, _, value = line.partition(":")
                fields.append((name, [value.strip()] if value.strip() else []))
        found.append(fields)
    return found


def notices(copyright_text):
    parts = paragraphs(copyright_text)
    header, rest = parts[0], parts[1:]
    out = ["Pisarel Viewer: third-party notices", "",
           "Pisarel Viewer's own code is under the MIT licence (LICENSE.txt). This is what the",
           "programs and their fonts hold from others, and those licences.", ""]
    out += dict(header).get("Comment", [])
    for fields in rest:
        values = dict(fields)
        if values.get("Copyright") == ["2026 " + PROJECT]:
            continue
        out += ["", "=" * 78]
        for name, lines in fields:
            if name == "License" and "Files" not in values:
                out += ["License: " + lines[0], ""] + lines[1:]
            else:
                out += ["%s: %s" % (name, lines[0] if lines else "")] + ["    " + l for l in
                                                                       lines[1:]]
    text = "\n".join(out)
    for path in sorted(set(re.findall(re.escape(COMMON_LICENSES) + r"[A-Za-z0-9.+-]*[A-Za-z0-9]",
                                      text))):
        with open(path, encoding="utf-8") as f:
            text += "\n\n" + "=" * 78 + "\n%s, as the notices above name it:\n\n%s" % (
                path, f.read().rstrip("\n"))
    return text.rstrip("\n") + "\n"


def main():
    source, output = sys.argv[1:]
    with open(source, encoding="utf-8") as f:
        text = notices(f.read())
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
