#!/usr/bin/env bash
# The native viewer's tests: the program of the native build on a private X display, with a
# home of its own (recent documents, print settings) and, as root, the project's private print
# server (tools/cups-env.sh), all gone when they end.
# Usage: bash tests/gtk/run.sh [TEST ...]   (after the native build)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/tools/xvfb-env.sh"
source "$top/tools/cups-env.sh"
home=$(mktemp -d "${TMPDIR:-/tmp}/pisarel-gtk.XXXXXX")
cleanup() {
    [ "$(id -u)" = 0 ] && cups_env_stop
    xvfb_stop
    rm -rf "$home"
}
trap cleanup EXIT
# Room for a window at a desktop scale of 2.
xvfb_start "$home/xvfb.log" 1920x1200x24
if [ "$(id -u)" = 0 ]; then
    cups_env_start
    export PISAREL_CUPS_QUEUE
fi
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# A text cursor that does not blink: the search bar's pictures are compared.
mkdir -p "$XDG_CONFIG_HOME/gtk-4.0"
printf '[Settings]\ngtk-cursor-blink=false\n' >"$XDG_CONFIG_HOME/gtk-4.0/settings.ini"
# No accessibility bus on the private display.
export NO_AT_BRIDGE=1 GTK_A11Y=none
cd "$top/tests/gtk"
if [ $# -gt 0 ]; then
    python3 -m unittest -v "$@"
else
    python3 -m unittest -v view_test input_test open_test find_copy_test print_test
fi
