"""Helpers for the release tests: the project's version, programs run with their output
kept, and the viewer's window on the private X display (tools/wine-env.sh): found by its title,
its picture once it has painted, closed as a user closes it."""
import os
import re
import subprocess
import tempfile
import time

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PACKAGE_DIR = os.path.join(TOP, "build", "package")


def release_facts():
    """What the build wrote for the release scripts (cmake/release_facts.cmake): the version,
    the title's version and the FONTS folder's files, as {name: value}."""
    facts = {}
    with open(os.path.join(TOP, "build", "windows", "release", "release.env")) as f:
        for line in f:
            found = re.match(r'^(\w+)="?([^"]*)"?$', line.strip())
            if found:
                facts[found.group(1)] = found.group(2)
    return facts


def project_version():
    return release_facts()["PISAREL_VERSION"]


def run(command, **options):
    """Runs a command to its end; its output as text, or an exception with it."""
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise AssertionError("%s exited with %d:\n%s%s" % (command, result.returncode,
                                                           result.stdout, result.stderr))
    return result.stdout


def viewer_windows(native=False):
    """The Windows program's windows under Wine, titled with its version, or the native
    viewer's, titled "Pisarel Viewer" or "NAME — Pisarel Viewer"."""
    title = "^Pisarel Viewer %s$" % re.escape(release_facts()["PISAREL_VERSION_TEXT"])
    if native:
        title = "(^| — )Pisarel Viewer$"
    # GTK's hidden leader window carries the program's name too; only the mapped one is looked
    # for.
    visible = ["--onlyvisible"] if native else []
    result = subprocess.run(["xdotool", "search", *visible, "--name", title],
                            capture_output=True, text=True)
    return result.stdout.split()


def wait_for_new_window(known, seconds=60, native=False):
    """A viewer window that is not among the known ones, once it appears; None if none does."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        new = [w for w in viewer_windows(native) if w not in known]
        if new:
            return new[0]
        time.sleep(0.1)
    return None


def screen_part(window):
    """The window's pixels as the screen shows them (raw RGB): a window GTK draws with OpenGL
    reads back black from the window itself."""
    text = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                          capture_output=True, text=True).stdout
    g = dict(re.findall(r"^(\w+)=(-?\d+)$", text, re.M))
    if not g:
        return b""
    crop = "%sx%s+%s+%s" % (g["WIDTH"], g["HEIGHT"], g["X"], g["Y"])
    return subprocess.run(["import", "-window", "root", "-crop", crop, "-depth", "8", "rgb:-"],
                          capture_output=True).stdout


def window_picture(window, native=False):
    """The window's pixels (raw RGB) once it has painted: more than one colour, and the same
    twice in a row half a second apart (the document loads after the first, empty repaint)."""
    previous = None
    for _ in range(60):
        time.sleep(0.5)
        shot = screen_part(window) if native else subprocess.run(
            ["import", "-window", window, "-depth", "8", "rgb:-"], capture_output=True).stdout
        if shot and shot == previous and len(set(shot[i:i + 3] for i in
                                                 range(0, len(shot), 3 * 97))) > 1:
            return shot
        previous = shot
    raise AssertionError("window %s never showed a steady picture" % window)


def close_window(window, seconds=10, native=False):
    """Closes the window as a user does, with Alt+F4 (Wine's window) or Ctrl+Q (the native
    one: no window manager runs on the private display to take Alt+F4), and waits until it
    has gone."""
    subprocess.run(["xdotool", "windowfocus", window], capture_output=True)
    subprocess.run(["xdotool", "key", "ctrl+q" if native else "alt+F4"], capture_output=True)
    end = time.monotonic() + seconds
    while window in viewer_windows(native):
        if time.monotonic() > end:
            raise AssertionError("the viewer's window %s did not close" % window)
        time.sleep(0.1)


def look_at_viewer(command, look, env=None, native=False):
    """Starts the viewer with command (which may start it and end, as `start` does), returns
    look(window) and what the command wrote on standard error until its window appeared, and
    closes the window again."""
    known = viewer_windows(native)
    with tempfile.TemporaryFile() as errors:
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=errors)
        try:
            # The first start of the Debian launcher makes its Wine prefix first.
            window = wait_for_new_window(known, 180, native)
            errors.seek(0)
            said = errors.read().decode("utf-8", "replace")
            if window is None:
                raise AssertionError("no viewer window appeared for %s:\n%s" % (command, said))
            seen = look(window)
            close_window(window, native=native)
            process.wait(30)
            return seen, said
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()


def native_window_picture(window):
    return window_picture(window, native=True)


def picture_of(command, env=None, native=False):
    """The picture of the viewer's window started with command, as look_at_viewer has it."""
    return look_at_viewer(command, native_window_picture if native else window_picture, env,
                          native)[0]


def window_class(window):
    """The window's WM_CLASS as xprop shows it: the instance and the class names."""
    text = subprocess.run(["xprop", "-id", window, "WM_CLASS"], capture_output=True,
                          text=True).stdout
    return re.findall(r'"([^"]*)"', text)
