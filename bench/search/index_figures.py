#!/usr/bin/env python3
"""The index's figures: pisarel-search index and query against Xapian's own omindex and quest on
the same archive, each a ratio against its floor measured in the same run.

Usage: index_figures.py SEARCH DATA RUNS
  SEARCH  the pisarel-search program
  DATA    a folder with archive/ (the documents), utf8/ (their text in UTF-8, for omindex) and
          queries.txt (one query a line)
  RUNS    rounds; each figure is the median of its rounds

In every round, one after another: omindex builds its index of the UTF-8 text on one CPU (it
uses no more); pisarel-search builds its index of the documents on one CPU (pinned there, one
job) and on all of them; then 1 % of the documents get a line more and the all-CPU index is
brought up to date. After the rounds omindex's index is compacted (pisarel-search's first build
is compacted as it is made) and the sizes compared, and every query is run once by
pisarel-search on its index and by quest on omindex's, one after the other.
Exits 1 when a figure misses its target.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

# The word appended to the touched documents, in CP866: "дополнение".
APPENDED = b"\xa4\xae\xaf\xae\xab\xad\xa5\xad\xa8\xa5\r\n"


def timed(command):
    """The seconds the command took; its peak resident memory is kept in PEAK_KB."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit("%s: status %d" % (" ".join(command), child.returncode))
    PEAK_KB[command[0] if command[0] != "taskset" else command[3]] = usage.ru_maxrss
    return elapsed


PEAK_KB = {}


def size_of(path):
    total = 0
    for folder, _, names in os.walk(path):
        for name in names:
            total += os.path.getsize(os.path.join(folder, name))
    return total


def documents(archive):
    found = []
    for folder, _, names in os.walk(archive):
        for name in names:
            if name.lower().endswith((".psr", ".txt")):
                found.append(os.path.join(folder, name))
    return sorted(found)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    search, data, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    archive = os.path.join(data, "archive")
    utf8 = os.path.join(data, "utf8")
    work = os.path.join(data, "indexes")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    om, one, every = (os.path.join(work, n) for n in ("omindex", "one-cpu", "all-cpus"))
    # One CPU for the one-CPU builds: the last, which the system's own work leaves most alone.
    cpu = str(max(os.sched_getaffinity(0)))
    files = documents(archive)
    archive_bytes = sum(os.path.getsize(f) for f in files)
    text_bytes = size_of(utf8)

    rounds = []
    for r in range(runs):
        for path in (om, one, every):
            shutil.rmtree(path, ignore_errors=True)
        t_om = timed(["taskset", "-c", cpu, "omindex", "--db", om, "--url", "/",
                      "--stemmer=russian", utf8])
        t_one = timed(["taskset", "-c", cpu, search, "index", archive, "--db", one, "-j", "1",
                       "-q"])
        t_all = timed([search, "index", archive, "--db", every, "-q"])
        peak_all = PEAK_KB[search]
        size_all = size_of(every)
        for path in files[r::100]:
            with open(path, "ab") as f:
                f.write(APPENDED)
        t_inc = timed([search, "index", archive, "--db", every, "-q"])
        rounds.append((t_om, t_one, t_all, t_inc, size_all, peak_all))

    compacted = om + "-compacted"
    subprocess.run(["xapian-compact", om, compacted], check=True, stdout=subprocess.DEVNULL)
    size_om = size_of(compacted)
    size_ours = rounds[-1][4]

    with open(os.path.join(data, "queries.txt"), encoding="utf-8") as f:
        queries = [line.strip() for line in f if line.strip()]
    ours, peer = [], []
    for q in queries:
        ours.append(run_query([search, "query", "--db", every, "-n", "10", q]))
        peer.append(run_query(["quest", "-d", compacted, "-m", "10", "-s", "russian", "-o",
                               "and", "-f", "default,wildcard,pure_not", q]))

    def median(k):
        return statistics.median(x[k] for x in rounds)

    def spread(ratios):
        return "%.2f-%.2f" % (min(ratios), max(ratios))

    rows = []
    missed = False

    def row(name, measured, floor, ratio, ratios, target, passes):
        nonlocal missed
        result = "peer" if passes is None else ("pass" if passes else "MISS")
        if passes is False:
            missed = True
        rows.append((name, measured, floor, "%.2f" % ratio, ratios, target, result))

    mb = archive_bytes / 1e6
    text_mb = text_bytes / 1e6
    r_one = [x[0] / x[1] for x in rounds]
    r_all = [x[0] / x[2] for x in rounds]
    r_inc = [x[3] / x[2] for x in rounds]
    row("index-1cpu", "%.1f s (%.1f MB/s)" % (median(1), mb / median(1)),
        "omindex %.1f s (%.1f MB/s UTF-8)" % (median(0), text_mb / median(0)),
        median(0) / median(1), spread(r_one), ">= 1.00", median(0) / median(1) >= 1.0)
    row("index-all", "%.1f s (%d CPUs)" % (median(2), len(os.sched_getaffinity(0))),
        "omindex %.1f s" % median(0), median(0) / median(2), spread(r_all), ">= 5.00",
        median(0) / median(2) >= 5.0)
    row("index-size", "%.1f MB" % (size_ours / 1e6), "omindex %.1f MB" % (size_om / 1e6),
        size_ours / size_om, "-", "<= 0.80", size_ours / size_om <= 0.8)
    row("index-1%", "%.2f s (%d files)" % (median(3), len(files[0::100])),
        "first build %.1f s" % median(2), median(3) / median(2), spread(r_inc), "<= 0.05",
        median(3) / median(2) <= 0.05)
    q50, q99 = statistics.median(ours), percentile(ours, 0.99)
    p50, p99 = statistics.median(peer), percentile(peer, 0.99)
    row("query-median", "%.1f ms" % (q50 * 1e3), "quest %.1f ms" % (p50 * 1e3), q50 / p50,
        "-", "<= 5 ms", q50 <= 0.005)
    row("query-p99", "%.1f ms" % (q99 * 1e3), "quest %.1f ms" % (p99 * 1e3), q99 / p99, "-",
        "<= 50 ms", q99 <= 0.050)

    print("archive: %d documents, %.1f MB (CP866), %.1f MB of UTF-8 text; %d queries; %d rounds"
          % (len(files), mb, text_mb, len(queries), runs))
    print("peak memory of the all-CPU first build: %.0f MB; omindex's: %.0f MB"
          % (median(5) / 1e3, PEAK_KB["omindex"] / 1e3))
    widths = [max(len(str(r[k])) for r in rows + [HEADER]) for k in range(len(HEADER))]
    for r in [HEADER] + rows:
        print("  ".join(str(v).ljust(w) for v, w in zip(r, widths)).rstrip())
    return 1 if missed else 0


HEADER = ("figure", "measured", "floor", "ratio", "rounds", "target", "result")


def run_query(command):
    # A query that finds nothing ends with status 1, as grep's do.
    start = time.perf_counter()
    status = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    elapsed = time.perf_counter() - start
    if status not in (0, 1):
        raise SystemExit("%s: status %d" % (" ".join(command), status))
    return elapsed


if __name__ == "__main__":
    sys.exit(main())
