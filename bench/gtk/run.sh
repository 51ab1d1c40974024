#!/usr/bin/env bash
# The native viewer's figures (bench/gtk/gtk_figures.cpp): its start to the first painted
# document against the Wine launcher's first and second starts, its load against the core's,
# the repaint at the end of a million lines against the top, and its memory after a 100 MB
# load. Builds the bench preset and the Windows program, makes the benchmark documents and runs
# on a private display.
# Usage: bash bench/gtk/run.sh [RUNS]     (RUNS defaults to 7; each figure is their median)
# Exits non-zero when a figure misses its target.
set -eu
cd "$(dirname "$0")/../.."
build=build/bench
mkdir -p "$build"
if ! { cmake --preset bench &&
       cmake --build --preset bench -j "$(nproc)" --target bench_documents pisarel-viewer \
           pisarel_gtk_bench &&
       cmake --preset windows &&
       cmake --build --preset windows -j "$(nproc)" --target PisarelViewer; } \
    >"$build/gtk-build.log" 2>&1
then
    cat "$build/gtk-build.log"
    exit 1
fi
mkdir -p "$build/data"
"$build/bench/bench_documents" "$build/data"
source tools/xvfb-env.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/pisarel-gtk-bench.XXXXXX")
trap 'xvfb_stop; rm -rf "$work"' EXIT
xvfb_start "$work/xvfb.log" 1280x1024x24
# A user's own folders, and no accessibility bus to look for.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export GTK_A11Y=none
mkdir -p "$HOME"
"$build/bench/gtk/pisarel_gtk_bench" "$build/data" "$build/src/gtk/pisarel-viewer" \
    build/windows/src/viewer/PisarelViewer.exe bench/gtk/wine_start.sh "$work" "${1:-7}"
