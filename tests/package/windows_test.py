"""The Windows artefacts of tools/package.sh: the portable zip as it is, and the installer under
Wine in the private prefix of tools/wine-env.sh: a silent install, its files, Start-menu entry
and registry entries, a .psr opened through the association, and a silent uninstall that
leaves the prefix as it was."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

from desktop import PACKAGE_DIR, TOP, picture_of, project_version, release_facts, run

VERSION = project_version()
PROGRAM = os.path.join(TOP, "build", "windows", "src", "viewer", "PisarelViewer.exe")
FONT_FILES = (release_facts()["PISAREL_FONT_FILES"].split() +
              release_facts()["PISAREL_FONT_NOTES"].split())
PROGRAM_FILES = (["PisarelViewer.exe", "README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"] +
                 ["FONTS/" + f for f in FONT_FILES])

# What the third-party notices must hold: each part the programs take from others, with its
# copyright and its licence's text, and the fonts' licences.
NOTICES = [
    ("mingw-w64 runtime", "the mingw-w64 project"),
    ("mingw-w64 runtime: ZPL-2.1", "Names of the copyright holders must not be used to endorse"),
    ("winpthreads", "2010 Lockless Inc."),
    ("winpthreads: BSD-3-clause-Lockless", "Neither the name of Lockless Inc."),
    ("libstdc++ and libgcc", "GCC RUNTIME LIBRARY EXCEPTION"),
    ("libstdc++ and libgcc: GPL-3", "GNU GENERAL PUBLIC LICENSE"),
    ("libstdc++ and libgcc: GPL-3's version", "Version 3, 29 June 2007"),
    ("CLI11", "University of Cincinnati, developed by Henry Schreiner"),
    ("CLI11: BSD-3-clause", "Neither the name of the University nor the names of its"),
    ("qpdf", "2005-2022 Jay Berkenbilt"),
    ("qpdf: Apache-2.0", "TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION"),
    ("qpdf: Apache-2.0's version", "Version 2.0, January 2004"),
    ("libpng", "The PNG Reference Library Authors"),
    ("libpng: its licence", "There is no warranty against interference with your enjoyment"),
    ("zlib", "Jean-loup Gailly and Mark Adler"),
    ("zlib: its licence", "The origin of this software must not be misrepresented"),
    ("VGA fonts", "2000, 2001 Dmitry Bolkhovityanov"),
    ("VGA fonts: their notice", "the name of Dmitry Bolkhovityanov\nshall not be used"),
    ("Terminus fonts", "2010 Dimitar Toshkov Zhekov"),
    ("Terminus fonts: OFL-1.1", "SIL OPEN FONT LICENSE Version 1.1"),
]

# The installer is a 32-bit program: its keys are read in the registry's 32-bit view (the
# classes are the same in both).
SOFTWARE = "HKEY_LOCAL_MACHINE\\Software"
CLASSES = SOFTWARE + "\\Classes"
UNINSTALL = SOFTWARE + "\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PisarelViewer"


def wine_environment():
    """The Wine locale of tools/wine-env.sh."""
    return dict(os.environ, LOCPATH=os.environ["PISAREL_WINE_LOCPATH"],
                LANG=os.environ["PISAREL_WINE_LANG"], LC_ALL=os.environ["PISAREL_WINE_LANG"])


def wine(*arguments):
    return run(["wine"] + list(arguments), env=wine_environment())


def unix_path(windows_path):
    return run(["winepath", "-u", windows_path], env=wine_environment()).strip()


def windows_path(path):
    return run(["winepath", "-w", path], env=wine_environment()).strip()


def read_registry(root, view="/reg:64"):
    """Every key below root (a registry export, UTF-16) as {key: {value name: data}}, the keys
    in lower case as the registry does not tell cases apart."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "export.reg")
        wine("reg", "export", root, windows_path(path), "/y", view)
        with open(path, encoding="utf-16") as f:
            text = f.read().replace("\\\n  ", "")
    keys, key = {}, None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            key = keys.setdefault(line[1:-1].lower(), {})
        elif key is not None and "=" in line:
            found = re.match(r'^(@|"(?:[^"\\]|\\.)*")=(.*)$', line)
            if not found:
                continue
            name = "" if found.group(1) == "@" else found.group(1)[1:-1].replace('\\"', '"')
            data = found.group(2)
            if data.startswith('"'):
                data = data[1:-1].replace('\\"', '"').replace("\\\\", "\\")
            key[name.replace("\\\\", "\\")] = data
    return keys


def drive_files():
    """The prefix's files on drive C, less the temporary folders."""
    drive = os.path.join(os.environ["WINEPREFIX"], "drive_c")
    found = set()
    for folder, subfolders, files in os.walk(drive):
        relative = os.path.relpath(folder, drive)
        subfolders[:] = [s for s in subfolders if s.lower() != "temp"]
        found.update(os.path.join(relative, name) for name in subfolders + files)
    return found


# Keys that Wine and its shell change by themselves: Wine's own settings, the shell's view and
# file-type state, the network cards found at start.
VOLATILE_KEYS = ("\\wine\\", "\\explorer\\", "\\networkcards\\")


def registry_snapshot():
    """HKLM\\Software in both views and HKCU\\Software, less the volatile keys."""
    snapshot = {}
    for root, view in [(SOFTWARE, "/reg:64"), (SOFTWARE, "/reg:32"),
                       ("HKEY_CURRENT_USER\\Software", "/reg:64")]:
        for key, values in read_registry(root, view).items():
            if not any(part in key + "\\" for part in VOLATILE_KEYS):
                snapshot[view + " " + key] = values
    return snapshot


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def windows_text(data):
    """A text file as Notepad reads it on any Windows, UTF-8 with a byte order mark and CR LF
    lines, as text."""
    assert data.startswith(b"\xef\xbb\xbf")
    text = data[3:].decode("utf-8")
    assert text.count("\n") == text.count("\r\n")
    return text.replace("\r\n", "\n")


class PortableZip(unittest.TestCase):
    def test_the_build_lists_every_file_of_the_fonts_folder(self):
        shown = [n for n in os.listdir(os.path.join(TOP, "FONTS")) if not n.startswith(".")]
        self.assertEqual(sorted(FONT_FILES), sorted(shown))

    def test_holds_the_licence_and_the_third_party_notices(self):
        path = os.path.join(PACKAGE_DIR, "pisarel-viewer-%s-portable.zip" % VERSION)
        folder = "pisarel-viewer-%s/" % VERSION
        with zipfile.ZipFile(path) as archive:
            licence = windows_text(archive.read(folder + "LICENSE.txt"))
            notices = windows_text(archive.read(folder + "THIRD-PARTY-NOTICES.txt"))
        self.assertTrue(licence.startswith("MIT License\n\nCopyright (c) 2026 Pisarel Viewer "
                                           "developers\n"), licence[:100])
        # Compared as words: where the lines break does not matter.
        words = " ".join(notices.split())
        for part, text in NOTICES:
            self.assertIn(" ".join(text.split()), words, part)
        # Nothing left pointing at a Debian machine's licence folder that a Windows one lacks
        # without the text beside it.
        for path in set(re.findall(r"/usr/share/common-licenses/[\w.+-]*\w", notices)):
            self.assertIn(path + ", as the notices above name it:", notices)

    def test_holds_the_program_fonts_licences_and_a_read_me(self):
        path = os.path.join(PACKAGE_DIR, "pisarel-viewer-%s-portable.zip" % VERSION)
        folder = "pisarel-viewer-%s/" % VERSION
        with zipfile.ZipFile(path) as archive:
            names = {n for n in archive.namelist() if not n.endswith("/")}
            self.assertEqual(names, {folder + f for f in PROGRAM_FILES})
            self.assertEqual(archive.read(folder + "PisarelViewer.exe"),
                             file_bytes(PROGRAM))
            for name in FONT_FILES:
                self.assertEqual(archive.read(folder + "FONTS/" + name),
                                 file_bytes(os.path.join(TOP, "FONTS", name)), name)
            # UTF-8 with a byte order mark and CR LF lines: what Notepad reads on any Windows.
            readme = archive.read(folder + "README.txt")
        self.assertTrue(readme.startswith(b"\xef\xbb\xbf"))
        text = readme[3:].decode("utf-8")
        self.assertEqual(text.count("\n"), text.count("\r\n"))
        self.assertIn("Pisarel Viewer " + VERSION, text)
        self.assertIn("FONTS\\LICENSE", text)
        self.assertNotIn("@VERSION@", text)


class Installer(unittest.TestCase):
    maxDiff = None
    """One install, the checks of what it did, then one uninstall: the steps in their order."""

    @classmethod
    def setUpClass(cls):
        cls.files_before = drive_files()
        cls.registry_before = registry_snapshot()
        cls.setup = os.path.join(PACKAGE_DIR, "pisarel-viewer-%s-setup.exe" % VERSION)
        wine(cls.setup, "/S")
        cls.registry = read_registry(SOFTWARE, "/reg:32")
        cls.folder = unix_path("C:\\Program Files (x86)\\Pisarel Viewer")

    def test_1_puts_the_program_and_fonts_in_program_files(self):
        installed = set()
        for folder, _, files in os.walk(self.folder):
            installed.update(os.path.relpath(os.path.join(folder, f), self.folder) for f in files)
        self.assertEqual(installed, set(PROGRAM_FILES) | {"uninstall.exe"})
        self.assertEqual(file_bytes(os.path.join(self.folder, "PisarelViewer.exe")),
                         file_bytes(PROGRAM))
        for name in FONT_FILES:
            self.assertEqual(file_bytes(os.path.join(self.folder, "FONTS", name)),
                             file_bytes(os.path.join(TOP, "FONTS", name)), name)

    def test_1_adds_a_start_menu_entry(self):
        link = unix_path("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\"
                         "Pisarel Viewer.lnk")
        data = file_bytes(link)
        target = "C:\\Program Files (x86)\\Pisarel Viewer\\PisarelViewer.exe"
        self.assertTrue(target.encode("utf-16-le") in data or target.encode() in data)

    def test_1_registers_psr_and_offers_itself_for_txt(self):
        exe = '"C:\\Program Files (x86)\\Pisarel Viewer\\PisarelViewer.exe"'
        open_command = exe + ' "%1"'
        table = [
            (CLASSES + "\\.psr", "", "PisarelViewer.Document"),
            (CLASSES + "\\.psr\\OpenWithProgids", "PisarelViewer.Document", ""),
            (CLASSES + "\\PisarelViewer.Document", "", "Документ ПИСАРЕЛЬ"),
            (CLASSES + "\\PisarelViewer.Document\\DefaultIcon", "", exe + ",0"),
            (CLASSES + "\\PisarelViewer.Document\\shell\\open\\command", "", open_command),
            (CLASSES + "\\.txt\\OpenWithProgids", "PisarelViewer.DosText", ""),
            (CLASSES + "\\PisarelViewer.DosText", "", "Текстовый документ MS-DOS"),
            (CLASSES + "\\PisarelViewer.DosText\\shell\\open\\command", "", open_command),
            (CLASSES + "\\Applications\\PisarelViewer.exe", "FriendlyAppName", "Pisarel Viewer"),
            (CLASSES + "\\Applications\\PisarelViewer.exe\\shell\\open\\command", "",
             open_command),
            (CLASSES + "\\Applications\\PisarelViewer.exe\\SupportedTypes", ".psr", ""),
            (CLASSES + "\\Applications\\PisarelViewer.exe\\SupportedTypes", ".txt", ""),
            (SOFTWARE + "\\Microsoft\\Windows\\CurrentVersion\\App Paths\\PisarelViewer.exe",
             "", exe[1:-1]),
            (UNINSTALL, "DisplayName", "Pisarel Viewer " + VERSION),
            (UNINSTALL, "DisplayVersion", VERSION),
            (UNINSTALL, "UninstallString",
             '"C:\\Program Files (x86)\\Pisarel Viewer\\uninstall.exe"'),
            (UNINSTALL, "QuietUninstallString",
             '"C:\\windows\\system32\\cmd.exe" /c copy /y '
             '"C:\\Program Files (x86)\\Pisarel Viewer\\uninstall.exe" '
             '"%TEMP%\\pisarel-viewer-uninstall.exe" >nul && '
             '"%TEMP%\\pisarel-viewer-uninstall.exe" /S '
             '_?=C:\\Program Files (x86)\\Pisarel Viewer'),
            (UNINSTALL, "InstallLocation", "C:\\Program Files (x86)\\Pisarel Viewer"),
        ]
        for key, name, data in table:
            self.assertEqual(self.registry.get(key.lower(), {}).get(name), data, key + " " + name)

    def test_1_leaves_the_txt_default_alone(self):
        key = (CLASSES + "\\.txt").lower()
        self.assertEqual(self.registry.get(key, {}), self.registry_before.get("/reg:32 " + key, {}))

    def test_2_a_psr_opened_through_the_association_starts_the_viewer_on_it(self):
        with tempfile.TemporaryDirectory() as folder:
            document = os.path.join(folder, "letter.psr")
            shutil.copy(os.path.join(TOP, "examples", "sample.psr"), document)
            env = wine_environment()
            installed = "C:\\Program Files (x86)\\Pisarel Viewer\\PisarelViewer.exe"
            # As Explorer opens a document: ShellExecute's open verb, by the file's type.
            through_association = picture_of(["wine", "start", windows_path(document)], env)
            direct = picture_of(["wine", installed, windows_path(document)], env)
            empty = picture_of(["wine", installed], env)
        self.assertEqual(through_association, direct)
        self.assertNotEqual(through_association, empty)

    def test_3_uninstalls_silently_leaving_the_prefix_as_it_was(self):
        command = self.registry[UNINSTALL.lower()]["QuietUninstallString"]
        # Run as Windows runs the string, from a batch file of that one line, which waits
        # for the command to end.
        with tempfile.TemporaryDirectory() as folder:
            batch = os.path.join(folder, "uninstall.bat")
            with open(batch, "w", newline="\r\n") as f:
                f.write("@" + command + "\n")
            wine("cmd", "/c", windows_path(batch))
        # Finished when it returns: nothing is waited for.
        self.assertFalse(os.path.exists(self.folder))
        self.assertEqual(sorted(drive_files() ^ self.files_before), [])
        after = registry_snapshot()
        changed = sorted(k for k in set(after) | set(self.registry_before)
                         if after.get(k) != self.registry_before.get(k))
        self.assertEqual(changed, [])


if __name__ == "__main__":
    unittest.main()
