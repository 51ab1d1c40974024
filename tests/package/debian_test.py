"""The Debian package of tools/package.sh: its contents and control fields, lintian and
desktop-file-validate; then installed on this machine with dpkg (as root): the MIME type of
*.psr files, and the launcher run on the private display of tools/wine-env.sh in a locale that
is not Russian, on a document whose name has Russian letters. The package is purged again at
the end."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from desktop import PACKAGE_DIR, TOP, picture_of, project_version, run

VERSION = project_version()
DEB = os.path.join(PACKAGE_DIR, "pisarel-viewer_%s_amd64.deb" % VERSION)
WITH_CONVERTER = os.path.exists(os.path.join(TOP, "src", "convert", "CMakeLists.txt"))
MIME_TYPE = "application/x-pisarel-document"


def expected_files():
    """The package's files and their modes."""
    files = {
        "usr/bin/pisarel-viewer": "-rwxr-xr-x",
        "usr/lib/pisarel-viewer/PisarelViewer.exe": "-rw-r--r--",
        "usr/share/applications/pisarel-viewer.desktop": "-rw-r--r--",
        "usr/share/mime/packages/pisarel-viewer.xml": "-rw-r--r--",
        "usr/share/man/man1/pisarel-viewer.1.gz": "-rw-r--r--",
        "usr/share/doc/pisarel-viewer/copyright": "-rw-r--r--",
        "usr/share/doc/pisarel-viewer/changelog.gz": "-rw-r--r--",
    }
    for n in range(10):
        files["usr/lib/pisarel-viewer/FONTS/font%d.fnt" % n] = "-rw-r--r--"
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        files["usr/share/icons/hicolor/%dx%d/apps/pisarel-viewer.png" % (size, size)] = \
            "-rw-r--r--"
    if WITH_CONVERTER:
        files["usr/bin/pisarel-convert"] = "-rwxr-xr-x"
        files["usr/share/man/man1/pisarel-convert.1.gz"] = "-rw-r--r--"
        files["usr/lib/pisarel-viewer/pisarel-convert-pdf.so"] = "-rw-r--r--"
    return files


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
    def test_holds_the_program_launcher_desktop_files_and_icons(self):
        found = {}
        for line in run(["dpkg-deb", "--contents", DEB]).splitlines():
            mode, owner, _, _, _, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", path)
            if not mode.startswith("d"):
                found[path[2:]] = mode
        self.assertEqual(found, expected_files())
        with tempfile.TemporaryDirectory() as folder:
            run(["dpkg-deb", "-x", DEB, folder])
            with open(os.path.join(folder, "usr/lib/pisarel-viewer/PisarelViewer.exe"), "rb") as a, \
                    open(os.path.join(TOP, "build/windows/src/viewer/PisarelViewer.exe"),
                         "rb") as b:
                self.assertEqual(a.read(), b.read())
            run(["desktop-file-validate",
                 os.path.join(folder, "usr/share/applications/pisarel-viewer.desktop")])
            run(["sh", "-n", os.path.join(folder, "usr/bin/pisarel-viewer")])

    def test_control_fields(self):
        def field(name):
            return run(["dpkg-deb", "--field", DEB, name]).strip()

        self.assertEqual(field("Package"), "pisarel-viewer")
        self.assertEqual(field("Version"), VERSION)
        self.assertEqual(field("Architecture"), "amd64")
        depends = [d.strip() for d in field("Depends").split(",")]
        # A 32-bit Windows program: Wine's 32-bit half (wine32:i386) runs it.
        for package in ("wine", "wine32", "locales"):
            self.assertIn(package, depends)
        if WITH_CONVERTER:
            self.assertTrue(any(d.startswith("libc6 ") for d in depends), depends)

    def test_lintian_passes(self):
        run(["lintian", "--fail-on", "error,warning", DEB])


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

    def test_launcher_options(self):
        self.assertEqual(run(["pisarel-viewer", "--version"]), "pisarel-viewer %s\n" % VERSION)
        self.assertIn("usage: pisarel-viewer [DOCUMENT]", run(["pisarel-viewer", "--help"]))
        for arguments in (["a.psr", "b.psr"], ["--unknown"]):
            result = subprocess.run(["pisarel-viewer"] + arguments, capture_output=True)
            self.assertEqual(result.returncode, 2, arguments)
            self.assertIn(b"usage:", result.stderr, arguments)

    def test_launcher_opens_a_russian_named_document_in_a_non_russian_locale(self):
        home = os.path.join(self.folder, "home")
        data = os.path.join(self.folder, "data")
        os.makedirs(home)
        env = {"PATH": os.environ["PATH"], "HOME": home, "DISPLAY": os.environ["DISPLAY"],
               "LANG": "C.UTF-8", "XDG_DATA_HOME": data}
        russian = self.document("Письмо.psr")
        latin = self.document("letter.psr")
        # The first start makes the locale and the Wine prefix.
        start = time.monotonic()
        through_russian_name = picture_of(["pisarel-viewer", russian], env)
        first_start = time.monotonic() - start
        same_document = picture_of(["pisarel-viewer", latin], env)
        none = picture_of(["pisarel-viewer"], env)
        self.assertEqual(through_russian_name, same_document)
        self.assertNotEqual(through_russian_name, none)
        print("(first start and picture %.1f s)" % first_start, end=" ", flush=True)

        own = os.path.join(data, "pisarel-viewer")
        with open(os.path.join(own, "wine", "system.reg")) as f:
            self.assertIn("#arch=win32", f.read(2000))
        self.assertTrue(os.path.exists(os.path.join(own, "locale", "ru_RU.UTF-8", "LC_CTYPE")))
        # Nothing in the user's own Wine prefix or desktop menus.
        self.assertFalse(os.path.exists(os.path.join(home, ".wine")))
        self.assertFalse(os.path.exists(os.path.join(data, "applications")))


if __name__ == "__main__":
    unittest.main()
