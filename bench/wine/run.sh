#!/usr/bin/env bash
# The figures of the real program's code under Wine: the repaint on GDI, and the loader against
# the runtime's text-mode fgets loop, against the native load of the same file and at the limit
# of the 32-bit address space. Makes the benchmark documents with the native suite's generator
# (in build/bench), builds the Windows preset's benchmark programs and runs them on a private
# display and Wine prefix.
# Usage: bash bench/wine/run.sh [RUNS]     (RUNS defaults to 7; each figure is their median)
# Exits non-zero when a figure misses its target.
#
# The capacity figure needs a file larger than the 4 GB address space: it writes 4.7 GB of
# 70-byte lines into build/bench/data (checking the disk first) and removes it again.
set -eu
cd "$(dirname "$0")/../.."
runs=${1:-7}
native=build/bench
mkdir -p "$native"
if ! { cmake --preset bench &&
       cmake --build --preset bench -j "$(nproc)" --target bench_documents pisarel_bench &&
       cmake --preset windows &&
       cmake --build --preset windows -j "$(nproc)" --target pisarel_gdi_bench \
           pisarel_wine_load_bench; } \
    >"$native/gdi-build.log" 2>&1
then
    cat "$native/gdi-build.log"
    exit 1
fi
data=$native/data
mkdir -p "$data"
"$native/bench/bench_documents" "$data"

# 70-byte lines (68 bytes and CR LF), 1024 different ones repeated to 4.7 GB.
capacity=$data/capacity.psr
capacity_bytes=$((70 * 1024 * 65536))
free_kb=$(df -Pk "$data" | awk 'NR == 2 { print $4 }')
if [ "$free_kb" -lt $((capacity_bytes / 1024 + 2 * 1024 * 1024)) ]; then
    echo "capacity figure: not enough disk for a $capacity_bytes-byte file in $data" >&2
    exit 1
fi
trap 'rm -f "$capacity"' EXIT
python3 - "$capacity" <<'PYTHON'
import sys
block = b"".join(b"%-68s\r\n" % (b"capacity line %d of a file larger than the address space" % n)
                 for n in range(1024))
assert len(block) == 70 * 1024
with open(sys.argv[1], "wb") as out:
    chunk = block * 1024
    for _ in range(64):
        out.write(chunk)
PYTHON


source tools/wine-env.sh
wine_env_start
trap 'wine_env_stop; rm -f "$capacity"' EXIT
status=0
windows_name() { wine_run winepath -w "$1" 2>/dev/null; }
wine_run wine build/windows/bench/wine/pisarel_gdi_bench.exe "$(windows_name "$data/million.psr")" \
    "$runs" || status=1
echo
# The load against the native load of the same file, round by round: each round the median of
# three native loads, then of three in the Windows program.
large=$(windows_name "$data/large.psr")
natives= wines=
for round in $(seq "$runs"); do
    natives=$natives${natives:+,}$("$native/bench/pisarel_bench" --load "$data/large.psr" 3)
    wines=$wines${wines:+,}$(wine_run wine build/windows/bench/wine/pisarel_wine_load_bench.exe \
        --load "$large" 3 | tr -d '\r')
done
wine_run wine build/windows/bench/wine/pisarel_wine_load_bench.exe "$large" "$natives" "$wines" \
    "$runs" "$(windows_name "$capacity")" || status=1
exit $status
