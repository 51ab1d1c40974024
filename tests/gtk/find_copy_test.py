"""Find and copy as a user does them: Ctrl+F and a text typed into the search bar, found from
the line below the top line, "Не найдено" when there is no more; Ctrl+A and Ctrl+C, and a
selection dragged with the mouse, read back from the X clipboard as Unicode."""
import os
import subprocess
import tempfile
import time
import unittest

from gtk_window import (TOP, CELL_WIDTH, LINE_HEIGHT, Viewer, numbered_document, window_shot,
                        xdotool)

SAMPLE = os.path.join(TOP, "examples", "sample.psr")


def clipboard(expected, seconds=10):
    """The clipboard's text once it is expected, or what it holds when it has not become that
    within seconds (the copy is taken after the keys reach the window)."""
    end = time.monotonic() + seconds
    while True:
        text = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                              timeout=10).stdout.decode("utf-8")
        if text == expected or time.monotonic() > end:
            return text
        time.sleep(0.05)


def open_find_bar(viewer):
    """Ctrl+F, and the view's place once the search bar above it shows."""
    plain = viewer.view_area()
    viewer.key("ctrl+f")
    return viewer.settled(lambda shot: (area := viewer.view_area(shot))[1] > plain[1] and area,
                          "the search bar")


def first_line_holding(path, needle, first):
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")[:-1]
    for k in range(first, len(lines)):
        if needle in lines[k]:
            return k
    return -1


class FindTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.numbered = numbered_document(cls.folder.name, 1000)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_find_moves_the_match_to_the_top_and_says_when_there_is_none(self):
        with Viewer([self.numbered]) as viewer:
            plain = viewer.view_area()
            area = open_find_bar(viewer)
            bar_rows = (area[1] - 45, area[1] - 5)
            viewer.type(" 500")
            viewer.key("Return")
            self.assertEqual(viewer.view_matches(self.numbered, 500, area), "")
            before = window_shot(viewer.window)

            def bar(shot):
                return [shot.row(y, 0, shot.width) for y in range(*bar_rows)]
            # From the line below the top: no second match; the bar says so and the view stays.
            viewer.key("Return")
            viewer.wait_for(lambda shot: bar(shot) != bar(before), "the bar's word")
            self.assertEqual(viewer.view_matches(self.numbered, 500, area), "")
            # Esc closes the bar and the keys scroll the view again.
            viewer.key("Escape")
            viewer.wait_for(lambda shot: viewer.view_area(shot) == plain, "the bar to close")
            viewer.key("Down")
            self.assertEqual(viewer.view_matches(self.numbered, 501, plain), "")
            self.assertEqual(viewer.close(), 0)

    def test_find_takes_russian_text_as_the_documents_cp866_bytes(self):
        word = "Подчёркивание"
        top = first_line_holding(SAMPLE, word.encode("cp866"), 1)
        self.assertGreater(top, 0)
        with Viewer([SAMPLE]) as viewer:
            area = open_find_bar(viewer)
            viewer.type(word)
            viewer.key("Return")
            self.assertEqual(viewer.view_matches(SAMPLE, top, area), "")
            self.assertEqual(viewer.close(), 0)


class CopyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.numbered = numbered_document(cls.folder.name, 50)
        with open(cls.numbered, "rb") as f:
            cls.lines = f.read().decode("cp866").split("\n")[:-1]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_select_all_and_copy_give_the_documents_text(self):
        with Viewer([self.numbered]) as viewer:
            viewer.key("ctrl+a", "ctrl+c")
            expected = "\n".join(self.lines)
            self.assertEqual(clipboard(expected), expected)
            self.assertEqual(viewer.close(), 0)

    def test_a_dragged_selection_copies_its_cells(self):
        with Viewer([self.numbered]) as viewer:
            x, y, _, _ = viewer.view_area()

            def at(column, row):
                return str(x + column * CELL_WIDTH), str(y + row * LINE_HEIGHT + 9)

            xdotool("mousemove", "--window", viewer.window, *at(21, 1), "mousedown", "1")
            for step in range(1, 6):
                xdotool("mousemove", "--window", viewer.window, *at(21 + step, 1 + step // 2))
                time.sleep(0.03)
            xdotool("mouseup", "1")
            viewer.key("ctrl+c")
            expected = "\n".join([self.lines[1][21:], self.lines[2], self.lines[3][:26]])
            self.assertEqual(clipboard(expected), expected)
            self.assertEqual(viewer.close(), 0)


if __name__ == "__main__":
    unittest.main()
