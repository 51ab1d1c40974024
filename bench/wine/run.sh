#!/usr/bin/env bash
# The repaint figure on GDI under Wine: makes the benchmark documents with the native suite's
# generator (in build/bench), builds the Windows preset's pisarel_gdi_bench and runs it on a
# private display and Wine prefix.
# Usage: bash bench/wine/run.sh [RUNS]     (RUNS defaults to 7; the figure is their median)
# Exits non-zero when the figure misses its target.
set -eu
cd "$(dirname "$0")/../.."
native=build/bench
mkdir -p "$native"
if ! { cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DPISAREL_TESTS=OFF &&
       cmake --build "$native" -j "$(nproc)" --target bench_documents &&
       cmake --preset windows &&
       cmake --build --preset windows --target pisarel_gdi_bench; } >"$native/gdi-build.log" 2>&1
then
    cat "$native/gdi-build.log"
    exit 1
fi
mkdir -p "$native/data"
"$native/bench/bench_documents" "$native/data"

source tools/wine-env.sh
wine_env_start
trap wine_env_stop EXIT
document=$(wine_run winepath -w "$native/data/million.psr" 2>/dev/null)
wine_run wine build/windows/bench/wine/pisarel_gdi_bench.exe "$document" "${1:-7}"
