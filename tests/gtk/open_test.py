"""Opening documents: the command line, names that do not open (said in the window), the real
file chooser, reload keeping the position, the progress band of a long load and Esc keeping the
lines read, running out of memory, the title and the recent documents."""
import os
import subprocess
import tempfile
import time
import unittest

import gtk_window
from gtk_window import (PROGRAM, LINE_HEIGHT, Viewer, band_share, numbered_document,
                        top_line_number, wait_painted, wait_until, window_shot, windows_named)


class CommandLineTest(unittest.TestCase):
    def test_help_version_and_wrong_arguments(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)  # no window is needed for these
        for arguments, code, out in [(["--help"], 0, "usage: pisarel-viewer [DOCUMENT]"),
                                     (["-h"], 0, "usage: pisarel-viewer [DOCUMENT]"),
                                     (["--version"], 0, "pisarel-viewer 5."),
                                     (["--frobnicate"], 2, ""), (["a", "b"], 2, "")]:
            with self.subTest(arguments=arguments):
                result = subprocess.run([PROGRAM, *arguments], capture_output=True, text=True,
                                        env=env)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(out, result.stdout)


class OpenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.numbered = numbered_document(cls.folder.name, 1000)
        cls.empty = os.path.join(cls.folder.name, "empty.txt")
        open(cls.empty, "wb").close()

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_title_names_the_document(self):
        with Viewer([self.numbered]) as viewer:
            self.assertEqual(viewer.title(), "numbered.txt — Pisarel Viewer")
            viewer.close()
        with Viewer([]) as viewer:
            self.assertEqual(viewer.title(), "Pisarel Viewer")
            viewer.close()

    def test_a_name_that_does_not_open_leaves_the_window_empty_and_says_why(self):
        fifo = os.path.join(self.folder.name, "pipe")
        os.mkfifo(fifo)
        missing = os.path.join(self.folder.name, "нет такого.txt")
        cases = [(missing, "не найден"), (self.folder.name, "это папка"),
                 ("/dev/zero", "не файл на диске"), (fifo, "не файл на диске")]
        with Viewer([]) as plain:
            plain_area = plain.view_area()
            plain.close()
        for path, words in cases:
            with self.subTest(path=path):
                with Viewer([path]) as viewer:
                    area = viewer.view_area()
                    # The message line above the view pushes it down.
                    self.assertGreater(area[1], plain_area[1])
                    self.assertEqual(viewer.view_matches(self.empty, 0, area), "")
                    self.assertIn(words, viewer.stderr())
                    self.assertIn(os.path.basename(path), viewer.title())
                    self.assertEqual(viewer.close(), 0)

    def test_the_lines_the_reading_leaves_out_are_said_and_shown_whole_when_asked(self):
        dropped = os.path.join(self.folder.name, "dropped.txt")
        whole = os.path.join(self.folder.name, "whole.txt")  # its lines, each terminated
        with open(dropped, "wb") as out:
            out.write(b"first\nsecond\nlast")
        with open(whole, "wb") as out:
            out.write(b"first\nsecond\nlast\n")
        binary = os.path.join(self.folder.name, "program.psr")
        with open(binary, "wb") as out:
            out.write(bytes(range(256)) * 4 + b"\n")
        with Viewer([self.numbered]) as plain:
            plain_top = plain.view_area()[1]
            plain.close()
        with Viewer([dropped]) as viewer:
            area = viewer.view_area()
            # The notice's row above the view pushes it down.
            self.assertGreater(area[1], plain_top)
            self.assertIn("Не показано строк файла: 1", viewer.stderr())
            cases = [(whole, "Строки файла показаны целиком"), (dropped, None)]
            for shown, said in cases:
                with self.subTest(shown=os.path.basename(shown)):
                    viewer.key("ctrl+shift+l")
                    self.assertEqual(viewer.view_matches(shown, 0, area), "")
                    if said:
                        self.assertIn(said, viewer.stderr())
            self.assertEqual(viewer.close(), 0)
        # The converter's judgement of the file, in the window's words.
        with Viewer([binary], wait_loaded=False) as viewer:
            said = subprocess.run([os.environ.get("PISAREL_CONVERT", os.path.join(
                gtk_window.TOP, "build/native/src/convert/pisarel-convert")), "--to", "txt",
                "-o", "-", binary], capture_output=True, text=True).stderr
            percent = said.split("(")[1].split(" %")[0]
            wait_until(lambda: "не похож" in viewer.stderr(), 10, "the word on the file")
            self.assertIn("Файл «program.psr» не похож на текстовый документ (%s %% управляющих"
                          " байтов)" % percent, viewer.stderr())
            self.assertEqual(viewer.close(), 0)

    def test_the_file_chooser_opens_a_document(self):
        with Viewer([]) as viewer:
            area = viewer.view_area()
            viewer.key("ctrl+o")
            dialog = wait_until(lambda: windows_named("Открыть документ"), 10, "the chooser")
            wait_painted(dialog[0], "the chooser's first frame")
            gtk_window.xdotool("windowfocus", "--sync", dialog[0])
            # A path typed into the chooser goes to its location field.
            viewer.type(self.numbered)
            gtk_window.xdotool("key", "Return")
            wait_until(lambda: not windows_named("Открыть документ"), 10, "the chooser to close")
            wait_until(lambda: "numbered.txt" in viewer.title(), 10, "the document")
            self.assertEqual(viewer.view_matches(self.numbered, 0, area), "")
            self.assertEqual(viewer.close(), 0)

    def test_reload_keeps_the_position(self):
        path = os.path.join(self.folder.name, "changing.txt")
        numbered_document(self.folder.name, 300, "changing.txt")
        with Viewer([path]) as viewer:
            area = viewer.view_area()
            viewer.key(*["Down"] * 40)
            self.assertEqual(viewer.view_matches(path, 40, area), "")
            # Each time the file holds other numbers, so its picture shows once it is read.
            for key, count, first, top in [("ctrl+r", 600, 1000, 40), ("F5", 20, 2000, 20),
                                           ("F5", 600, 3000, 20)]:
                with self.subTest(key=key, count=count):
                    numbered_document(self.folder.name, count, "changing.txt", first)
                    viewer.key(key)
                    self.assertEqual(viewer.view_matches(path, top, area), "")
            self.assertEqual(viewer.close(), 0)

    def test_a_long_load_shows_its_share_and_esc_keeps_the_lines_read(self):
        total = 800000  # 19 MB: 73 reads of the loader's
        path = numbered_document(self.folder.name, total, "long.txt")
        start = time.monotonic()
        with Viewer([path], env={"PISAREL_TEST_READ_PAUSE_MS": "50"},
                    wait_loaded=False) as viewer:
            area = viewer.view_area()
            seen = []
            while len(seen) < 2:
                share = band_share(window_shot(viewer.window), area)
                if share is not None and share not in seen:
                    seen.append(share)
                self.assertLess(time.monotonic() - start, 8, "the band never moved: %s" % seen)
            # Not before half a second.
            self.assertGreater(time.monotonic() - start, 0.5)
            self.assertLess(seen[-1], 100)
            # Keys other than Esc do nothing meanwhile: the view of the lines read shows at
            # the top once the load has stopped.
            viewer.key("End")
            viewer.key("Escape")
            viewer.wait_for(lambda shot: band_share(shot, area) is None, "the band to go")
            self.assertEqual(viewer.view_matches(path, 0, area), "")
            # The lines read stay: End reaches their end, not the file's. (The last line read
            # may be the first part of a line, so the one before it is looked at.)
            viewer.key("End", "Up", "Up")
            last = viewer.settled(lambda shot: top_line_number(shot, area, 1), "the last lines")
            self.assertLess(last, total - 2)
            self.assertEqual(viewer.view_matches(path, last, area, rows=LINE_HEIGHT), "")
            self.assertEqual(viewer.close(), 0)

    def test_running_out_of_memory_is_said_and_the_lines_read_stay(self):
        path = os.path.join(self.folder.name, "big.txt")
        with open(path, "wb") as f:
            f.write((b"y" * 200 + b"\n") * 100000)  # 20 MB
        with Viewer([]) as plain:
            plain_y = plain.view_area()[1]
            plain.close()
        with Viewer([path], env={"PISAREL_TEST_ALLOCATION_LIMIT": "2"}) as viewer:
            area = viewer.view_area()
            self.assertGreater(area[1], plain_y)  # the message line above the view
            self.assertEqual(viewer.view_matches(path, 0, area), "")
            viewer.key("End", "Up")
            self.assertNotEqual(viewer.view_matches(path, 99999, area), "")
            self.assertEqual(viewer.close(), 0)

    def test_a_file_dragged_from_another_program_opens(self):
        with Viewer([]) as viewer:
            area = viewer.view_area()
            source = subprocess.Popen([gtk_window.DRAG_SOURCE, self.numbered])
            try:
                found = wait_until(lambda: windows_named("^drag source$"), 10, "the source")
                gtk_window.xdotool("windowmove", "--sync", found[0], "1000", "100")
                wait_painted(found[0], "the source's first frame")
                gtk_window.xdotool("mousemove", "1100", "160", "mousedown", "1")
                for k in range(1, 21):
                    gtk_window.xdotool("mousemove", str(1100 - k * 50), str(160 + k * 10))
                    time.sleep(0.05)
                time.sleep(0.3)
                gtk_window.xdotool("mouseup", "1")
                wait_until(lambda: "numbered.txt" in viewer.title(), 10, "the dropped document")
                self.assertEqual(viewer.view_matches(self.numbered, 0, area), "")
            finally:
                source.kill()
                source.wait()
            self.assertEqual(viewer.close(), 0)

    def test_a_document_opened_is_a_recent_document(self):
        # Closed as soon as the document shows: the entry is written before the program ends.
        with Viewer([self.numbered]) as viewer:
            self.assertEqual(viewer.close(), 0)
        recent = os.path.join(os.environ.get("XDG_DATA_HOME",
                                             os.path.expanduser("~/.local/share")),
                              "recently-used.xbel")
        with open(recent, encoding="utf-8") as f:
            self.assertIn("numbered.txt", f.read())


if __name__ == "__main__":
    unittest.main()
