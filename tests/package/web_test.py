"""The browser viewer's artefact of tools/package.sh: the web zip, which holds the site the web
preset builds, as it is, with the fonts' licence (the fonts are inside the module), the
project's licence and the notices of what the module carries of emscripten's libraries."""
import os
import unittest
import zipfile

from desktop import PACKAGE_DIR, TOP, project_version

VERSION = project_version()
SITE = os.path.join(TOP, "build", "web", "site")
# What the site cannot work without: the page, its script, the module, offline and install.
NEEDED = ["index.html", "main.js", "face.js", "pisarel_face.js", "pisarel_face.wasm", "sw.js",
          "manifest.webmanifest", "icon.svg"]


class WebZip(unittest.TestCase):
    def test_holds_the_built_site_as_it_is(self):
        path = os.path.join(PACKAGE_DIR, "pisarel-viewer-%s-web.zip" % VERSION)
        folder = "pisarel-viewer-%s-web/" % VERSION
        with zipfile.ZipFile(path) as archive:
            names = sorted(n[len(folder):] for n in archive.namelist() if n != folder)
            self.assertTrue(all(n.startswith(folder) for n in archive.namelist()))
            site = sorted(os.listdir(SITE))
            licences = ["FONTS-LICENSE", "LICENSE", "THIRD-PARTY-NOTICES.txt"]
            self.assertEqual(names, sorted(site + licences))
            notices = archive.read(folder + "THIRD-PARTY-NOTICES.txt").decode()
            for part in ["The Emscripten Authors", "musl", "LLVM Exceptions", "Apache License"]:
                self.assertIn(part, notices)
            for name in NEEDED:
                self.assertIn(name, names)
            for name in site:
                with open(os.path.join(SITE, name), "rb") as built:
                    self.assertEqual(archive.read(folder + name), built.read(), name)


if __name__ == "__main__":
    unittest.main()
