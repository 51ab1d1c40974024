#!/usr/bin/env python3
"""The scan's figures: pisarel-search against ripgrep reading the same archive as CP866
(`rg -i -E ibm866`), both on all CPUs (and for some queries both on one, a peer row), each pair
timed in turn in every round; and the lines each finds, checked against the text a reader sees
(the markup removed by the format's rules, here in Python): a line only rg finds must be a
hidden line or one whose visible text has no match (the markup split it into a match for rg),
and a line only pisarel-search finds must have one in its visible text.

Usage: figures.py PISAREL_SEARCH ARCHIVE [RUNS]
Exits non-zero when a figure misses its target or a line rg finds is missed.
"""
import os
import statistics
import subprocess
import sys
import time

QUERIES = [
    # name, the options both take, the patterns, whether a one-CPU peer row is measured too
    ("word", [], ["договор"], True),
    ("rare", [], ["неустойки"], True),
    ("phrase", [], ["срок поставки"], False),
    ("two", [], ["оплаты", "претензии"], False),
    ("regex", [], ["догов[оа]р\\w*"], True),
    ("words", ["-w"], ["акт"], False),
]
TARGET = 1.0


def timed(command):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    took = time.perf_counter() - start
    if done.returncode not in (0, 1):
        sys.exit("%s: %s" % (" ".join(command), done.stderr.decode(errors="replace")))
    return took, done.stdout


def found_lines(output):
    """The (path, line) of each output line path:line:column:..."""
    lines = set()
    for row in output.split(b"\n"):
        if row:
            path, number, _ = row.split(b":", 2)
            lines.add((path, int(number)))
    return lines


def raw_line(path, number, cache):
    if path not in cache:
        with open(path, "rb") as f:
            cache[path] = f.read().split(b"\n")
    return cache[path][number - 1].rstrip(b"\r")


def visible(line):
    """The line's visible text: 0xFF and its code byte gone, 0xFF 0xFF the character 255."""
    out = bytearray()
    k = 0
    while k < len(line):
        if line[k] == 0xFF:
            if k + 1 < len(line) and line[k + 1] == 0xFF:
                out.append(0xFF)
            k += 2
        else:
            out.append(line[k])
            k += 1
    return out.decode("cp866")


def model_matches(options, patterns):
    import re
    expression = "|".join("(?:%s)" % p for p in patterns)
    if "-w" in options:
        expression = r"(?<!\w)(?:%s)(?!\w)" % expression
    return re.compile(expression, re.IGNORECASE).search


def main():
    program, archive = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    cpus = len(os.sched_getaffinity(0))
    # The archive into the page cache, for both.
    subprocess.run(["rg", "-c", "-j", str(cpus), "zzzz", archive], stdout=subprocess.DEVNULL)
    rows = []
    missed_any = False
    for name, options, patterns, one_cpu in QUERIES:
        arguments = options + [a for p in patterns for a in ("-e", p)] + [archive]
        matches = model_matches(options, patterns)
        for jobs in (cpus, 1) if one_cpu else (cpus,):
            ours_command = [program, "-j", str(jobs)] + arguments
            rg_command = ["rg", "-i", "-E", "ibm866", "-n", "--column", "-j", str(jobs)]
            rg_command += arguments
            ratios, our_times, rg_times = [], [], []
            for _ in range(runs):
                ours_took, ours_out = timed(ours_command)
                rg_took, rg_out = timed(rg_command)
                our_times.append(ours_took)
                rg_times.append(rg_took)
                ratios.append(ours_took / rg_took)
            ours_lines, rg_lines = found_lines(ours_out), found_lines(rg_out)
            cache = {}
            missed = split = hidden = wrong = 0
            for path, number in rg_lines - ours_lines:
                line = raw_line(path, number, cache)
                if line.startswith(b"\xff\xe8"):
                    hidden += 1
                elif matches(visible(line)):
                    missed += 1
                else:
                    split += 1
            more = ours_lines - rg_lines
            for path, number in more:
                if not matches(visible(raw_line(path, number, cache))):
                    wrong += 1
            missed_any = missed_any or missed > 0 or wrong > 0
            ratio = statistics.median(our_times) / statistics.median(rg_times)
            rows.append((
                "%s -j%d" % (name, jobs),
                "%.1f ms, %d lines" % (statistics.median(our_times) * 1000, len(ours_lines)),
                "rg %.1f ms, %d lines" % (statistics.median(rg_times) * 1000, len(rg_lines)),
                ratio, min(ratios), max(ratios), jobs == cpus,
                "%d %d %d / %d %d" % (missed, hidden, split, len(more), wrong)))
    print("%-12s %-26s %-26s %6s %12s %8s %7s  %s" % (
        "figure", "measured", "floor", "ratio", "rounds", "target", "result",
        "rg only: missed hidden split / ours only: lines wrong"))
    failed = missed_any
    for figure, measured, floor, ratio, low, high, targeted, lines in rows:
        ok = ratio <= TARGET or not targeted
        failed = failed or not ok
        print("%-12s %-26s %-26s %6.2f %5.2f-%-6.2f %8s %7s  %s" % (
            figure, measured, floor, ratio, low, high,
            "<= %.2f" % TARGET if targeted else "peer",
            ("pass" if ok else "FAIL") if targeted else "-", lines))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
