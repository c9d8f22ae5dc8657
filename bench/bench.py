#!/usr/bin/env python3
"""Runs the benchmarks and reports them: a table on standard output,
bench/results.csv and the plot bench/results.png. bench/run builds the tools
and calls this; see the README's "Benchmarks" section."""

import argparse
import csv
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

SEED = 20240101
SIZES = [1_000, 10_000, 100_000, 1_000_000]
WINDOW_MAX = 100_000       # the window's Convert is timed up to this size
WINDOW_LONG = 1_000_000    # the window's progress dialog and Cancel are measured at this size
MERGE_AT = 100_000         # the merge is measured on this document
MERGE_GOAL_AT = (100_000, 1_000_000)  # the merge against the conversion, changed and untouched, at these sizes
MERGE_GOAL_RUNS = 5        # paired runs of each, at least
XLIFF2_AT = 100_000        # the XLIFF 2.0 output is measured on this document
XLIFF12_AT = (100_000, 1_000_000)  # the XLIFF 1.2 output is measured against the 1.1 one at these sizes
WINDOWS_AT = 100_000       # the Windows build under Wine is timed on this document
UTF16_AT = (100_000, 1_000_000)  # the same documents in UTF-16 at these sizes
CORES_AT = (100_000,)      # one core against two at these sizes
BATCH_DOCUMENTS = 1_000    # the batch: this many documents ...
BATCH_SEGMENTS = 300       # ... of this many segments
PEER_REPEATED_MAX = 10_000  # po2xliff runs several times up to here, once above
MIB = 1024 * 1024
TOOLS = {}  # name -> absolute path of the built tools


def run_measured(argv, ok=(0, 1)):
    """Runs argv to its end through bench_measure; returns (seconds of wall
    time, peak resident set in bytes). A failure stops the benchmark."""
    done = subprocess.run([TOOLS["bench_measure"], *argv], capture_output=True, text=True)
    if done.returncode not in ok:  # 1: segments left out, as the documents have
        sys.exit(f"bench: {' '.join(argv[:4])} ... failed with status {done.returncode}: {done.stderr[-2000:]}")
    seconds, peak = done.stdout.split()
    return float(seconds), int(peak)


def usable_cores():
    """The cores this process may run on (its CPU affinity, as taskset sets
    it), not all the machine has: what the programs it runs may use."""
    return sorted(os.sched_getaffinity(0))


def median(values):
    return statistics.median(values) if values else None


def runs_for(size, small, large):
    return large if size >= 1_000_000 else small


def measure_command(tools, qvr, size, runs):
    xlf = qvr[:-3] + "xlf"
    floor_target = qvr[:-4] + ".floor.xlf"
    run_measured([tools["qvr2xliff"], qvr])  # warm-up: the input in the page cache, an old output to replace
    out_bytes = os.path.getsize(xlf)
    floor_argv = [tools["bench_floor"], qvr, str(out_bytes), floor_target]
    run_measured(floor_argv)
    command, floor, rss = [], [], []
    for _ in range(runs):  # interleaved, so that a slow spell of the machine hits both
        seconds, peak = run_measured([tools["qvr2xliff"], qvr])
        command.append(seconds)
        rss.append(peak)
        floor.append(run_measured(floor_argv)[0])
    os.remove(floor_target)
    return {"output_bytes": out_bytes, "command_s": median(command), "floor_s": median(floor),
            "peak_rss_bytes": max(rss)}


def window_cell(r):
    """The window's seconds and their ratio to the command's, or "-"."""
    if r.get("window_s") is not None:
        return f"{r['window_s']:.4f} ({r['window_vs_command']:.2f})"
    if r.get("long_full_s") is not None:
        return f"{r['long_full_s']:.4f} ({r['long_vs_command']:.2f})"
    return "-"
def measure_windows(qvr, runs):
    """qvr2xliff.exe of the Windows build (scripts/build-windows.sh) under
    Wine against this build's qvr2xliff, interleaved: reported, with no
    goal, since Wine's overhead is not Windows'. None without that build."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    exe = os.path.join(root, "build-windows", "bin", "qvr2xliff.exe")
    wine = shutil.which("wine")
    if wine is None or not os.path.exists(exe) or os.environ.get("MORBANEK_SKIP_WINDOWS") == "1":
        return None
    os.environ.setdefault("WINEPREFIX", os.path.join(root, "build-windows", "wine"))
    os.environ.setdefault("WINEDEBUG", "-all")
    run_measured([wine, exe, qvr])  # warm-up: starts the wineserver, which stays between runs
    windows, linux = [], []
    for _ in range(runs):
        windows.append(run_measured([wine, exe, qvr])[0])
        linux.append(run_measured([TOOLS["qvr2xliff"], qvr])[0])
    return {"segments": WINDOWS_AT, "windows_s": median(windows), "linux_s": median(linux)}


def utf16_copy(qvr):
    """The document `qvr` as a UTF-16 one (little endian, with its byte order
    mark), beside it; its floor writes as many bytes as its own XLIFF has."""
    path = qvr[:-4] + "U.qvr"
    with open(qvr, "rb") as f:
        # Its damaged bytes stay damaged: each becomes a lone surrogate.
        text = f.read().decode("utf-8-sig", "surrogateescape")
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le", "surrogatepass"))
    return path


def measure_cores(tools, qvr, runs):
    """qvr2xliff pinned to one of the usable cores against two of them, in
    paired runs; None with fewer than two usable cores."""
    cores = usable_cores()
    if len(cores) < 2:
        return None
    taskset = shutil.which("taskset")
    one = [taskset, "-c", str(cores[0]), tools["qvr2xliff"], qvr]
    two = [taskset, "-c", f"{cores[0]},{cores[1]}", tools["qvr2xliff"], qvr]
    run_measured(one)  # warm-up
    ones, twos = [], []
    for _ in range(runs):
        ones.append(run_measured(one)[0])
        twos.append(run_measured(two)[0])
    return {"one_core_s": median(ones), "two_cores_s": median(twos)}


def key_values(text):
    """`key value key value ...` on the first line, as bench_window prints."""
    words = text.split("\n", 1)[0].split()
    return {k: float(v) for k, v in zip(words[::2], words[1::2])}


def run_window(argv):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="bench-xdg-"))
    done = subprocess.run([TOOLS["bench_window"], *argv], env=env, capture_output=True, text=True)
    if done.returncode != 0 or "view matches file" not in done.stdout:
        sys.exit(f"bench: bench_window {' '.join(argv)} failed: {done.stdout}{done.stderr}")
    return key_values(done.stdout)


def measure_window(tools, qvr, runs):
    if "bench_window" not in tools:
        return None
    return run_window([qvr, str(runs)])


def measure_window_long(tools, qvr, runs):
    """The window at a large size, `runs` times, each run paired with a run
    of the command on the same document: the median of the paired ratios,
    and the worst event-loop wait and memory of any run."""
    if "bench_window" not in tools:
        return None
    run_measured([tools["qvr2xliff"], qvr])  # warm-up
    window, ratios = [], []
    for _ in range(runs):
        window.append(run_window(["--long", qvr]))
        command = run_measured([tools["qvr2xliff"], qvr])[0]
        ratios.append(window[-1]["full_s"] / command)
    return {"long_dialog_shown_s": median([w["dialog_shown_s"] for w in window]),
            "long_cancel_s": max(w["cancel_s"] for w in window),
            "long_max_stall_s": max(w["max_stall_s"] for w in window),
            "long_full_s": median([w["full_s"] for w in window]),
            "long_vs_command": median(ratios),
            "long_rss_after_mib": max(w["rss_after_mib"] for w in window),
            "long_peak_rss_mib": max(w["peak_rss_mib"] for w in window),
            "long_runs": runs}


def translated(xlf, out):
    """The XLIFF file `xlf` with every target changed, as a translator's
    tool would give it back."""
    with open(xlf, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("</target>", " [de]</target>").replace("<target/>", "<target>[de]</target>")
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


def measure_merge(tools, qvr, runs):
    """The merge of the document's XLIFF with every target changed, against
    converting the same document; interleaved."""
    xlf = qvr[:-3] + "xlf"
    base = qvr[:-4] + "-merge"
    shutil.copyfile(qvr, base + ".qvr")
    run_measured([tools["qvr2xliff"], qvr])
    translated(xlf, base + ".xlf")
    merge_argv = [tools["xliff2qvr"], base + ".xlf"]
    run_measured(merge_argv)  # warm-up, and an old output to replace
    merge, convert, rss = [], [], []
    for _ in range(runs):
        seconds, peak = run_measured(merge_argv)
        merge.append(seconds)
        rss.append(peak)
        convert.append(run_measured([tools["qvr2xliff"], qvr])[0])
    budget = os.path.getsize(base + ".qvr") + os.path.getsize(base + ".xlf") + 32 * MIB
    for suffix in (".qvr", ".xlf", ".translated.qvr"):
        os.remove(base + suffix)
    return {"merge_s": median(merge), "merge_convert_s": median(convert), "merge_rss_bytes": max(rss),
            "merge_rss_budget_bytes": budget}


def measure_merge2(tools, qvr, runs):
    """The merge of the document's XLIFF 2.0 file with every target changed
    against the merge of its 1.1 file changed the same way; interleaved."""
    results = {}
    for name, argv in (("11", [tools["qvr2xliff"], qvr]), ("2", [tools["qvr2xliff"], "--xliff", "2.0", qvr])):
        base = qvr[:-4] + "-merge" + name
        shutil.copyfile(qvr, base + ".qvr")
        run_measured(argv)
        translated(qvr[:-3] + "xlf", base + ".xlf")
        if name == "2":
            # A segment without target has no <target> in a 2.0 file.
            with open(base + ".xlf", encoding="utf-8") as f:
                text = f.read()
            with open(base + ".xlf", "w", encoding="utf-8") as f:
                f.write(text.replace("</source></segment>", "</source><target>[de]</target></segment>"))
        results[name] = base
    argvs = {name: [tools["xliff2qvr"], base + ".xlf"] for name, base in results.items()}
    for argv in argvs.values():
        run_measured(argv)  # warm-up, and an old output to replace
    times = {name: [] for name in argvs}
    rss = []
    for _ in range(runs):
        for name, argv in argvs.items():
            seconds, peak = run_measured(argv)
            times[name].append(seconds)
            if name == "2":
                rss.append(peak)
    for base in results.values():
        for suffix in (".qvr", ".xlf", ".translated.qvr"):
            os.remove(base + suffix)
    return {"merge2_s": median(times["2"]), "merge11_s": median(times["11"]), "merge2_rss_bytes": max(rss)}


def measure_merge_goal(tools, qvr, size, runs):
    """The merge of the document's XLIFF with every target changed and
    untouched, each in paired runs with converting the same document (merge,
    then conversion, so that a slow spell of the machine hits both): the
    median of the pairs' ratios, the median times and the peak memory of the
    merge against both files + 32 MiB."""
    xlf = qvr[:-3] + "xlf"
    run_measured([tools["qvr2xliff"], qvr])
    found = []
    for kind in ("every target changed", "untouched"):
        base = qvr[:-4] + "-goal"
        shutil.copyfile(qvr, base + ".qvr")
        if kind == "untouched":
            shutil.copyfile(xlf, base + ".xlf")
        else:
            translated(xlf, base + ".xlf")
        merge_argv = [tools["xliff2qvr"], base + ".xlf"]
        run_measured(merge_argv)  # warm-up, and an old output to replace
        merge, convert, ratios, rss = [], [], [], []
        for _ in range(max(runs, MERGE_GOAL_RUNS)):
            seconds, peak = run_measured(merge_argv)
            converted = run_measured([tools["qvr2xliff"], qvr])[0]
            merge.append(seconds)
            convert.append(converted)
            ratios.append(seconds / converted)
            rss.append(peak)
        budget = os.path.getsize(base + ".qvr") + os.path.getsize(base + ".xlf") + 32 * MIB
        for suffix in (".qvr", ".xlf", ".translated.qvr"):
            os.remove(base + suffix)
        found.append({"segments": size, "kind": kind, "merge_s": median(merge), "convert_s": median(convert),
                      "ratio": median(ratios), "goal": 1.5 if kind == "every target changed" else 1.2,
                      "rss_bytes": max(rss), "budget_bytes": budget, "runs": len(ratios)})
    return found


def print_merge_goal(rows):
    cores = len(os.sched_getaffinity(0))
    print(f"| merge on {cores} cores, paired runs | xliff2qvr s | qvr2xliff s | ratio (goal) "
          "| peak RSS MiB (budget: both files + 32 MiB) |")
    print("|---|---:|---:|---:|---:|")
    for m in rows:
        print(f"| {m['segments']:,} segments, {m['kind']} ({m['runs']} runs) | {m['merge_s']:.4f} "
              f"| {m['convert_s']:.4f} | {m['ratio']:.2f} ({m['goal']}) | {m['rss_bytes'] / MIB:.1f} "
              f"({m['budget_bytes'] / MIB:.0f}) |")
    print()


def merge_goal_checks(rows):
    checks = []
    for m in rows:
        checks.append((f"merge, {m['kind']}, <= {m['goal']} x the conversion at {m['segments']:,} "
                       "(median of paired runs)", m["ratio"], m["ratio"] <= m["goal"]))
        checks.append((f"merge peak RSS, {m['kind']}, at {m['segments']:,} <= both files + 32 MiB (MiB)",
                       m["rss_bytes"] / MIB, m["rss_bytes"] <= m["budget_bytes"]))
    return checks


def measure_xliff2(tools, qvr, runs):
    """qvr2xliff --xliff 2.0 against the default XLIFF 1.1 output, on the
    same document; interleaved."""
    xliff2 = [tools["qvr2xliff"], "--xliff", "2.0", qvr]
    xliff11 = [tools["qvr2xliff"], qvr]
    run_measured(xliff2)  # warm-up
    out_bytes = os.path.getsize(qvr[:-3] + "xlf")
    # The 2.0 file is larger: its own floor (bench_floor for as many bytes)
    # says how much of the difference the bytes alone make.
    floor_target = qvr[:-4] + ".floor.xlf"
    floor_argv = [tools["bench_floor"], qvr, str(out_bytes), floor_target]
    run_measured(floor_argv)
    ours, theirs, floor, rss = [], [], [], []
    for _ in range(runs):
        seconds, peak = run_measured(xliff2)
        ours.append(seconds)
        rss.append(peak)
        theirs.append(run_measured(xliff11)[0])
        floor.append(run_measured(floor_argv)[0])
    os.remove(floor_target)
    return {"xliff2_s": median(ours), "xliff11_s": median(theirs), "xliff2_floor_s": median(floor),
            "xliff2_output_bytes": out_bytes, "xliff2_rss_bytes": max(rss)}
def measure_xliff12(tools, qvr, size, runs):
    """qvr2xliff --xliff 1.2 against the default 1.1 output of the same
    document; interleaved."""
    xlf = qvr[:-3] + "xlf"
    plain, v12, rss = [], [], []
    run_measured([tools["qvr2xliff"], "--xliff", "1.2", qvr])  # warm-up
    v12_bytes = os.path.getsize(xlf)
    for _ in range(runs):
        plain.append(run_measured([tools["qvr2xliff"], qvr])[0])
        seconds, peak = run_measured([tools["qvr2xliff"], "--xliff", "1.2", qvr])
        v12.append(seconds)
        rss.append(peak)
    return {"segments": size, "xliff12_s": median(v12), "xliff11_s": median(plain), "xliff12_bytes": v12_bytes,
            "xliff12_rss_bytes": max(rss), "xliff12_rss_budget_bytes": os.path.getsize(qvr) + 32 * MIB}


MERGE_HEADER = ('<?xml version="1.0" encoding="UTF-8"?>\n<xliff version="1.1"><file original="d.qvr" '
                'source-language="en" datatype="QVR"><body>\n')
MERGE_FOOTER = "</body></file></xliff>\n"


def measure_merge_limits(tools, data_dir):
    """The merge's peak memory on files built to make it big, each against
    its budget of both files' sizes + 32 MiB: millions of units without ids,
    an empty body against a document of ten million segments, a million
    <g> in one target."""
    folder = os.path.join(data_dir, "merge-limits")
    os.makedirs(folder, exist_ok=True)
    one_segment = "QVR 1\nsource-language: en\n\nsource: a\n"
    cases = [
        ("4,000,000 <trans-unit/>", one_segment, lambda f: f.write("<trans-unit/>" * 4_000_000)),
        ("empty body, 10,000,000-segment document", None, lambda f: None),
        ("1,000,000 <g> in one target", one_segment,
         lambda f: f.write('<trans-unit id="1"><source>a</source><target>' + '<g id="b">x</g>' * 1_000_000 +
                           "</target></trans-unit>")),
    ]
    rows = []
    for name, document, body in cases:
        qvr, xlf = os.path.join(folder, "doc.qvr"), os.path.join(folder, "doc.xlf")
        with open(qvr, "w") as f:
            if document is not None:
                f.write(document)
            else:
                f.write("QVR 1\nsource-language: en\n")
                chunk = "\nsource: s\n" * 100_000
                for _ in range(100):
                    f.write(chunk)
        with open(xlf, "w") as f:
            f.write(MERGE_HEADER)
            body(f)
            f.write(MERGE_FOOTER)
        seconds, peak = run_measured([tools["xliff2qvr"], xlf])
        rows.append({"name": name, "s": seconds, "rss_bytes": peak,
                     "budget_bytes": os.path.getsize(qvr) + os.path.getsize(xlf) + 32 * MIB})
    shutil.rmtree(folder)
    return rows


def measure_batch(tools, data_dir, runs):
    """BATCH_DOCUMENTS documents in one call of qvr2xliff, against xargs
    starting one qvr2xliff per ten documents on every core; interleaved."""
    folder = os.path.join(data_dir, "batch")
    os.makedirs(folder, exist_ok=True)
    files = []
    for i in range(BATCH_DOCUMENTS):
        qvr = os.path.join(folder, f"doc-{i:04}.qvr")
        subprocess.run([tools["bench_generate"], str(BATCH_SEGMENTS), str(SEED + i), qvr, os.devnull], check=True)
        files.append(qvr)
    listing = os.path.join(folder, "files.txt")
    with open(listing, "w") as f:
        f.write("\n".join(files) + "\n")
    cores = len(usable_cores())
    one_call = [tools["qvr2xliff"], *files]
    xargs = [shutil.which("xargs"), "-a", listing, f"-P{cores}", "-n10", tools["qvr2xliff"]]
    run_measured(one_call)  # warm-up
    run_measured(xargs, ok=(0, 123))  # 123: some call left segments out
    ours, theirs = [], []
    for _ in range(runs):
        ours.append(run_measured(one_call)[0])
        theirs.append(run_measured(xargs, ok=(0, 123))[0])
    shutil.rmtree(folder)
    return {"documents": BATCH_DOCUMENTS, "segments": BATCH_SEGMENTS, "one_call_s": median(ours),
            "xargs_s": median(theirs), "cores": cores}


HUGE_SEGMENTS = [  # (what, the markup repeated, bytes of it) in one segment, its target "x"
    ("11 MB of `<b>` in one segment", "<b>", 11_000_000),
    ("200 MB of text, tags and entities in one segment", "<b>OK</b> <br/>&amp; <i>x ", 200_000_000),
]
HUGE_NORMAL_AT = 100_000  # and the document of that many normal segments


def largest_segment(qvr):
    """Bytes of the largest segment block of `qvr`: its lines up to the
    blank line after them."""
    largest = block = 0
    with open(qvr, "rb") as f:
        f.readline()
        in_header = True
        for line in f:
            if line.strip(b"\r\n") == b"":
                largest, block, in_header = max(largest, block), 0, False
            elif not in_header:
                block += len(line)
    return max(largest, block)


def measure_huge_segments(tools, data_dir, runs):
    """qvr2xliff's peak memory on documents whose one segment is huge, and
    on one of many normal segments, against 4 x the largest segment +
    64 MiB."""
    rows = []
    documents = [(what, os.path.join(data_dir, f"huge-{i}.qvr"), markup, size)
                 for i, (what, markup, size) in enumerate(HUGE_SEGMENTS)]
    normal = os.path.join(data_dir, f"huge-normal-{HUGE_NORMAL_AT}.qvr")
    subprocess.run([tools["bench_generate"], str(HUGE_NORMAL_AT), str(SEED), normal, os.devnull], check=True)
    documents.append((f"{HUGE_NORMAL_AT:,} normal segments", normal, None, None))
    for what, qvr, markup, size in documents:
        if markup is not None:
            with open(qvr, "w", encoding="utf-8") as f:
                f.write("QVR 1\nsource-language: en-US\ntarget-language: de-DE\n\nsource: ")
                f.write(markup * (size // len(markup)))
                f.write("\ntarget: x\n")
        run_measured([tools["qvr2xliff"], qvr])  # warm-up
        measured = [run_measured([tools["qvr2xliff"], qvr]) for _ in range(runs)]
        segment = largest_segment(qvr)
        rows.append({"what": what, "input_bytes": os.path.getsize(qvr), "segment_bytes": segment,
                     "seconds": median([m[0] for m in measured]), "rss_bytes": max(m[1] for m in measured),
                     "budget_bytes": 4 * segment + 64 * MIB})
        for path in (qvr, qvr[:-3] + "xlf"):
            os.remove(path)
    return rows


def print_huge_segments(rows):
    print("| qvr2xliff on | input MiB | largest segment MiB | s | peak RSS MiB (budget: 4 × segment + 64 MiB) |")
    print("|---|---:|---:|---:|---:|")
    for r in rows:
        segment = r["segment_bytes"] / MIB
        print(f"| {r['what']} | {r['input_bytes'] / MIB:.1f} | {segment:.{1 if segment >= 0.1 else 4}f} | {r['seconds']:.3f} "
              f"| {r['rss_bytes'] / MIB:.1f} ({r['budget_bytes'] / MIB:.0f}) |")
    print()


def huge_segment_checks(rows):
    return [(f"peak RSS on {r['what']} <= 4 x the largest segment + 64 MiB (MiB)", r["rss_bytes"] / MIB,
             r["rss_bytes"] <= r["budget_bytes"]) for r in rows]


def measure_peer(po, size, allow_1m):
    if size >= 1_000_000 and not allow_1m:
        return None
    runs = 3 if size <= PEER_REPEATED_MAX else 1
    out = po[:-2] + "po.xlf"
    argv = [shutil.which("po2xliff"), "--progress=none", po, out]
    times = [run_measured(argv)[0] for _ in range(runs)]
    os.remove(out)
    return median(times)


def fmt(value, form):
    return "-" if value is None else format(value, form)


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def write_plot(rows, merge, path, title):
    """A log-log plot of time against segments, drawn by gnuplot."""
    data = path + ".dat"
    with open(data, "w") as f:
        f.write("# segments command floor window view_floor po2xliff merge\n")
        for r in rows:
            cells = [r["segments"], r["command_s"], r["floor_s"], r.get("window_s", r.get("long_full_s")), r.get("view_floor_s"),
                     r.get("peer_s"), merge["merge_s"] if merge and merge["segments"] == r["segments"] else None]
            f.write(" ".join("NaN" if c is None else str(c) for c in cells) + "\n")
    script = f"""
set terminal pngcairo size 900,600 font "DejaVu Sans,10"
set output "{path}"
set logscale xy
set xrange [500:2000000]
set format x "10^{{%L}}"
set format y "10^{{%L}}"
set xlabel "segments"
set ylabel "seconds (median)"
set key top left
set grid
set title "{title}"
plot "{data}" using 1:2 with linespoints lw 2 pt 7 title "qvr2xliff", \\
     "{data}" using 1:3 with linespoints lw 1 pt 6 dt 2 title "floor: read + write + fsync + rename", \\
     "{data}" using 1:4 with linespoints lw 2 pt 5 title "window: Convert to full view", \\
     "{data}" using 1:5 with linespoints lw 1 pt 4 dt 2 title "floor: view filled in pieces", \\
     "{data}" using 1:7 with points pt 13 ps 2 title "xliff2qvr: merge, every target changed", \\
     "{data}" using 1:6 with linespoints lw 2 pt 9 title "po2xliff (peer, PO input)"
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    os.remove(data)


def segment_counts(text):
    """--sizes as a list of counts; argparse refuses anything else."""
    try:
        sizes = [int(s) for s in text.split(",")]
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a comma-separated list of segment counts: {text!r}") from None
    if any(size <= 0 for size in sizes):
        raise argparse.ArgumentTypeError(f"a segment count must be above 0: {text!r}")
    return sizes


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(prog="bench/run", description=__doc__)
    parser.add_argument("--build", default=os.path.join(root, "build-bench"),
                        help="build folder with bin/ (default build-bench)")
    parser.add_argument("--out", default=os.path.join(root, "bench"),
                        help="folder for results.csv and results.png (default bench)")
    parser.add_argument("--sizes", type=segment_counts, default=",".join(map(str, SIZES)),
                        help="segment counts, comma-separated")
    parser.add_argument("--runs", type=int, default=5, help="paired runs per measurement, whose medians count")
    parser.add_argument("--peer-1m", action="store_true", help="also run po2xliff at 1,000,000 segments")
    parser.add_argument("--no-batch", action="store_true", help="leave out the batch of documents")
    # bench/run asks first, so that --help and a wrong argument are answered
    # before it builds for minutes.
    parser.add_argument("--check-arguments", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--no-merge-limits", action="store_true", help="leave out the merge's memory on big inputs")
    parser.add_argument("--no-huge", action="store_true", help="leave out the documents of one huge segment")
    parser.add_argument("--no-merge-goal", action="store_true",
                        help="leave out the merge against the conversion at 100,000 and 1,000,000")
    args = parser.parse_args()
    if args.runs < 5:
        parser.error("--runs: the figures are medians of at least 5 paired runs")
    if args.check_arguments:
        return 0

    sizes = args.sizes
    bin_dir = os.path.join(args.build, "bin")
    TOOLS.update({name: os.path.abspath(os.path.join(bin_dir, name))
                  for name in ("bench_generate", "bench_floor", "bench_measure", "qvr2xliff", "xliff2qvr",
                               "bench_window")
                  if os.path.exists(os.path.join(bin_dir, name))})
    tools = TOOLS
    data_dir = os.path.abspath(os.path.join(args.build, "bench-data"))
    os.makedirs(data_dir, exist_ok=True)

    rows = []
    merge = None
    merge_goal = []
    xliff2 = None
    xliff12 = []
    windows = None
    for size in sizes:
        qvr = os.path.join(data_dir, f"doc-{size}.qvr")
        po = os.path.join(data_dir, f"doc-{size}.po")
        subprocess.run([tools["bench_generate"], str(size), str(SEED), qvr, po], check=True)
        print(f"bench: {size:,} segments ...", file=sys.stderr, flush=True)
        row = {"segments": size, "input_bytes": os.path.getsize(qvr)}
        row.update(measure_command(tools, qvr, size, args.runs))
        if size in UTF16_AT:
            qvr16 = utf16_copy(qvr)
            utf16 = measure_command(tools, qvr16, size, args.runs)
            row.update({"utf16_input_bytes": os.path.getsize(qvr16), "utf16_command_s": utf16["command_s"],
                        "utf16_floor_s": utf16["floor_s"], "utf16_peak_rss_bytes": utf16["peak_rss_bytes"]})
            for path in (qvr16, qvr16[:-3] + "xlf"):
                os.remove(path)
        if size in CORES_AT:
            row.update(measure_cores(tools, qvr, args.runs) or {})
        if size <= WINDOW_MAX:
            row.update(measure_window(tools, qvr, runs_for(size, args.runs, 3)) or {})
        if size == WINDOW_LONG:
            row.update(measure_window_long(tools, qvr, args.runs) or {})
        if size == MERGE_AT:
            merge = dict(segments=size, **measure_merge(tools, qvr, args.runs))
        if size in MERGE_GOAL_AT and not args.no_merge_goal:
            merge_goal += measure_merge_goal(tools, qvr, size, args.runs)
        if size == XLIFF2_AT:
            xliff2 = dict(segments=size, **measure_xliff2(tools, qvr, args.runs))
            xliff2.update(measure_merge2(tools, qvr, args.runs))
        if size in XLIFF12_AT:
            xliff12.append(measure_xliff12(tools, qvr, size, runs_for(size, args.runs, 3)))
        if size == WINDOWS_AT:
            windows = measure_windows(qvr, args.runs)
        row["peer_s"] = measure_peer(po, size, args.peer_1m)
        rows.append(row)
        for path in (qvr, po, qvr[:-3] + "xlf"):
            if os.path.exists(path):
                os.remove(path)
    merge_limits = None
    if not args.no_merge_limits:
        print("bench: the merge on big inputs ...", file=sys.stderr, flush=True)
        merge_limits = measure_merge_limits(tools, data_dir)
    batch = None
    if not args.no_batch:
        print(f"bench: a batch of {BATCH_DOCUMENTS:,} documents ...", file=sys.stderr, flush=True)
        batch = measure_batch(tools, data_dir, args.runs)

    huge = None
    if not args.no_huge:
        print("bench: documents of one huge segment ...", file=sys.stderr, flush=True)
        huge = measure_huge_segments(tools, data_dir, args.runs)

    for r in rows:
        r["us_per_segment"] = r["command_s"] / r["segments"] * 1e6
    base = next((r for r in rows if r["segments"] == 10_000), None)
    for r in rows:
        r["ratio"] = ratio(r["command_s"], r["floor_s"])
        r["segments_per_s"] = r["segments"] / r["command_s"]
        r["output_mb_per_s"] = r["output_bytes"] / 1e6 / r["command_s"]
        r["rss_budget_bytes"] = r["input_bytes"] + 32 * MIB
        r["growth_vs_10k"] = ratio(r["us_per_segment"], base["us_per_segment"]) if base else None
        r["window_ratio"] = ratio(r.get("window_s"), r.get("view_floor_s"))
        r["window_vs_command"] = ratio(r.get("window_s"), r["command_s"])
        if "long_rss_after_mib" in r:
            r["long_rss_budget_mib"] = r["output_bytes"] / MIB + 64
        r["peer_vs_command"] = ratio(r.get("peer_s"), r["command_s"])
        r["utf16_ratio"] = ratio(r.get("utf16_command_s"), r.get("utf16_floor_s"))
        r["two_vs_one_core"] = ratio(r.get("two_cores_s"), r.get("one_core_s"))
    if merge:
        merge["merge_ratio"] = ratio(merge["merge_s"], merge["merge_convert_s"])
    if batch:
        batch["batch_ratio"] = ratio(batch["one_call_s"], batch["xargs_s"])
    if xliff2:
        xliff2["xliff2_ratio"] = ratio(xliff2["xliff2_s"], xliff2["xliff11_s"])
        xliff2["merge2_ratio"] = ratio(xliff2["merge2_s"], xliff2["merge11_s"])
    for x in xliff12:
        x["xliff12_ratio"] = ratio(x["xliff12_s"], x["xliff11_s"])

    columns = ["segments", "input_bytes", "output_bytes", "command_s", "floor_s", "ratio", "segments_per_s",
               "output_mb_per_s", "peak_rss_bytes", "rss_budget_bytes", "us_per_segment", "growth_vs_10k",
               "window_s", "view_floor_s", "window_ratio", "window_vs_command", "long_dialog_shown_s", "long_cancel_s",
               "long_max_stall_s", "long_full_s", "long_vs_command", "long_rss_after_mib", "long_rss_budget_mib",
               "long_peak_rss_mib", "peer_s", "peer_vs_command",
               "utf16_input_bytes", "utf16_command_s", "utf16_floor_s", "utf16_ratio", "utf16_peak_rss_bytes",
               "one_core_s", "two_cores_s", "two_vs_one_core"]
    with open(os.path.join(args.out, "results.csv"), "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(columns)
        for r in rows:
            writer.writerow(["" if r.get(c) is None else (f"{r[c]:.6g}" if isinstance(r[c], float) else r[c])
                             for c in columns])
        if merge:
            writer.writerow([])
            writer.writerow(list(merge))
            writer.writerow([f"{v:.6g}" if isinstance(v, float) else v for v in merge.values()])
        if xliff2:
            writer.writerow([])
            writer.writerow(list(xliff2))
            writer.writerow([f"{v:.6g}" if isinstance(v, float) else v for v in xliff2.values()])
        if batch:
            writer.writerow([])
            writer.writerow(list(batch))
            writer.writerow([f"{v:.6g}" if isinstance(v, float) else v for v in batch.values()])
        if xliff12:
            writer.writerow([])
            writer.writerow(list(xliff12[0]))
            for x in xliff12:
                writer.writerow([f"{v:.6g}" if isinstance(v, float) else v for v in x.values()])
        if huge:
            writer.writerow([])
            writer.writerow(list(huge[0]))
            for r in huge:
                writer.writerow([f"{v:.6g}" if isinstance(v, float) else v for v in r.values()])

    stamp = datetime.date.today().isoformat()
    cores = len(usable_cores())
    print(f"Benchmark of {stamp} on {cores} usable cores; medians of {args.runs} paired runs "
          f"(po2xliff: 3 runs up to {PEER_REPEATED_MAX:,}, 1 above)")
    print()
    print("| segments | input MiB | output MiB | qvr2xliff s | floor s | ratio | segments/s | output MB/s "
          "| peak RSS MiB (budget) | µs/segment (× 10k) | window s (× qvr2xliff) | view filled s "
          "| po2xliff s (× qvr2xliff) |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        peer = "not run" if r["peer_s"] is None else f"{r['peer_s']:.3f} (× {r['peer_vs_command']:.0f})"
        window = r.get("window_s")
        print(f"| {r['segments']:,} | {r['input_bytes'] / MIB:.1f} | {r['output_bytes'] / MIB:.1f} "
              f"| {r['command_s']:.4f} | {r['floor_s']:.4f} | {r['ratio']:.2f} | {r['segments_per_s']:,.0f} "
              f"| {r['output_mb_per_s']:.0f} | {r['peak_rss_bytes'] / MIB:.1f} ({r['rss_budget_bytes'] / MIB:.0f}) "
              f"| {r['us_per_segment']:.3f} ({fmt(r['growth_vs_10k'], '.2f')}) "
              f"| {window_cell(r)} | {fmt(r.get('view_floor_s'), '.4f')} | {peer} |")
    print()
    enc_rows = [r for r in rows if r.get("utf16_command_s") is not None or r.get("one_core_s") is not None]
    if enc_rows:
        print("| segments | UTF-16 input MiB | UTF-16 qvr2xliff s | floor s | ratio | peak RSS MiB "
              "| UTF-8 on 1 core s | on 2 cores s | 2 cores / 1 |")
        print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        for r in enc_rows:
            rss = r.get("utf16_peak_rss_bytes")
            print(f"| {r['segments']:,} | {fmt(r.get('utf16_input_bytes') and r['utf16_input_bytes'] / MIB, '.1f')} "
                  f"| {fmt(r.get('utf16_command_s'), '.4f')} | {fmt(r.get('utf16_floor_s'), '.4f')} "
                  f"| {fmt(r['utf16_ratio'], '.2f')} | {fmt(rss and rss / MIB, '.1f')} "
                  f"| {fmt(r.get('one_core_s'), '.4f')} | {fmt(r.get('two_cores_s'), '.4f')} "
                  f"| {fmt(r['two_vs_one_core'], '.3f')} |")
        print()
    long_row = next((r for r in rows if "long_cancel_s" in r), None)
    if long_row:
        print(f"| window at {long_row['segments']:,} segments, {long_row['long_runs']} runs "
              f"| progress dialog shown after s | Cancel took s | whole run s (× qvr2xliff) "
              f"| longest event-loop wait s | memory after the run MiB (budget) | peak memory MiB |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        print(f"| Convert, cancelled; then Convert to the end | {long_row['long_dialog_shown_s']:.3f} "
              f"| {long_row['long_cancel_s']:.3f} | {long_row['long_full_s']:.3f} ({long_row['long_vs_command']:.2f}) "
              f"| {long_row['long_max_stall_s']:.3f} "
              f"| {long_row['long_rss_after_mib']:.0f} ({long_row['long_rss_budget_mib']:.0f}) "
              f"| {long_row['long_peak_rss_mib']:.0f} |")
        print()
    if merge or batch or xliff2 or xliff12 or windows:
        print("| run | ours s | against s | ratio | peak RSS MiB (budget) |")
        print("|---|---:|---:|---:|---:|")
        for x in xliff12:
            print(f"| qvr2xliff --xliff 1.2, {x['segments']:,} segments ({x['xliff12_bytes'] / MIB:.1f} MiB), against "
                  f"the 1.1 output of the same document | {x['xliff12_s']:.4f} | {x['xliff11_s']:.4f} "
                  f"| {x['xliff12_ratio']:.2f} | {x['xliff12_rss_bytes'] / MIB:.1f} "
                  f"({x['xliff12_rss_budget_bytes'] / MIB:.0f}) |")
        if merge:
            print(f"| xliff2qvr, {merge['segments']:,} segments, every target changed, against qvr2xliff on the "
                  f"same document | {merge['merge_s']:.4f} | {merge['merge_convert_s']:.4f} "
                  f"| {merge['merge_ratio']:.2f} | {merge['merge_rss_bytes'] / MIB:.1f} "
                  f"({merge['merge_rss_budget_bytes'] / MIB:.0f}) |")
        if xliff2:
            print(f"| qvr2xliff --xliff 2.0, {xliff2['segments']:,} segments, against the XLIFF 1.1 output of the "
                  f"same document | {xliff2['xliff2_s']:.4f} | {xliff2['xliff11_s']:.4f} "
                  f"| {xliff2['xliff2_ratio']:.2f} | {xliff2['xliff2_rss_bytes'] / MIB:.1f} |")
            print(f"| the same, against the floor of its own {xliff2['xliff2_output_bytes'] / MIB:.1f} MiB "
                  f"| {xliff2['xliff2_s']:.4f} | {xliff2['xliff2_floor_s']:.4f} "
                  f"| {ratio(xliff2['xliff2_s'], xliff2['xliff2_floor_s']):.2f} | - |")
            print(f"| xliff2qvr on its 2.0 file, {xliff2['segments']:,} segments, every target changed, against "
                  f"the merge of its 1.1 file | {xliff2['merge2_s']:.4f} | {xliff2['merge11_s']:.4f} "
                  f"| {xliff2['merge2_ratio']:.2f} | {xliff2['merge2_rss_bytes'] / MIB:.1f} |")
        if batch:
            print(f"| qvr2xliff on {batch['documents']:,} documents of {batch['segments']} segments in one call, "
                  f"against xargs -P{batch['cores']} -n10 qvr2xliff | {batch['one_call_s']:.4f} "
                  f"| {batch['xargs_s']:.4f} | {batch['batch_ratio']:.2f} | - |")
        if windows:
            print(f"| qvr2xliff.exe (Windows build) under Wine, {windows['segments']:,} segments, against this "
                  f"build's qvr2xliff (reported, no goal) | {windows['windows_s']:.4f} | {windows['linux_s']:.4f} "
                  f"| {ratio(windows['windows_s'], windows['linux_s']):.2f} | - |")
        print()

    if merge_goal:
        print_merge_goal(merge_goal)
    if huge:
        print_huge_segments(huge)

    at = {r["segments"]: r for r in rows}
    checks = []
    if 100_000 in at:
        r = at[100_000]
        checks.append(("command ratio to floor at 100,000 <= 1.3", r["ratio"], r["ratio"] <= 1.3))
        if r["two_vs_one_core"] is not None:
            checks.append(("2 cores against 1 at 100,000 < 1.0 (faster)", r["two_vs_one_core"],
                           r["two_vs_one_core"] < 1.0))
        if r["window_vs_command"] is not None:
            checks.append(("window <= 2 x the command at 100,000", r["window_vs_command"],
                           r["window_vs_command"] <= 2.0))
    if 1_000_000 in at:
        r = at[1_000_000]
        checks.append(("command ratio to floor at 1,000,000 <= 1.15", r["ratio"], r["ratio"] <= 1.15))
        if r["utf16_ratio"] is not None:
            checks.append(("UTF-16 document's ratio to its floor at 1,000,000 <= 1.5", r["utf16_ratio"],
                           r["utf16_ratio"] <= 1.5))
        checks.append(("peak RSS at 1,000,000 <= input + 32 MiB (MiB)", r["peak_rss_bytes"] / MIB,
                       r["peak_rss_bytes"] <= r["rss_budget_bytes"]))
        if base:
            g = r["growth_vs_10k"]
            checks.append(("time per segment at 1,000,000 <= 1.3 x that at 10,000", g, g <= 1.3))
    if long_row:
        checks.append(("progress dialog shown within 1 s (s)", long_row["long_dialog_shown_s"],
                       long_row["long_dialog_shown_s"] <= 1.0))
        checks.append(("Cancel takes effect within 0.5 s (s)", long_row["long_cancel_s"],
                       long_row["long_cancel_s"] <= 0.5))
        checks.append(("window <= 2 x the command at 1,000,000 (median of paired runs)", long_row["long_vs_command"],
                       long_row["long_vs_command"] <= 2.0))
        checks.append(("event loop never waits more than 0.1 s, in any run (s)", long_row["long_max_stall_s"],
                       long_row["long_max_stall_s"] <= 0.1))
        checks.append(("window memory after a 1,000,000 conversion <= output + 64 MiB, in any run (MiB)",
                       long_row["long_rss_after_mib"], long_row["long_rss_after_mib"] <= long_row["long_rss_budget_mib"]))
    if merge:
        checks.append(("merge <= 1.5 x the conversion of the same document", merge["merge_ratio"],
                       merge["merge_ratio"] <= 1.5))
        checks.append(("merge peak RSS <= both files + 32 MiB (MiB)", merge["merge_rss_bytes"] / MIB,
                       merge["merge_rss_bytes"] <= merge["merge_rss_budget_bytes"]))
    if xliff2:
        checks.append(("XLIFF 2.0 conversion <= 1.2 x the XLIFF 1.1 one", xliff2["xliff2_ratio"],
                       xliff2["xliff2_ratio"] <= 1.2))
        checks.append(("merge of a 2.0 file <= 1.2 x the merge of the 1.1 file", xliff2["merge2_ratio"],
                       xliff2["merge2_ratio"] <= 1.2))
    if merge_limits:
        print("| merge on | s | peak RSS MiB (budget: both files + 32 MiB) |")
        print("|---|---:|---:|")
        for m in merge_limits:
            print(f"| {m['name']} | {m['s']:.2f} | {m['rss_bytes'] / MIB:.1f} ({m['budget_bytes'] / MIB:.0f}) |")
        print()
        for m in merge_limits:
            checks.append((f"merge peak RSS on {m['name']} <= both files + 32 MiB (MiB)", m["rss_bytes"] / MIB,
                           m["rss_bytes"] <= m["budget_bytes"]))
    for x in xliff12:
        checks.append((f"XLIFF 1.2 output <= 1.1 x the 1.1 output's time at {x['segments']:,}", x["xliff12_ratio"],
                       x["xliff12_ratio"] <= 1.1))
    if batch:
        checks.append(("batch in one call <= 1.0 x xargs", batch["batch_ratio"], batch["batch_ratio"] <= 1.0))
    checks += merge_goal_checks(merge_goal)
    if huge:
        checks += huge_segment_checks(huge)
    for name, value, ok in checks:
        print(f"{'holds ' if ok else 'MISSES'}  {name}: {value:.2f}")
    if 1_000_000 in at and at[1_000_000]["peer_s"] is None:
        print("po2xliff was not run at 1,000,000 segments (it takes minutes and gigabytes there; --peer-1m runs it)")

    write_plot(rows, merge, os.path.abspath(os.path.join(args.out, "results.png")),
               f"Morbanek, {stamp}, {cores} cores")
    return 0


if __name__ == "__main__":
    sys.exit(main())
