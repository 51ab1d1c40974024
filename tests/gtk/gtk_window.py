"""The native viewer on the private X display of tests/gtk/run.sh, driven as a user drives it:
started on a document, real X input sent with xdotool, its window's pixels read back with
ImageMagick's import and compared with the software raster's picture (tools/view_picture)."""
import os
import re
import subprocess
import tempfile
import time

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("PISAREL_BUILD", os.path.join(TOP, "build", "native"))
PROGRAM = os.environ.get("PISAREL_GTK_VIEWER", os.path.join(BUILD, "src", "gtk", "pisarel-viewer"))
VIEW_PICTURE = os.path.join(BUILD, "tools", "view_picture")
DRAG_SOURCE = os.path.join(BUILD, "tests", "drag_source")
FONTS = os.path.join(TOP, "FONTS")
LINE_HEIGHT = 19
CELL_WIDTH = 8
RULE_X = 576
WHITE = b"\xff\xff\xff"
BLACK = b"\x00\x00\x00"


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True,
                          check=True).stdout


def wait_until(condition, seconds=10, what="a condition"):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for %s" % what)
        time.sleep(0.05)


class Shot:
    """A screenshot of a window: width x height RGB pixels."""

    def __init__(self, data, width, height):
        self.data, self.width, self.height = data, width, height

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return self.data[at:at + 3]

    def row(self, y, x0, x1):
        return self.data[3 * (y * self.width + x0):3 * (y * self.width + x1)]


def window_shot(window):
    geometry = window_geometry(window)
    # From the screen rather than the window: a window drawn with OpenGL reads back black.
    crop = "%dx%d+%d+%d" % (geometry["WIDTH"], geometry["HEIGHT"], geometry["X"], geometry["Y"])
    data = subprocess.run(["import", "-window", "root", "-crop", crop, "-depth", "8", "rgb:-"],
                          capture_output=True, check=True).stdout
    return Shot(data, geometry["WIDTH"], geometry["HEIGHT"])


def window_geometry(window):
    text = xdotool("getwindowgeometry", "--shell", window)
    return {k: int(v) for k, v in re.findall(r"^(\w+)=(-?\d+)$", text, re.M) if k != "SCREEN"}


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    found = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(found.group(1)), int(found.group(2))
    return width, height, data[found.end():]


def expected_view(document, width, height, top):
    """The window's view of document at a size and top line, as the software raster draws it:
    (width, height, grey bytes)."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "view.pgm")
        subprocess.run([VIEW_PICTURE, FONTS, document, "view", str(width), str(height), str(top),
                        out], check=True)
        return read_pgm(out)


class Viewer:
    """One run of the program on the private display. Started on one document that loads, it
    is ready once the window shows that document (keys sent during a load do nothing)."""

    def __init__(self, arguments=(), env=None, scale=1, renderer="cairo", wait_loaded=True):
        self.scale = scale
        self.zoom = 1  # the zoom the test has asked for
        full_env = dict(os.environ)
        full_env["GDK_SCALE"] = str(scale)
        full_env["GSK_RENDERER"] = renderer
        full_env["GDK_BACKEND"] = "x11"
        full_env.update(env or {})
        self.document = None
        if len(arguments) == 1 and os.path.isfile(arguments[0]):
            self.document = arguments[0]
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen([PROGRAM, *arguments], env=full_env,
                                        stdout=subprocess.DEVNULL, stderr=self.errors)
        try:
            self.window = wait_until(self._find_window, 20, "the viewer's window")
            xdotool("windowfocus", "--sync", self.window)
            # The first frame is drawn a little after the window maps: until then it is black.
            self.wait_for(self._painted, "the window's first frame")
            if self.document and wait_loaded:
                if scale not in RIGHT_MARGINS:
                    RIGHT_MARGINS[scale] = right_margin(scale)
                self.wait_for(lambda shot: self._shows(shot, self.document, 0) == "",
                              "the document's first screen")
        except BaseException:
            self.__exit__()
            raise

    def failure(self, text):
        """An AssertionError that says text and what the program wrote on standard error."""
        errors = self.stderr().strip()
        return AssertionError(text + ("\nthe viewer's standard error:\n" + errors if errors
                                      else "\n(nothing on the viewer's standard error)"))

    def wait_for(self, condition, what, seconds=15):
        """condition's first true value on a screenshot of the window, taken over and over."""
        end = time.monotonic() + seconds
        while True:
            if self.process.poll() is not None:
                raise self.failure("the viewer exited with %d while waiting for %s" % (
                    self.process.returncode, what))
            value = condition(window_shot(self.window))
            if value:
                return value
            if time.monotonic() > end:
                raise self.failure("timed out waiting for %s" % what)
            time.sleep(0.02)

    def settled(self, read, what, settle=0.3):
        """read's value of the window's shots once it is true and has stayed the same for
        settle seconds: where the last of a burst of input leads."""
        since = [None, 0]

        def steady(shot):
            value, now = read(shot), time.monotonic()
            if not value or value != since[0]:
                since[:] = [value, now]
                return None
            return value if now - since[1] >= settle else None
        return self.wait_for(steady, what)

    def _painted(self, shot):
        return WHITE in shot.row(shot.height // 2, 0, shot.width)

    def _find_window(self):
        if self.process.poll() is not None:
            raise self.failure("the viewer exited with %d" % self.process.returncode)
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(self.process.pid), "--name", "Pisarel Viewer"],
                               capture_output=True, text=True).stdout.split()
        return found[0] if found else None

    def title(self):
        return xdotool("getwindowname", self.window).strip()

    def stderr(self):
        self.errors.seek(0)
        return self.errors.read().decode("utf-8", "replace")

    def focus(self):
        xdotool("windowfocus", "--sync", self.window)

    def key(self, *keys):
        self.focus()
        xdotool("key", "--clearmodifiers", "--delay", "30", *keys)

    def type(self, text):
        xdotool("type", "--delay", "20", text)

    def click(self, x, y, button=1):
        xdotool("mousemove", "--window", self.window, str(x), str(y), "click", str(button))

    def resize(self, width, height):
        """Resizes the window, at the top of its document, and returns the view's new place
        once the window shows the document's picture at the new size (the keys that page
        count the lines the view holds when they are taken)."""
        x0, y0, w, h = self.view_area(self.wait_for(
            lambda shot: self._shows(shot, self.document, 0) == "" and shot,
            "the document's picture"))
        geometry = window_geometry(self.window)
        below = geometry["HEIGHT"] - (y0 + h)
        xdotool("windowsize", "--sync", self.window, str(width), str(height))
        area = (x0, y0, width - RIGHT_MARGINS[self.scale] - x0, height - below - y0)
        self.wait_for(lambda shot: self._shows(shot, self.document, 0, area) == "",
                      "the picture at %dx%d" % (width, height))
        return area

    def view_area(self, shot=None):
        """The view's place in the window, in device pixels: (x, y, width, height). The margin
        rule at column 72 is the longest vertical black run across the window's middle row
        and spans the view's whole height; the view's right edge is as far from the window's
        as in a window with no document (measured once per scale)."""
        shot = shot or window_shot(self.window)
        left, top, height = rule_of(shot, self.scale * self.zoom)
        if self.scale not in RIGHT_MARGINS:
            RIGHT_MARGINS[self.scale] = right_margin(self.scale)
        return left, top, shot.width - RIGHT_MARGINS[self.scale] - left, height

    def wait_steady(self):
        """The window's picture once two shots a tenth of a second apart agree."""
        previous = window_shot(self.window)
        for _ in range(50):
            time.sleep(0.1)
            shot = window_shot(self.window)
            if shot.data == previous.data:
                return shot
            previous = shot
        raise self.failure("the window never showed a steady picture")

    def view_matches(self, document, top, area=None, rows=None, seconds=10, marks=()):
        """'' once the view shows document at top exactly as the software raster draws it at
        the view's size, every pixel a scale x scale square; else, when it has not within
        seconds, what differs. top may be a function of the view's place. marks are the
        matches of a find marked over the view: (row, column, end column, current), whose
        cells show the picture through the mark's colour."""
        end = time.monotonic() + seconds
        while True:
            differs = self._shows(window_shot(self.window), document, top, area, rows, marks)
            if not differs or time.monotonic() > end:
                return differs
            if self.process.poll() is not None:
                raise self.failure("the viewer exited with %d" % self.process.returncode)
            time.sleep(0.02)

    def _shows(self, shot, document, top, area=None, rows=None, marks=()):
        """'' when the shot's view is document at top, else what differs."""
        try:
            x0, y0, width, height = area or self.view_area(shot)
        except AssertionError as e:
            return str(e)
        if callable(top):
            top = top((x0, y0, width, height))
        s = self.scale * self.zoom
        w, h, grey = expected_view_cached(document, width // s, height // s, top)
        for y in range(min(h, rows or h) * s):
            want = WANTED_ROWS.get((document, w, h, top, s, y // s))
            if want is None:
                want = bytearray()
                for x in range(w):
                    want += (BLACK if grey[(y // s) * w + x] == 0 else WHITE) * s
                want = WANTED_ROWS[(document, w, h, top, s, y // s)] = bytes(want)
            got = shot.row(y0 + y, x0, x0 + w * s)
            # The marks of the rows above the status, the status's band over them.
            spans = [(c0 * CELL_WIDTH * s, min(c1 * CELL_WIDTH, w) * s, current)
                     for row, c0, c1, current in marks
                     if row == y // s // LINE_HEIGHT and y // s < h - LINE_HEIGHT]
            if spans:
                differs = marked_row_differs(got, want, spans)
                if differs is not None:
                    return "row %d of the view differs from column %d on (top %d, %dx%d, "\
                        "marked)" % (y, differs, top, w, h)
                continue
            if got != want:
                first = next((i for i in range(min(len(want), len(got)))
                              if got[i] != want[i]), min(len(want), len(got))) // 3
                return "row %d of the view differs from column %d on (top %d, %dx%d)" % (
                    y, first, top, w, h)
        return ""

    def close(self, keys=("ctrl+w",)):
        if self.process.poll() is None:
            self.key(*keys)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                raise self.failure("the viewer did not close on %s" % (keys,))
        return self.process.returncode

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.errors.close()


RIGHT_MARGINS = {}
# A find's marks over the view: the colour and its weight, the current match's apart.
MARK, CURRENT_MARK = ((255, 199, 0), 0.45), ((255, 120, 0), 0.6)


def marked_row_differs(got, want, spans):
    """The first pixel of a row that is not the picture's, or inside a span (x0, x1, current)
    the picture under the mark's colour (to within the renderers' rounding); None when
    none."""
    for x in range(len(want) // 3):
        pixel, expected = got[3 * x:3 * x + 3], want[3 * x:3 * x + 3]
        span = next((c for x0, x1, c in spans if x0 <= x < x1), None)
        if span is None:
            if pixel != expected:
                return x
            continue
        colour, weight = CURRENT_MARK if span else MARK
        if len(pixel) < 3 or any(abs(p - (m * weight + e * (1 - weight))) > 3
                                 for p, m, e in zip(pixel, colour, expected)):
            return x
    return None
# The software raster's pictures and their rows as the screen shows them, made once: a wait
# compares shot after shot with the same picture.
EXPECTED_VIEWS = {}
WANTED_ROWS = {}


def expected_view_cached(document, width, height, top):
    key = (document, os.path.getmtime(document), width, height, top)
    if key not in EXPECTED_VIEWS:
        EXPECTED_VIEWS.clear()
        WANTED_ROWS.clear()
        EXPECTED_VIEWS[key] = expected_view(document, width, height, top)
    return EXPECTED_VIEWS[key]


def rule_of(shot, pixel):
    """(left, top, height) of the view whose margin rule the shot shows."""
    best = (0, 0, 0)
    middle = shot.height // 2
    for x in range(shot.width):
        if shot.pixel(x, middle) != BLACK:
            continue
        y = middle
        while y > 0 and shot.pixel(x, y - 1) == BLACK:
            y -= 1
        end = middle
        while end < shot.height and shot.pixel(x, end) == BLACK:
            end += 1
        if end - y > best[0]:
            best = (end - y, x, y)
    height, rule, top = best
    if height == 0:
        raise AssertionError("no margin rule in the window")
    return rule - RULE_X * pixel, top, height


def right_margin(scale):
    """The window's columns right of the view: the scroll bar and the window's edge. In a
    window without a document only the rule and the status are black, and the row under the
    view's top is white up to the scroll bar."""
    with Viewer([], scale=scale) as viewer:
        shot = viewer.wait_steady()
        left, top, _ = rule_of(shot, scale)
        x = left + (RULE_X + 1) * scale
        while x < shot.width and shot.pixel(x, top) == WHITE:
            x += 1
        viewer.close()
        return shot.width - x


def numbered_document(folder, count, name="numbered.txt", first=0):
    """count lines, line k holding the number first + k (below 2 ** 20) in a bar code of 20
    full blocks or spaces (the highest bit first), a space and the number, so a test can read
    the top line off the picture."""
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        for k in range(first, first + count):
            bars = bytes(0xDB if k >> (19 - b) & 1 else 0x20 for b in range(20))
            f.write(bars + b" " + str(k).encode() + b"\n")
    return path


def wait_painted(window, what):
    """Waits for another program's window to show its first frame (black until then)."""
    return wait_until(lambda: any(b != 0 for b in window_shot(window).data), 15, what)


def top_line_number(shot, area, scale):
    """The number the first row of cells of a numbered document's view carries."""
    x0, y0 = area[0], area[1]
    value = 0
    for b in range(20):
        x = x0 + (b * CELL_WIDTH + 4) * scale
        y = y0 + 9 * scale
        value = value * 2 + (shot.pixel(x, y) == BLACK)
    return value


def expected_band(width, share):
    """The band that stands for the status while a document loads, width x 19."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "band.pgm")
        subprocess.run([VIEW_PICTURE, FONTS, "-", "band", str(width), str(share), out],
                       check=True)
        return read_pgm(out)


BANDS = {}


def band_share(shot, area):
    """The share the band over the bottom of the view shows (at scale 1), or None when it
    shows none."""
    x0, y0, width, height = area
    top = y0 + height - LINE_HEIGHT
    rows = b"".join(shot.row(top + y, x0, x0 + width) for y in range(LINE_HEIGHT))
    if width not in BANDS:
        BANDS[width] = []
        for share in range(101):
            _, _, grey = expected_band(width, share)
            BANDS[width].append(b"".join(BLACK if g == 0 else WHITE for g in grey))
    for share, band in enumerate(BANDS[width]):
        if rows == band:
            return share
    return None


def windows_named(name):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                          capture_output=True, text=True).stdout.split()
