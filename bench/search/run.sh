#!/usr/bin/env bash
# The search benchmark: builds pisarel-search with release flags, makes the archive (1 GB,
# 20,000 documents, in the build directory; kept for the next run) and prints the scan's
# figures as ratios against ripgrep measured in the same run.
# Usage: bash bench/search/run.sh [RUNS]     (RUNS defaults to 7; each figure the median)
# Exits non-zero when a figure misses its target.
set -eu
cd "$(dirname "$0")/../.."
build=build/bench
mkdir -p "$build"
if ! { cmake --preset bench &&
       cmake --build "$build" -j "$(nproc)" --target pisarel-search; } >"$build/search-build.log" 2>&1
then
    cat "$build/search-build.log"
    exit 1
fi
archive="$build/data/search-archive"
if [ ! -f "$archive/.made" ]; then
    rm -rf "$archive"
    python3 bench/search/make_archive.py "$archive" 20000 50
    touch "$archive/.made"
fi
python3 bench/search/figures.py "$build/src/search_command/pisarel-search" "$archive" "${1:-7}"
