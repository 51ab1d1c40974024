#!/usr/bin/env bash
# The browser viewer's figures: the site from the web preset in headless Chromium, each figure
# from the page's own clock against the native core on the same bytes in the same run, or
# against its budget.
# Usage: bash bench/web/run.sh [RUNS]     (RUNS defaults to 5; each figure is the median)
# Exits non-zero when a figure misses its target.
set -eu
cd "$(dirname "$0")/../.."
build=build/bench
mkdir -p "$build"
if ! { cmake --preset bench &&
       cmake --build --preset bench -j "$(nproc)" --target bench_documents web_native_floor \
           bench_search_archive &&
       cmake --preset web && cmake --build --preset web -j "$(nproc)"; } >"$build/web-build.log" 2>&1
then
    cat "$build/web-build.log"
    exit 1
fi
mkdir -p "$build/data"
"$build/bench/bench_documents" "$build/data"
# The folder the page searches: 2000 documents of Russian prose, 200 MB (made once: the
# generator makes the same bytes every time).
if [ ! -f "$build/data/folder/.made" ]; then
    rm -rf "$build/data/folder"
    "$build/bench/search/bench_search_archive" "$build/data/folder" 2000 200000000 1 >/dev/null
    touch "$build/data/folder/.made"
fi
runs=${1:-5}
node bench/web/figures.js build/web/site "$build/data" "$runs" "$build/bench/web/web_native_floor" FONTS
