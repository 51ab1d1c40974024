#!/usr/bin/env bash
# Runs the libFuzzer targets for a given time each, after building the fuzz preset.
# Usage: bash fuzz/run.sh TARGET|all SECONDS      (TARGET as in fuzz/corpus/TARGET)
#
# Seeds come from fuzz/corpus/TARGET and are never written; what a run discovers goes to
# build/fuzz/corpus/TARGET and is picked up again by the next run. A failing input is saved in
# build/fuzz/crashes/TARGET/ and the script exits non-zero. Each run's executions are appended
# to build/fuzz/runs.log. FUZZ_SEED fixes libFuzzer's seed, so a run is repeatable.
set -eu
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh TARGET|all SECONDS}
seconds=${2:?usage: fuzz/run.sh TARGET|all SECONDS}

cmake --preset fuzz >/dev/null
if [ "$target" = all ]; then
    targets=$(ls fuzz/corpus)
else
    targets=$target
fi
build_targets=()
for t in $targets; do build_targets+=("fuzz_$t"); done
cmake --build --preset fuzz -j "$(nproc)" --target "${build_targets[@]}" >/dev/null

seed_option=()
[ -n "${FUZZ_SEED:-}" ] && seed_option=(-seed="$FUZZ_SEED")

status=0
for t in $targets; do
    work=build/fuzz/corpus/$t
    crashes=build/fuzz/crashes/$t
    mkdir -p "$work" "$crashes"
    log=build/fuzz/last-$t.log
    # Documents may grow past a few of the fuzz build's 8 KiB storage blocks; the other
    # targets keep libFuzzer's own limit (4 KiB, or the largest seed).
    length_option=()
    case $t in load_document | convert_text) length_option=(-max_len=20000) ;; esac
    if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 ${seed_option[@]+"${seed_option[@]}"} \
        ${length_option[@]+"${length_option[@]}"} -artifact_prefix="$crashes/" \
        "$work" "fuzz/corpus/$t" \
        >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
        tail -n 40 "$log"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $t: $result, ${runs:-?} executions in ${seconds}s"
    echo "$(date -u +%FT%TZ) $t $result seconds=$seconds runs=${runs:-0}" >>build/fuzz/runs.log
done
exit $status
