#!/usr/bin/env bash
# The run command: installs what it needs, builds the program and opens it under Wine on a
# document (examples/sample.psr unless another is named).
#
# With a display ($DISPLAY set) the viewer simply runs there until it is closed. Without one it
# runs on a private virtual display (tools/wine-env.sh); once the window has painted, a PNG
# screenshot of it is saved (build/screenshot.png unless another path is named), the viewer is
# closed and everything the run made is removed again.
#
# Usage: bash tools/run.sh [document [screenshot.png]]   (from the top of a clone, as root)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
# Paths given are taken from where the command was started.
document=$(realpath -m "${1:-$top/examples/sample.psr}")
screenshot=$(realpath -m "${2:-$top/build/screenshot.png}")
if [ ! -f "$document" ]; then
    echo "run: no such document: $document" >&2
    exit 1
fi
cd "$top"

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
window=
for _ in $(seq 200); do
    window=$(xdotool search --name "^Pisarel Viewer ${version//./\\.}\$" 2>/dev/null | head -1) ||
        true
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "run: the viewer's window did not appear" >&2
    exit 1
fi

# Painted: the picture has more than one colour and stays the same for half a second (the
# document is loaded only after the first, empty repaint).
mkdir -p "$(dirname "$screenshot")"
shot="$PISAREL_ENV_DIR/shot.png"
previous=
for _ in $(seq 60); do
    sleep 0.5
    import -window "$window" "$shot" 2>/dev/null || continue
    current=$(md5sum <"$shot")
    if [ "$current" = "$previous" ] && [ "$(identify -format %k "$shot")" -gt 1 ]; then
        break
    fi
    previous=$current
done
cp "$shot" "$screenshot"
echo "run: no display, so the viewer ran on a private one; its window is saved in:"
echo "$screenshot"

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
