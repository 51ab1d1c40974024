#!/usr/bin/env bash
# The benchmark command: builds the suite with release flags, makes the documents (in the build
# directory) and prints every figure as a ratio against its floor measured in the same run.
# Usage: bash bench/run.sh [RUNS]     (RUNS defaults to 7; each figure is the median of them)
# Exits non-zero when a figure misses its target.
set -eu
cd "$(dirname "$0")/.."
build=build/bench
mkdir -p "$build"
if ! { cmake --preset bench &&
       cmake --build --preset bench -j "$(nproc)" \
           --target bench_documents bench_peak_memory pisarel_bench; } >"$build/build.log" 2>&1
then
    cat "$build/build.log"
    exit 1
fi
mkdir -p "$build/data"
"$build/bench/bench_documents" "$build/data"
# A missed target does not stop the run: every figure is printed, and the exit status tells.
missed=0
"$build/bench/pisarel_bench" "$build/data" . "${1:-7}" || missed=1

# The converter's figures: txt, pdf and a parallel batch (bench/convert_figures.cpp).
if ! cmake --build --preset bench -j "$(nproc)" --target pisarel-convert pisarel_convert_bench \
        >>"$build/build.log" 2>&1; then
    cat "$build/build.log"
    exit 1
fi
"$build/bench/pisarel_convert_bench" "$build/data" "$build/src/convert/pisarel-convert" "${1:-7}" ||
    missed=1
exit "$missed"
