#!/usr/bin/env python3
"""Times other tools on the generated word list files, reads keminta-bench's JSON
results and checks the performance targets. Run by scripts/bench.sh.

Figures are the fastest of several runs, in wall time and in CPU time (user +
system); the targets are judged on CPU time, which other work on a shared machine
disturbs far less. Each target compares two things measured in alternation, so that
a machine that slows down for a while slows both alike: the program's read of a file
(keminta-bench --time-read) in turn with one sed pass over it, and inside
keminta-bench the paired benchmarks (ticks at 1,000,000 and 10 lines; the editor
loaded both ways).
"""
import argparse
import json
import os
import resource
import shutil
import subprocess
import sys
import time

RTF_FILES = ("words-cp1251.rtf", "words-unicode.rtf")
ROUNDS = 7


def run_timed(argv):
    """(wall, cpu, stdout) of one run of a command, or None when it fails."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    try:
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=900)
    except subprocess.TimeoutExpired:
        return None
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        return None
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, done.stdout


class Best:
    """The fastest wall and CPU time seen."""

    def __init__(self):
        self.wall = self.cpu = None
        self.failed = False

    def add(self, wall, cpu):
        self.wall = wall if self.wall is None else min(self.wall, wall)
        self.cpu = cpu if self.cpu is None else min(self.cpu, cpu)


def time_tools(files, keminta_words, keminta_bench):
    """{(tool, file): Best} and the names of the RTF readers that are not installed."""
    out_dir = os.path.join(files, "converted")
    os.makedirs(out_dir, exist_ok=True)
    office = shutil.which("soffice") or shutil.which("libreoffice")
    # (label, argv maker, rounds, present); the program's read and sed take turns.
    tools = [
        ("keminta read (text and stamp), first in a fresh process", lambda f: [keminta_bench, "--time-read=" + f], ROUNDS, True),
        ("sed 's/x/y/'", lambda f: ["sed", "s/x/y/", f], ROUNDS, True),
        ("keminta-words show (whole process)", lambda f: [keminta_words, "show", f], 3, True),
        ("unrtf --text", lambda f: ["unrtf", "--text", f], 1, shutil.which("unrtf")),
        ("pandoc -t plain", lambda f: ["pandoc", "-f", "rtf", "-t", "plain", f], 1, shutil.which("pandoc")),
        ("abiword --to=txt", lambda f: ["abiword", "--to=txt", "--to-name=" + os.path.join(out_dir, "a.txt"), f],
         1, shutil.which("abiword")),
        ("office --convert-to txt", lambda f: [office, "--headless", "--convert-to", "txt", "--outdir", out_dir, f],
         1, office),
    ]
    missing = [label.split()[0] for label, _, _, present in tools if not present]
    tools = [t for t in tools if t[3]]
    results = {}
    for name in RTF_FILES:
        path = os.path.join(files, name)
        with open(path, "rb") as f:   # in the page cache for every tool alike
            f.read()
        for rnd in range(max(rounds for _, _, rounds, _ in tools)):
            for label, make, rounds, _ in tools:
                if rnd >= rounds:
                    continue
                best = results.setdefault((label, name), Best())
                if best.failed:
                    continue
                timed = run_timed(make(path))
                if timed is None:
                    best.failed = True
                elif label.startswith("keminta read"):
                    first_wall, first_cpu, later_wall, later_cpu, _lines = timed[2].split()
                    best.add(float(first_wall), float(first_cpu))
                    later = results.setdefault(("keminta read (text and stamp), later in the same process", name), Best())
                    later.add(float(later_wall), float(later_cpu))
                else:
                    best.add(timed[0], timed[1])
    return results, missing


def load_results(path):
    """run name -> fastest repetition: times in seconds and counters."""
    figures = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "min":
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        entry = dict(b)
        entry["wall"] = b["real_time"] * scale
        entry["cpu"] = b["cpu_time"] * scale
        figures[b["run_name"]] = entry
    return figures


def show_time(seconds):
    if seconds is None:
        return "-"
    if seconds >= 1:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.1f} ms"
    if seconds >= 1e-6:
        return f"{seconds * 1e6:.2f} µs"
    return f"{seconds * 1e9:.0f} ns"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench-json", required=True)
    parser.add_argument("--files", required=True)
    parser.add_argument("--keminta-words", required=True)
    parser.add_argument("--keminta-bench", required=True)
    args = parser.parse_args()

    figures = load_results(args.bench_json)
    tools, missing = time_tools(args.files, args.keminta_words, args.keminta_bench)

    print()
    print("| benchmark | wall | CPU | MB/s (CPU) |")
    print("|---|---:|---:|---:|")
    for name, f in figures.items():
        if "Paired" in name:
            continue
        rate = f"{f['MB'] / f['cpu']:.0f}" if f.get("MB") else ""
        print(f"| {name.replace('/real_time', '')} | {show_time(f['wall'])} | {show_time(f['cpu'])} | {rate} |")

    print()
    print("| tool | file | wall | CPU | MB/s (CPU) |")
    print("|---|---|---:|---:|---:|")
    for (label, name), best in tools.items():
        size = os.path.getsize(os.path.join(args.files, name)) / 1e6
        if best.failed or best.cpu is None:
            print(f"| {label} | {name} | failed | | |")
        else:
            print(f"| {label} | {name} | {show_time(best.wall)} | {show_time(best.cpu)} | {size / best.cpu:.0f} |")
    if missing:
        print(f"\nNot installed: {', '.join(missing)}")

    def tool_ratio(a, b, name):
        ta, tb = tools.get((a, name)), tools.get((b, name))
        if not ta or not tb or ta.cpu is None or tb.cpu is None:
            return None
        return ta.cpu / tb.cpu, ta.wall / tb.wall, f"{show_time(ta.cpu)} / {show_time(tb.cpu)}"

    def paired_ratio(run, a, b, unit):
        f = figures.get(run)
        if not f or a not in f or b not in f:
            return None
        return f[a] / f[b], None, f"{f[a]:.0f} {unit} / {f[b]:.0f} {unit}"

    def bench_ratio(run, b, name):
        f, tb = figures.get(run), tools.get((b, name))
        if not f or not tb or tb.cpu is None:
            return None
        return f["cpu"] / tb.cpu, None, f"{show_time(f['cpu'])} / {show_time(tb.cpu)}"

    def counter_ratio(run, key, bound, unit):
        f = figures.get(run)
        if not f or key not in f:
            return None
        return f[key] / bound, None, f"{f[key]:.1f} {unit} / {bound} {unit}"

    def time_bound(run, seconds):
        f = figures.get(run)
        if not f:
            return None
        return f["cpu"] / seconds, None, f"{show_time(f['cpu'])} / {show_time(seconds)}"

    sed = "sed 's/x/y/'"
    checks = [
        ("RTF read of the 200,000-entry code-page file, first read in a fresh process / one sed pass", 1.5,
         tool_ratio("keminta read (text and stamp), first in a fresh process", sed, "words-cp1251.rtf")),
        ("the same, later reads in that process / one sed pass", 1.5,
         tool_ratio("keminta read (text and stamp), later in the same process", sed, "words-cp1251.rtf")),
        ("the same, warm (memory already the process's: BM_WordFileRead) / one sed pass", 1.5,
         bench_ratio("BM_WordFileRead/cp1251_bytes/real_time", sed, "words-cp1251.rtf")),
        ("the Unicode-escape file, first read in a fresh process / one sed pass (no target)", None,
         tool_ratio("keminta read (text and stamp), first in a fresh process", sed, "words-unicode.rtf")),
        ("card tick at 1,000,000 lines / at 10 lines", 2.0,
         paired_ratio("BM_CardTickPaired/iterations:40/manual_time", "tick_1M_lines_ns", "tick_10_lines_ns", "ns")),
        ("200,000 entries: WordList::SetLines / bare setPlainText, editor hidden", 1.5,
         paired_ratio("BM_EditorLoadPaired/shown:0/iterations:3/manual_time", "SetLines_ms", "setPlainText_ms", "ms")),
        ("200,000 entries: WordList::SetLines / bare setPlainText, editor shown", 1.5,
         paired_ratio("BM_EditorLoadPaired/shown:1/iterations:3/manual_time", "SetLines_ms", "setPlainText_ms", "ms")),
        ("100,000-note package (Zstandard collection) / the same lines as UTF-8 text, both read as a word list", 4.0,
         paired_ratio("BM_DeckReadPaired/latest_zstd/iterations:10/manual_time", "deck_ms", "text_ms", "ms")),
        ("spaced order, 100,000 entries and 1,000,000 reviews: a pick while entries are due / a one-by-one advance", 2.0,
         paired_ratio("BM_MemoryPickPaired/phase:0/iterations:20/manual_time", "pick_ns", "advance_ns", "ns")),
        ("the same, a pick in the rounds over entries already shown / a one-by-one advance", 2.0,
         paired_ratio("BM_MemoryPickPaired/phase:1/iterations:20/manual_time", "pick_ns", "advance_ns", "ns")),
        ("the same, learning steps and the day's limit of reviews in play / a one-by-one advance", 2.0,
         paired_ratio("BM_MemoryPickPaired/phase:2/iterations:20/manual_time", "pick_ns", "advance_ns", "ns")),
        ("review log of 1,000,000 reviews read with every entry's memory / the same file split at line ends and tabs", 1.5,
         paired_ratio("BM_ReviewLogReadPaired/iterations:5/manual_time", "read_and_memory_ms", "tab_split_ms", "ms")),
        ("heap kept for 1,000,000 reviews (reviews, entries, memories) per review / 100 bytes", 1.0,
         counter_ratio("BM_ReviewLogMemory/iterations:1", "kept_bytes_per_review", 100, "bytes")),
        ("100,000-note package (legacy deflated collection) / the same lines as UTF-8 text", 4.0,
         paired_ratio("BM_DeckReadPaired/legacy_deflate/iterations:10/manual_time", "deck_ms", "text_ms", "ms")),
        ("the simulator: 30 days of 10,000 entries at the four compared retentions / 1 s", 1.0,
         time_bound("BM_Simulate30Days/min_time:1.000", 1.0)),
        ("100,000-row workbook (.xlsx) / the same rows as CSV, both read as a word list", 3.0,
         paired_ratio("BM_SheetReadPaired/iterations:10/manual_time", "sheet_ms", "csv_ms", "ms")),
    ]
    print()
    print("| target | CPU times | ratio | limit | verdict |")
    print("|---|---:|---:|---:|---|")
    all_hold = True
    for label, limit, result in checks:
        if result is None:
            print(f"| {label} | - | - | {limit or ''} | no figure |")
            all_hold = False
            continue
        ratio, _wall, times = result
        if limit is None:
            print(f"| {label} | {times} | {ratio:.2f}x | | |")
            continue
        holds = ratio <= limit
        all_hold &= holds
        print(f"| {label} | {times} | {ratio:.2f}x | {limit}x | {'holds' if holds else 'MISSED'} |")
    return 0 if all_hold else 3


if __name__ == "__main__":
    sys.exit(main())
