"""Find and copy as a user does them: Ctrl+F and a text typed into the search bar, Enter and
Shift+Enter through the matches (the text a reader sees, case-blind unless asked, round the
ends), every match on the screen marked over the view; Ctrl+A and Ctrl+C, and a selection
dragged with the mouse, read back from the X clipboard as Unicode."""
import os
import re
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


class FindTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.numbered = numbered_document(cls.folder.name, 1000)
        # Words split by a font's code and in either case, below a screenful of other lines.
        cls.words = os.path.join(cls.folder.name, "words.psr")
        with open(cls.words, "wb") as f:
            for k in range(60):
                f.write(("строка %d\r\n" % k).encode("cp866"))
            f.write("При".encode("cp866") + b"\xff1" + "вет, мир\r\n".encode("cp866"))
            f.write("привет\r\n".encode("cp866"))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_enter_and_shift_enter_step_through_the_matches_marked_on_the_screen(self):
        # " 50" is in lines 50 and 500 ... 509, cells 20 to 23 of each.
        with Viewer([self.numbered]) as viewer:
            plain = viewer.view_area()
            area = open_find_bar(viewer)
            bar_rows = (area[1] - 45, area[1] - 5)

            def bar(shot):
                return [shot.row(y, 0, shot.width) for y in range(*bar_rows)]
            viewer.type(" 50")
            # (keys, the top line, the current match's line); each step's bar says its place
            # among the 11 matches ("1 из 11"), and round the end that it went round.
            steps = [("Return", 50, 50), ("Return", 500, 500), ("Return", 500, 501),
                     ("shift+Return", 500, 500), ("shift+Return", 50, 50),
                     # Round the end; the last match is off the screen.
                     ("shift+Return", 509, 509), ("Return", 50, 50)]
            said = []
            for key, top, current in steps:
                with self.subTest(key=key, top=top, current=current):
                    before = bar(window_shot(viewer.window))
                    viewer.key(key)
                    marks = [(line - top, 20, 23, line == current)
                             for line in [50] + list(range(500, 510))
                             if 0 <= line - top < area[3] // LINE_HEIGHT - 1]
                    self.assertEqual(viewer.view_matches(self.numbered, top, area, marks=marks),
                                     "")
                    said.append(viewer.wait_for(lambda shot: bar(shot) != before and bar(shot),
                                                "the bar's word"))
            # The same place says the same, the same place after going round does not.
            self.assertEqual(said[3], said[1])
            self.assertEqual(said[4], said[0])
            self.assertNotEqual(said[6], said[0])
            # A text in no line: the bar says so and the view stays, with no marks.
            viewer.key("ctrl+a")
            viewer.type("нет такого")
            before = window_shot(viewer.window)
            viewer.key("Return")
            viewer.wait_for(lambda shot: bar(shot) != bar(before), "the bar's word")
            self.assertEqual(viewer.view_matches(self.numbered, 50, area), "")
            # Esc closes the bar and the keys scroll the view again.
            viewer.key("Escape")
            viewer.wait_for(lambda shot: viewer.view_area(shot) == plain, "the bar to close")
            viewer.key("Down")
            self.assertEqual(viewer.view_matches(self.numbered, 51, plain), "")
            self.assertEqual(viewer.close(), 0)

    def test_find_reads_the_text_a_reader_sees_case_blind_unless_asked(self):
        # (text, the case ticked, the line found, or None: none, the view staying at the top)
        cases = [("привет", False, 60), ("ПРИВЕТ", False, 60), ("привет", True, 61),
                 ("ПРИВЕТ", True, None), ("вет, м", False, 60), ("строка 12", False, 12)]
        for text, match_case, line in cases:
            with self.subTest(text=text, match_case=match_case):
                with Viewer([self.words]) as viewer:
                    plain = viewer.view_area()
                    open_find_bar(viewer)
                    if match_case:
                        # From the field over its two step buttons to the box, ticked.
                        viewer.key("Tab", "Tab", "Tab", "space", "shift+Tab", "shift+Tab",
                                   "shift+Tab")
                    viewer.type(text)
                    viewer.key("Return")
                    viewer.key("Escape")
                    viewer.wait_for(lambda shot: viewer.view_area(shot) == plain,
                                    "the bar to close")
                    top = 0 if line is None or line < plain[3] // LINE_HEIGHT - 1 else line
                    self.assertEqual(viewer.view_matches(self.words, top, plain), "")
                    self.assertEqual(viewer.close(), 0)


    def test_find_marks_russian_words_of_the_sample_through_its_markup(self):
        word = "Подчёркивание"
        # The sample's lines as a reader sees them: its markup codes take no cell, its hidden
        # lines are none of the document's.
        with open(SAMPLE, "rb") as f:
            seen = [re.sub(rb"\xff.", b"", line).decode("cp866")
                    for line in f.read().split(b"\n") if not line.startswith(b"\xff\xe8")]

        def marks(match_case, current, top):
            found = []
            for line, text in enumerate(seen):
                at = (text if match_case else text.lower()).find(
                    word if match_case else word.lower())
                if at >= 0 and line >= top:
                    self.assertNotIn("\t", text[:at])
                    found.append((line - top, at, at + len(word), line == current))
            return found
        # Case-blind the first is in line 3, on the screen; with the case, line 25, which is
        # not (whole) above the status, so the view takes it to the top.
        for match_case, current in [(False, 3), (True, 25)]:
            with self.subTest(match_case=match_case):
                with Viewer([SAMPLE]) as viewer:
                    area = open_find_bar(viewer)
                    if match_case:
                        viewer.key("Tab", "Tab", "Tab", "space", "shift+Tab", "shift+Tab",
                                   "shift+Tab")
                    viewer.type(word)
                    viewer.key("Return")
                    top = 0 if current < area[3] // LINE_HEIGHT - 1 else current
                    self.assertEqual(viewer.view_matches(SAMPLE, top, area,
                                                         marks=marks(match_case, current, top)),
                                     "")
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
