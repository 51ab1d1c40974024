#!/usr/bin/env bash
# The run command: installs what it needs, builds the program and opens it under Wine on a
# document (examples/sample.psr unless another is named); with --native first, the native
# Linux viewer (GTK 4) instead of the Windows program.
#
# With a display ($DISPLAY set) the viewer simply runs there until it is closed. Without one it
# runs on a private virtual display (tools/wine-env.sh, or tools/xvfb-env.sh for the native
# viewer); once the window has painted, a PNG screenshot of it is saved (build/screenshot.png
# unless another path is named), the viewer is closed and everything the run made is removed
# again.
#
# Usage: bash tools/run.sh [--native] [document [screenshot.png]]   (from the top of a clone,
#        as root)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
native=
if [ "${1:-}" = --native ]; then
    native=1
    shift
fi
# Paths given are taken from where the command was started.
document=$(realpath -m "${1:-$top/examples/sample.psr}")
screenshot=$(realpath -m "${2:-$top/build/screenshot.png}")
if [ ! -f "$document" ]; then
    echo "run: no such document: $document" >&2
    exit 1
fi
cd "$top"

# The viewer's window, as xdotool search finds it with these arguments, in $window.
find_window() {
    window=
    for _ in $(seq 200); do
        window=$(xdotool search "$@" 2>/dev/null | head -1) || true
        [ -n "$window" ] && return
        sleep 0.1
    done
    echo "run: the viewer's window did not appear" >&2
    exit 1
}

# The window painted: its picture has more than one colour and stays the same for half a
# second (the document shows only after the first, empty repaint). Saved to $screenshot.
# from-screen: read from the screen, as a window GTK draws with OpenGL reads back black.
save_painted() {
    local window=$1 shot=$2 how=${3:-} previous= current
    local source=(-window "$window")
    mkdir -p "$(dirname "$screenshot")"
    for _ in $(seq 60); do
        sleep 0.5
        if [ "$how" = from-screen ]; then
            source=(-window root -crop "$(xdotool getwindowgeometry --shell "$window" |
                awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} /^X=/{x=$2} /^Y=/{y=$2}
                         END{print w "x" h "+" x "+" y}')")
        fi
        import "${source[@]}" "$shot" 2>/dev/null || continue
        current=$(md5sum <"$shot")
        if [ "$current" = "$previous" ] && [ "$(identify -format %k "$shot")" -gt 1 ]; then
            break
        fi
        previous=$current
    done
    cp "$shot" "$screenshot"
    echo "run: no display, so the viewer ran on a private one; its window is saved in:"
    echo "$screenshot"
}

if [ -n "$native" ]; then
    bash tools/install-deps.sh
    cmake --preset native >/dev/null
    cmake --build --preset native --target pisarel-viewer -j "$(nproc)"
    program=build/native/src/gtk/pisarel-viewer
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        exec "$program" "$document"
    fi
    source tools/xvfb-env.sh
    work=$(mktemp -d "${TMPDIR:-/tmp}/pisarel-run.XXXXXX")
    viewer=
    stop() {
        if [ -n "$viewer" ]; then kill "$viewer" 2>/dev/null || true; fi
        xvfb_stop
        rm -rf "$work"
    }
    trap stop EXIT
    xvfb_start "$work/xvfb.log"
    # A home of its own: the recent documents and the print settings go with the run.
    HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" GTK_A11Y=none \
        "$program" "$document" &
    viewer=$!
    find_window --onlyvisible --pid "$viewer" --name "Pisarel Viewer"
    save_painted "$window" "$work/shot.png" from-screen
    xdotool windowfocus --sync "$window" key ctrl+w 2>/dev/null || true
    status=0
    wait "$viewer" 2>/dev/null || status=$?
    viewer=
    echo "run: the viewer was closed (exit code $status)"
    exit 0
fi

bash tools/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target PisarelViewer -j "$(nproc)"
exe=build/windows/src/viewer/PisarelViewer.exe
# The title's version, as the build wrote it.
source build/windows/release/release.env
version=$PISAREL_VERSION_TEXT
source tools/wine-env.sh

if [ -n "${DISPLAY:-}" ]; then
    wine_settings
    locale_dir=$(mktemp -d "${TMPDIR:-/tmp}/pisarel-locale.XXXXXX")
    trap 'rm -rf "$locale_dir"' EXIT
    wine_locale_make "$locale_dir"
    wine_run wine "$exe" "$(wine_run winepath -w "$document" 2>/dev/null)"
    exit 0
fi

wine_env_start
viewer=
stop() {
    if [ -n "$viewer" ]; then kill "$viewer" 2>/dev/null || true; fi
    wine_env_stop
}
trap stop EXIT
wine_run wine "$exe" "$(wine_run winepath -w "$document" 2>/dev/null)" &
viewer=$!

# The window, by its title.
find_window --name "^Pisarel Viewer ${version//./\\.}\$"

save_painted "$window" "$PISAREL_ENV_DIR/shot.png"

# Closed as a user closes it; the exit trap removes the display and the Wine prefix.
xdotool windowfocus "$window" 2>/dev/null || true
xdotool key alt+F4 2>/dev/null || true
for _ in $(seq 50); do
    kill -0 "$viewer" 2>/dev/null || break
    sleep 0.1
done
status=0
wait "$viewer" 2>/dev/null || status=$?
viewer=
echo "run: the viewer was closed (exit code $status)"
