"""The window's view against the software raster's picture: a table of documents, window sizes
and positions, at a desktop scale of 1 and 2, under GSK's Cairo and OpenGL renderers (Mesa's
llvmpipe on the private display), and the zoom."""
import os
import tempfile
import unittest

from gtk_window import TOP, LINE_HEIGHT, Viewer, numbered_document

SAMPLE = os.path.join(TOP, "examples", "sample.psr")
SAMPLE_TEXT = os.path.join(TOP, "examples", "sample.txt")


class ViewPictureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.numbered = numbered_document(cls.folder.name, 500)
        cls.empty = os.path.join(cls.folder.name, "empty.txt")
        open(cls.empty, "wb").close()

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def check(self, viewer, document, top):
        self.assertEqual(viewer.view_matches(document, top), "")

    def test_the_view_is_the_windows_picture_at_every_scale_and_renderer(self):
        # (document, window sizes, keys pressed before each look, the top line they reach)
        cases = [
            (SAMPLE, [(800, 600), (640, 480)], [((), 0), (("Down", "Down"), 2)]),
            (SAMPLE_TEXT, [(900, 500)], [((), 0), (("End",), None)]),
            (self.numbered, [(700, 400)], [(("Page_Down",), "page"), (("End", "Up"), 499)]),
            (self.empty, [(640, 300)], [((), 0)]),
        ]
        for scale in (1, 2):
            for renderer in ("cairo", "gl"):
                for document, sizes, looks in cases:
                    with self.subTest(scale=scale, renderer=renderer,
                                      document=os.path.basename(document)):
                        with Viewer([document], scale=scale, renderer=renderer) as viewer:
                            for width, height in sizes:
                                area = viewer.resize(width * scale, height * scale)
                                visible = area[3] // scale // LINE_HEIGHT
                                for keys, top in looks:
                                    if keys:
                                        viewer.key(*keys)
                                    if top == "page":
                                        top = visible - 1
                                    if top is None:
                                        top = line_count(document)
                                    self.assertEqual(viewer.view_matches(document, top, area),
                                                     "")
                                    viewer.key("Home")
                                    self.assertEqual(viewer.view_matches(document, 0, area), "")
                            self.assertEqual(viewer.close(), 0)

    def test_zoom_steps_whole_numbers_and_back(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                with Viewer([SAMPLE], scale=scale) as viewer:
                    area = viewer.view_area()
                    viewer.key("ctrl+plus")
                    viewer.zoom = 2
                    self.assertEqual(viewer.view_matches(SAMPLE, 0, area), "")
                    # Down after each step: its line shows once the step has been taken.
                    viewer.key("ctrl+plus", "ctrl+minus", "Down")
                    self.assertEqual(viewer.view_matches(SAMPLE, 1, area), "")
                    viewer.key("ctrl+0", "Up")
                    viewer.zoom = 1
                    self.assertEqual(viewer.view_matches(SAMPLE, 0, area), "")
                    # Never below the window's own size.
                    viewer.key("ctrl+minus", "Down")
                    self.assertEqual(viewer.view_matches(SAMPLE, 1, area), "")
                    self.assertEqual(viewer.close(), 0)


def line_count(path):
    with open(path, "rb") as f:
        return f.read().count(b"\n")


if __name__ == "__main__":
    unittest.main()
