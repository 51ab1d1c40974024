"""Printing through GTK's print dialog as a user prints: to a PDF file and to the project's
private print server (tools/cups-env.sh, a cups-pdf queue). Each printed page is the page
bitmap the converter makes for the same paper, margins and resolution, stretched onto the
paper where the converter's own PDF puts it."""
import glob
import os
import re
import subprocess
import tempfile
import time
import unittest

from gtk_window import BUILD, TOP, Viewer, wait_until, windows_named, xdotool

CONVERT = os.path.join(BUILD, "src", "convert", "pisarel-convert")
SAMPLE = os.path.join(TOP, "examples", "sample.psr")


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    found = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", data)
    return int(found.group(1)), int(found.group(2)), data[found.end():]


def grey_of(path):
    """Any picture file as (width, height, grey bytes), through ImageMagick."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "picture.pgm")
        subprocess.run(["convert", path, "-depth", "8", out], check=True)
        return read_pgm(out)


def page_images(pdf, folder):
    """The page bitmaps a PDF carries, one a page, as grey pictures."""
    prefix = os.path.join(folder, "image")
    subprocess.run(["pdfimages", "-png", pdf, prefix], check=True)
    return [grey_of(p) for p in sorted(glob.glob(prefix + "-*.png"))]


def ink_box(pdf, folder, page, dpi=300):
    """The dots of a page that hold ink, as (left, top, right, bottom), at dpi."""
    return box_of(paper_of(pdf, page, folder, dpi))


def paper_of(pdf, page, folder, dpi=302):
    """A page of a PDF as the paper shows it, rasterised at dpi (302: the print server's)."""
    prefix = os.path.join(folder, "paper%d" % page)
    subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-f", str(page), "-l", str(page),
                    "-singlefile", pdf, prefix], check=True)
    return read_pgm(prefix + ".pgm")


def box_of(picture):
    width, height, grey = picture
    rows = [y for y in range(height) if min(grey[y * width:(y + 1) * width]) < 128]
    columns = [x for x in range(width)
               if min(grey[rows[0] * width + x:(rows[-1] + 1) * width:width]) < 128]
    return columns[0], rows[0], columns[-1] + 1, rows[-1] + 1  # the ends excluded


def interior_differences(printed, bitmap):
    """The page pixels that are not what the printed picture shows under their centres, the
    bitmap's ink laid onto the printed ink's box; pixels beside an edge of ink are let be."""
    pw, _, pgrey = printed
    bw, bh, bgrey = bitmap
    px0, py0, px1, py1 = box_of(printed)
    bx0, by0, bx1, by1 = box_of(bitmap)
    sx, sy = (px1 - px0) / (bx1 - bx0), (py1 - py0) / (by1 - by0)
    wrong = []
    for y in range(max(by0, 1), min(by1, bh - 1)):
        for x in range(max(bx0, 1), min(bx1, bw - 1)):
            ink = bgrey[y * bw + x] < 128
            if any((bgrey[(y + dy) * bw + x + dx] < 128) != ink
                   for dy in (-1, 0, 1) for dx in (-1, 0, 1)):
                continue
            dot_x = int(px0 + (x - bx0 + 0.5) * sx)
            dot_y = int(py0 + (y - by0 + 0.5) * sy)
            if (pgrey[dot_y * pw + dot_x] < 128) != ink:
                wrong.append((x, y))
    return wrong[:10]


def write_settings(printer, margins_mm, extra=""):
    folder = os.path.join(os.environ["XDG_CONFIG_HOME"], "pisarel-viewer")
    os.makedirs(folder, exist_ok=True)
    keys = ["left", "top", "right", "bottom"]
    with open(os.path.join(folder, "print.ini"), "w") as f:
        f.write("[Print Settings]\nprinter=%s\n%s" % (printer, extra))
        for key, mm in zip(keys, margins_mm):
            f.write("pisarel-margin-%s=%d\n" % (key, round(mm * 100)))


def jobs_pending():
    """Whether the private print server still has a job it has not finished."""
    return subprocess.run(["lpstat", "-o"], capture_output=True, text=True).stdout.strip() != ""


def print_through_dialog(viewer):
    viewer.key("ctrl+p")
    dialog = wait_until(lambda: windows_named("^(Print|Печать)$"), 15, "the print dialog")
    # The dialog's Print button takes Enter once the dialog has found the printer the settings
    # name: until then Enter does nothing, and is pressed again.
    end = time.monotonic() + 30
    while windows_named("^(Print|Печать)$"):
        if time.monotonic() > end:
            raise viewer.failure("the print dialog never printed")
        xdotool("windowfocus", "--sync", dialog[0])
        xdotool("key", "Return")
        try:
            wait_until(lambda: not windows_named("^(Print|Печать)$"), 2, "the dialog to close")
        except AssertionError:
            pass


class PrintTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def converter_pages(self, document, margins_mm):
        """The converter's page bitmaps and its PDF for the same layout."""
        out = os.path.join(tempfile.mkdtemp(dir=self.folder.name), "converted")
        margins = ",".join("%g" % mm for mm in margins_mm)
        subprocess.run([CONVERT, "--to", "png", "--dpi", "300", "--margins", margins, "-q",
                        "-o", out, document], check=True)
        pages = sorted(glob.glob(out + "-*"))
        pdf = out + ".pdf"
        subprocess.run([CONVERT, "--to", "pdf", "--dpi", "300", "--margins", margins, "-q",
                        "-o", pdf, document], check=True)
        return [grey_of("png:" + p) for p in pages], pdf

    def check_printed(self, printed, document, margins_mm):
        expected, converted = self.converter_pages(document, margins_mm)
        images = page_images(printed, tempfile.mkdtemp(dir=self.folder.name))
        self.assertEqual(len(images), len(expected))
        for page, (image, want) in enumerate(zip(images, expected), 1):
            with self.subTest(page=page):
                self.assertEqual(image[:2], want[:2])
                # Ink is black, paper white: the bitmap's pixels as the converter draws them.
                self.assertEqual(bytes(0 if g < 128 else 255 for g in image[2]), want[2])
                # On the paper where the converter puts it: the ink's edges within a pixel of
                # the page bitmap (4 dots at 300 dpi), poppler rounding an image's and a
                # font's edges each its own way.
                ours = ink_box(printed, self.folder.name, page)
                theirs = ink_box(converted, self.folder.name, page)
                for a, b in zip(ours, theirs):
                    self.assertLessEqual(abs(a - b), 4, (ours, theirs))

    def test_printing_to_a_pdf_file_gives_the_converters_pages(self):
        numbered = os.path.join(self.folder.name, "numbered.txt")
        with open(numbered, "wb") as f:
            for k in range(130):
                f.write(("Строка номер %d" % k).encode("cp866") + b"\n")
        for document, margins in [(SAMPLE, (15, 15, 15, 15)), (numbered, (20, 12.5, 25, 30))]:
            with self.subTest(document=os.path.basename(document), margins=margins):
                printed = os.path.join(self.folder.name, "printed.pdf")
                write_settings("Print to File", margins,
                               "output-uri=file://%s\noutput-file-format=pdf\n" % printed)
                with Viewer([document]) as viewer:
                    print_through_dialog(viewer)
                    wait_until(lambda: os.path.exists(printed), 10, "the printed file")
                    self.assertEqual(viewer.close(), 0)
                self.check_printed(printed, document, margins)
                os.remove(printed)

    @unittest.skipUnless(os.environ.get("PISAREL_PDF_DIR"), "no private print server")
    def test_printing_to_the_print_server_gives_the_converters_pages(self):
        queue = os.environ["PISAREL_CUPS_QUEUE"]
        output = os.environ["PISAREL_PDF_DIR"]
        before = set(os.listdir(output))
        write_settings(queue, (15, 15, 15, 15))
        with Viewer([SAMPLE]) as viewer:
            print_through_dialog(viewer)
            self.assertEqual(viewer.close(), 0)
        # Written whole once the server holds no job any more.
        new = wait_until(lambda: not jobs_pending() and [
            n for n in set(os.listdir(output)) - before if n.endswith(".pdf")], 60,
            "the print server's PDF")
        # The print server's PDF is the paper rasterised at the printer's resolution: every
        # page pixel away from an edge of ink shows as the dots under its centre.
        expected, _ = self.converter_pages(SAMPLE, (15, 15, 15, 15))
        pdf = os.path.join(output, new[0])
        pages = int(re.search(r"Pages:\s+(\d+)", subprocess.run(
            ["pdfinfo", pdf], capture_output=True, text=True).stdout).group(1))
        self.assertEqual(pages, len(expected))
        for page, want in enumerate(expected, 1):
            with self.subTest(page=page):
                self.assertEqual(interior_differences(paper_of(pdf, page, self.folder.name),
                                                      want), [])


if __name__ == "__main__":
    unittest.main()
