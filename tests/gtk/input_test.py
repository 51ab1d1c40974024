"""The window's input, sent as real X events: the scrolling keys (and that other keys do nothing),
the wheel over the view and over the scroll bar, a drag of the scroll bar's thumb through a
document of 100,000 lines, and the ways the window closes."""
import tempfile
import time
import unittest

import gtk_window
from gtk_window import LINE_HEIGHT, Viewer, numbered_document, top_line_number, xdotool


class InputTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.numbered = numbered_document(cls.folder.name, 1000)
        cls.long = numbered_document(cls.folder.name, 100000, "long.txt")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_keys_move_the_top_line_as_the_window_does(self):
        with Viewer([self.numbered]) as viewer:
            area = viewer.resize(700, 400)
            page = area[3] // LINE_HEIGHT - 1
            steps = [
                ("Down", 1), ("Down", 2), ("Up", 1), ("Page_Down", 1 + page),
                ("Page_Up", 1), ("Page_Up", 0), ("Up", 0), ("End", 1000), ("Down", 1000),
                ("Page_Down", 1000), ("Up", 999), ("Home", 0),
                # Keys the window has no use for.
                ("Right", 0), ("Left", 0), ("a", 0), ("space", 0), ("Return", 0), ("F2", 0),
                ("KP_Next", page), ("KP_Home", 0),
            ]
            for key, top in steps:
                with self.subTest(key=key):
                    viewer.key(key)
                    self.assertEqual(viewer.view_matches(self.numbered, top, area), "")
            self.assertEqual(viewer.close(("ctrl+q",)), 0)

    def test_a_wheel_notch_is_one_line_over_the_view_and_the_scroll_bar(self):
        with Viewer([self.numbered]) as viewer:
            x, y, width, height = viewer.resize(700, 400)
            scroll_bar_x = x + width + 6
            for where, button, top in [((x + 100, y + 100), 5, 1), ((x + 100, y + 100), 5, 2),
                                       ((scroll_bar_x, y + height // 2), 5, 3),
                                       ((scroll_bar_x, y + height // 2), 4, 2),
                                       ((x + 300, y + 50), 4, 1), ((x + 300, y + 50), 4, 0),
                                       ((x + 300, y + 50), 4, 0)]:
                with self.subTest(where=where, button=button):
                    viewer.click(*where, button=button)
                    self.assertEqual(viewer.view_matches(self.numbered, top, (x, y, width,
                                                                              height)), "")
            self.assertEqual(viewer.close(), 0)

    def test_the_thumb_reaches_every_part_of_a_long_document(self):
        with Viewer([self.long]) as viewer:
            area = x, y, width, height = viewer.resize(700, 400)
            bar = str(x + width + 6)

            def drag(from_y, to_y):
                xdotool("mousemove", "--window", viewer.window, bar, str(from_y), "mousedown",
                        "1")
                for k in range(1, 11):
                    xdotool("mousemove", "--window", viewer.window, bar,
                            str(from_y + (to_y - from_y) * k // 10))
                    time.sleep(0.02)
                xdotool("mouseup", "1")

            # The thumb from the top to below the bar's end: the last place, past the last line.
            drag(y + 4, y + height + 40)
            self.assertEqual(viewer.view_matches(self.long, 100000, area), "")
            # From there to the middle of the bar: a line near the middle of the document.
            drag(y + height - 4, y + height // 2)
            top = viewer.settled(lambda shot: top_line_number(shot, area, 1), "the thumb's line")
            self.assertLess(abs(top - 50000), 15000)
            self.assertEqual(viewer.view_matches(self.long, top, area), "")
            # A notch and a key go on from the line the thumb left.
            viewer.key("Down")
            self.assertEqual(viewer.view_matches(self.long, top + 1, area), "")
            drag(y + height // 2, y - 40)
            self.assertEqual(viewer.view_matches(self.long, 0, area), "")
            self.assertEqual(viewer.close(), 0)

    def test_the_window_closes_by_its_keys_and_its_close_button(self):
        for keys in [("ctrl+w",), ("ctrl+q",)]:
            with self.subTest(keys=keys):
                with Viewer([self.numbered]) as viewer:
                    self.assertEqual(viewer.close(keys), 0)
        with Viewer([self.numbered]) as viewer:
            width = gtk_window.window_geometry(viewer.window)["WIDTH"]
            # The header bar's close button, at its right end.
            viewer.click(width - 26, 25)
            viewer.process.wait(10)
            self.assertEqual(viewer.process.returncode, 0)


if __name__ == "__main__":
    unittest.main()
