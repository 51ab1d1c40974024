#!/usr/bin/env bash
# The index's benchmark: builds pisarel-search and the archive generator with release flags,
# makes an archive of Russian documents (and their UTF-8 text for omindex, by pisarel-convert)
# and prints the index's figures against omindex and quest (bench/search/index_figures.py).
# Usage: bash bench/search/index.sh [--full] [RUNS]
#   default: 2,000 documents, 100 MB, 3 rounds; --full: 20,000 documents, 1 GB
#   (about ten times as long: an hour or so, most of it omindex's)
# Exits non-zero when a figure misses its target.
set -eu
cd "$(dirname "$0")/../.."
documents=2000
bytes=100000000
if [ "${1:-}" = "--full" ]; then
    documents=20000
    bytes=1000000000
    shift
fi
runs=${1:-3}
build=build/bench
mkdir -p "$build"
if ! { cmake --preset bench &&
       cmake --build "$build" -j "$(nproc)" \
           --target pisarel-search pisarel-convert bench_search_archive; } \
       >"$build/search-index-build.log" 2>&1
then
    cat "$build/search-index-build.log"
    exit 1
fi
mkdir -p "$build/data"
data="$build/data/search-index-$documents"
# The archive is made once for its size (the generator is deterministic); a run appends to 1 %
# of its documents, so each run starts from a fresh copy.
if [ ! -f "$data.made" ]; then
    rm -rf "$data.pristine"
    "$build/bench/search/bench_search_archive" "$data.pristine" "$documents" "$bytes"
    "$build/src/convert/pisarel-convert" --to txt -q -r "$data.pristine/archive" \
        --base "$data.pristine/archive" -o "$data.pristine/utf8"
    touch "$data.made"
fi
rm -rf "$data"
cp -a "$data.pristine" "$data"
python3 bench/search/index_figures.py "$build/src/search_command/pisarel-search" "$data" "$runs"
