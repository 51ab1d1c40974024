"""The Debian package of tools/package.sh: its contents and control fields, lintian and
desktop-file-validate; then installed on this machine with dpkg (as root): the MIME type of
*.psr files, and the native viewer run on the private display of tools/wine-env.sh in a locale
that is not Russian, on a document whose name has Russian letters, with nothing of Wine's. The
package is purged again at the end."""
import fnmatch
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from desktop import (PACKAGE_DIR, TOP, look_at_viewer, native_window_picture, project_version,
                     release_facts, run, window_class)

VERSION = project_version()
DEB = os.path.join(PACKAGE_DIR, "pisarel-viewer_%s_amd64.deb" % VERSION)
WITH_CONVERTER = os.path.exists(os.path.join(TOP, "src", "convert", "CMakeLists.txt"))
MIME_TYPE = "application/x-pisarel-document"


def expected_files():
    """The package's files and their modes."""
    files = {
        "usr/bin/pisarel-viewer": "-rwxr-xr-x",
        "usr/share/applications/pisarel-viewer.desktop": "-rw-r--r--",
        "usr/share/mime/packages/pisarel-viewer.xml": "-rw-r--r--",
        "usr/share/man/man1/pisarel-viewer.1.gz": "-rw-r--r--",
        "usr/share/doc/pisarel-viewer/copyright": "-rw-r--r--",
        "usr/share/doc/pisarel-viewer/changelog.gz": "-rw-r--r--",
    }
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        files["usr/share/icons/hicolor/%dx%d/apps/pisarel-viewer.png" % (size, size)] = \
            "-rw-r--r--"
    if WITH_CONVERTER:
        files["usr/bin/pisarel-convert"] = "-rwxr-xr-x"
        files["usr/share/man/man1/pisarel-convert.1.gz"] = "-rw-r--r--"
        files["usr/lib/pisarel-viewer/pisarel-convert-pdf.so"] = "-rw-r--r--"
        files["usr/bin/pisarel-search"] = "-rwxr-xr-x"
        files["usr/share/man/man1/pisarel-search.1.gz"] = "-rw-r--r--"
    return files


def deb822(text):
    """The paragraphs of a Debian control-style file as {field: value}, continuation lines
    kept as they are."""
    found = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields = {}
        for line in block.split("\n"):
            if line[:1] in (" ", "\t"):
                fields[name] += "\n" + line
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        found.append(fields)
    return found


def licence_names(expression):
    """The licences an expression such as "Expat and BSD-3-clause" or "GPL-3+ with
    GCC-exception-3.1" names (the exception belongs to the licence it follows)."""
    return [name.strip() for name in re.split(r"\s+(?:and|or)\s+", expression, flags=re.I)]


def files_licence(paragraphs, path):
    """The licence of a file of the source tree: the last Files paragraph whose patterns
    match it decides."""
    licence = None
    for paragraph in paragraphs:
        if "Files" in paragraph and any(fnmatch.fnmatchcase(path, pattern)
                                        for pattern in paragraph["Files"].split()):
            licence = paragraph["License"].split("\n")[0]
    return licence


def deb_file(path):
    """A file of the package, as text."""
    with tempfile.TemporaryDirectory() as folder:
        run(["dpkg-deb", "-x", DEB, folder])
        with open(os.path.join(folder, path), encoding="utf-8") as f:
            return f.read()


def dpkg(*arguments):
    """dpkg, waiting while another package tool holds its lock."""
    end = time.monotonic() + 600
    while True:
        result = subprocess.run(["dpkg"] + list(arguments), capture_output=True, text=True,
                                env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        if result.returncode == 0 or "lock" not in result.stderr or time.monotonic() > end:
            return result
        time.sleep(2)


def installed():
    return subprocess.run(["dpkg-query", "-W", "-f=${Status}", "pisarel-viewer"],
                          capture_output=True, text=True).stdout == "install ok installed"


class PackageFile(unittest.TestCase):
    def test_holds_the_programs_desktop_files_and_icons(self):
        found = {}
        for line in run(["dpkg-deb", "--contents", DEB]).splitlines():
            mode, owner, _, _, _, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", path)
            if not mode.startswith("d"):
                found[path[2:]] = mode
        self.assertEqual(found, expected_files())
        with tempfile.TemporaryDirectory() as folder:
            run(["dpkg-deb", "-x", DEB, folder])
            # The native program, no launcher script.
            with open(os.path.join(folder, "usr/bin/pisarel-viewer"), "rb") as f:
                self.assertEqual(f.read(4), b"\x7fELF")
            run(["desktop-file-validate",
                 os.path.join(folder, "usr/share/applications/pisarel-viewer.desktop")])

    def test_control_fields(self):
        def field(name):
            return run(["dpkg-deb", "--field", DEB, name]).strip()

        self.assertEqual(field("Package"), "pisarel-viewer")
        self.assertEqual(field("Version"), VERSION)
        self.assertEqual(field("Architecture"), "amd64")
        depends = [d.strip() for d in field("Depends").split(",")]
        names = [d.split()[0] for d in depends]
        # GTK 4 runs the viewer; nothing of Wine's, nor a locale to make.
        self.assertIn("libgtk-4-1", names)
        self.assertIn("libc6", names)
        for package in ("wine", "wine32", "wine64", "locales"):
            self.assertNotIn(package, names)
        # The search's index is a Xapian database.
        self.assertTrue(any(n.startswith("libxapian") for n in names), names)
        # A machine that serves an index to others runs Xapian's servers.
        self.assertEqual(field("Suggests"), "xapian-tools")

    def test_lintian_passes(self):
        run(["lintian", "--fail-on", "error,warning", DEB])

    def test_lintian_has_no_information_tags_either(self):
        # Hardening among them: fortified calls, full RELRO, bind now, PIE.
        self.assertEqual(run(["lintian", "--display-info", "--fail-on", "error,warning,info",
                              DEB]), "")

    def test_copyright_is_machine_readable_and_covers_what_the_programs_hold(self):
        paragraphs = deb822(deb_file("usr/share/doc/pisarel-viewer/copyright"))
        header = paragraphs[0]
        self.assertEqual(header["Format"],
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        texts = {p["License"].split("\n")[0] for p in paragraphs[1:]
                 if "Files" not in p and "\n" in p["License"]}
        named = set()
        for paragraph in paragraphs[1:]:
            self.assertTrue("License" in paragraph, paragraph)
            if "Files" in paragraph:
                self.assertTrue(paragraph["Copyright"], paragraph["Files"])
                named.update(licence_names(paragraph["License"].split("\n")[0]))
        # The header names what the programs hold by their licences' short names.
        comment = " ".join(header["Comment"].split())
        named.update(re.findall(r"\(([\w.+-]+(?: with [\w.+-]+)?)[,;)]", comment))
        self.assertEqual(named - texts, set())
        for path, licence in [
            ("src/viewer/window.cpp", "Expat"),
            ("tools/package.sh", "Expat"),
            ("FONTS/font0.fnt", "X11-Bolkhovityanov"),
            ("FONTS/font4.fnt", "OFL-1.1"),
            ("FONTS/font5.fnt", "OFL-1.1"),
            ("src/convert/main.cpp", "Expat and BSD-3-clause"),
            ("src/search_command/main.cpp", "Expat and BSD-3-clause"),
        ]:
            self.assertEqual(files_licence(paragraphs, path), licence, path)
        for part in ("mingw-w64 runtime", "winpthreads", "libstdc++", "CLI11", "qpdf", "libpng",
                     "zlib", "PCRE2"):
            self.assertIn(part, comment)
        self.assertIn("GPL-3+ with GCC-exception-3.1", texts)

    def test_man_page_says_the_keys_exit_status_environment_and_files(self):
        with tempfile.TemporaryDirectory() as folder:
            run(["dpkg-deb", "-x", DEB, folder])
            page = os.path.join(folder, "usr/share/man/man1/pisarel-viewer.1.gz")
            text = run(["man", "-l", page], env=dict(os.environ, MANWIDTH="200", LANG="C.UTF-8"))
        for heading in ("KEYS", "EXIT STATUS", "ENVIRONMENT", "FILES"):
            self.assertRegex(text, r"(?m)^%s$" % heading)
        for said in ("DISPLAY", "WAYLAND_DISPLAY", "GDK_SCALE", "Ctrl+F", "Margins tab",
                     "~/.config/pisarel-viewer/print.ini"):
            self.assertIn(said, text)
        self.assertNotIn("Wine", text)


class InstalledPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("installing the package needs root")
        if installed():
            raise unittest.SkipTest("pisarel-viewer is installed on this machine already; "
                                    "it is left as it is")
        result = dpkg("-i", DEB)
        if result.returncode != 0:
            dpkg("--purge", "pisarel-viewer")
            raise AssertionError("dpkg -i failed:\n" + result.stdout + result.stderr)
        cls.folder = tempfile.mkdtemp()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)
        result = dpkg("--purge", "pisarel-viewer")
        if result.returncode != 0 or installed():
            raise AssertionError("dpkg --purge failed:\n" + result.stdout + result.stderr)
        if os.path.exists("/usr/lib/pisarel-viewer") or os.path.exists(
                "/usr/share/mime/application/x-pisarel-document.xml"):
            raise AssertionError("files left after dpkg --purge")

    def document(self, name):
        path = os.path.join(self.folder, name)
        shutil.copy(os.path.join(TOP, "examples", "sample.psr"), path)
        return path

    def test_psr_files_have_the_mime_type_opened_by_the_viewer(self):
        for name in ("letter.psr", "LETTER.PSR", "Письмо.psr"):
            self.assertEqual(run(["xdg-mime", "query", "filetype", self.document(name)]).strip(),
                             MIME_TYPE, name)
        self.assertEqual(run(["xdg-mime", "query", "default", MIME_TYPE]).strip(),
                         "pisarel-viewer.desktop")

    @unittest.skipUnless(WITH_CONVERTER, "no converter in this tree")
    def test_converter_runs(self):
        text = run(["pisarel-convert", "--to", "txt", "-o", "-", self.document("sample.psr")])
        self.assertIn("ПИСАРЕЛЬ", text)
        # The PDF writer, a module, is found where the package put it.
        pdf = subprocess.run(["pisarel-convert", "--to", "pdf", "-o", "-",
                              self.document("sample.psr")], capture_output=True, check=True)
        self.assertTrue(pdf.stdout.startswith(b"%PDF-"), pdf.stderr)
        run(["man", "-w", "pisarel-convert"])

    @unittest.skipUnless(WITH_CONVERTER, "no search in this tree")
    def test_search_runs(self):
        # The sample's words as a reader sees them, found through its markup.
        found = subprocess.run(["pisarel-search", "-c", "писарель", self.document("sample.psr")],
                               capture_output=True, text=True)
        self.assertEqual(found.returncode, 0, found.stderr)
        self.assertRegex(found.stdout, r"sample\.psr:[1-9]")
        # The same words through an index of a folder, and a query of it.
        archive = os.path.join(self.folder, "archive")
        os.mkdir(archive)
        shutil.copy(self.document("sample.psr"), archive)
        database = os.path.join(self.folder, "archive.db")
        run(["pisarel-search", "index", archive, "--db", database, "-q"])
        listed = run(["pisarel-search", "query", "--db", database, "--json", "писарель"])
        self.assertIn('"path":"%s"' % os.path.realpath(os.path.join(archive, "sample.psr")),
                      listed)
        run(["man", "-w", "pisarel-search"])

    def test_options(self):
        self.assertEqual(run(["pisarel-viewer", "--version"]), "pisarel-viewer %s\n" % VERSION)
        self.assertIn("usage: pisarel-viewer [DOCUMENT]", run(["pisarel-viewer", "--help"]))
        for arguments in (["a.psr", "b.psr"], ["--unknown"]):
            result = subprocess.run(["pisarel-viewer"] + arguments, capture_output=True)
            self.assertEqual(result.returncode, 2, arguments)
            self.assertIn(b"usage:", result.stderr, arguments)

    def user(self, name):
        """The environment of a user with a home and a data folder of their own, in a locale
        that is not Russian."""
        home = os.path.join(self.folder, name, "home")
        os.makedirs(home, exist_ok=True)
        return {"PATH": os.environ["PATH"], "HOME": home, "DISPLAY": os.environ["DISPLAY"],
                "LANG": "C.UTF-8", "XDG_DATA_HOME": os.path.join(self.folder, name, "data"),
                "XDG_CONFIG_HOME": os.path.join(self.folder, name, "config"),
                "GTK_A11Y": "none"}

    def look(self, arguments, env):
        """The title, the picture below the header bar and what was said on standard error of
        the viewer started on arguments, and whether it started any other program."""
        def title_picture_children(window):
            picture = native_window_picture(window)
            pid = run(["xdotool", "getwindowpid", window]).strip()
            children = [entry for entry in os.listdir("/proc") if entry.isdigit() and
                        parent_of(entry) == pid]
            title = run(["xdotool", "getwindowname", window]).strip()
            width = int(re.search(r"WIDTH=(\d+)", run(["xdotool", "getwindowgeometry",
                                                          "--shell", window])).group(1))
            return title, picture[3 * width * 60:], children
        (title, picture, children), said = look_at_viewer(["pisarel-viewer"] + arguments,
                                                          title_picture_children, env,
                                                          native=True)
        return title, picture, said, children

    def test_opens_a_russian_named_document_in_a_non_russian_locale_without_wine(self):
        env = self.user("first")
        russian = self.document("Письмо.psr")
        latin = self.document("letter.psr")
        start = time.monotonic()
        title, through_russian_name, said, children = self.look([russian], env)
        first_start = time.monotonic() - start
        print("(first start and picture %.1f s)" % first_start, end=" ", flush=True)
        self.assertEqual(title, "Письмо.psr — Pisarel Viewer")
        self.assertNotRegex(said, r"(?m)^pisarel-viewer: ")
        # The program itself: no other program (Wine's among them) started for it.
        self.assertEqual(children, [])
        _, same_document, _, _ = self.look([latin], env)
        _, none, _, _ = self.look([], env)
        self.assertEqual(through_russian_name, same_document)
        self.assertNotEqual(through_russian_name, none)
        # Nothing of Wine's in the user's folders.
        self.assertFalse(os.path.exists(os.path.join(env["HOME"], ".wine")))
        self.assertFalse(os.path.exists(os.path.join(env["XDG_DATA_HOME"], "pisarel-viewer")))
        self.assertFalse(os.path.exists(os.path.join(env["XDG_DATA_HOME"], "applications")))

    def test_without_a_display_says_why(self):
        env = self.user("no display")
        del env["DISPLAY"]
        result = subprocess.run(["pisarel-viewer", self.document("letter.psr")], env=env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("pisarel-viewer: no display to show the window on (neither DISPLAY nor "
                      "WAYLAND_DISPLAY is set)", result.stderr)
        self.assertFalse(os.path.exists(env["XDG_DATA_HOME"]))

    def test_says_what_is_wrong_with_a_document_in_its_empty_window(self):
        env = self.user("reader")
        folder = os.path.join(self.folder, "folder.psr")
        os.makedirs(folder, exist_ok=True)
        _, empty, _, _ = self.look([], env)
        for path, said in [(os.path.join(self.folder, "missing.psr"), "не найден"),
                           (folder, "это папка, а не документ")]:
            title, picture, errors, _ = self.look([path], env)
            self.assertIn(said, errors)
            self.assertIn(os.path.basename(path), title)
            # The reason shows above the view.
            self.assertNotEqual(picture, empty, path)

    def test_window_class_is_the_desktop_entry_startup_class(self):
        with open("/usr/share/applications/pisarel-viewer.desktop") as f:
            startup = re.search(r"^StartupWMClass=(.*)$", f.read(), re.MULTILINE).group(1)
        names, _ = look_at_viewer(["pisarel-viewer"], window_class, self.user("reader"),
                                  native=True)
        # The instance and the class name; desktops match StartupWMClass against the class.
        self.assertEqual(names[1], startup, names)


def parent_of(pid):
    try:
        with open("/proc/%s/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[1]
    except OSError:
        return None


if __name__ == "__main__":
    unittest.main()
