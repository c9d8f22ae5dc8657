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
WINDOW_MAX = 100_000       # the window is measured up to this size
PEER_REPEATED_MAX = 10_000  # po2xliff runs several times up to here, once above
MIB = 1024 * 1024
TOOLS = {}  # name -> absolute path of the built tools


def run_measured(argv):
    """Runs argv to its end through bench_measure; returns (seconds of wall
    time, peak resident set in bytes). A failure stops the benchmark."""
    done = subprocess.run([TOOLS["bench_measure"], *argv], capture_output=True, text=True)
    if done.returncode not in (0, 1):  # 1: segments left out, as the documents have
        sys.exit(f"bench: {' '.join(argv)} failed with status {done.returncode}: {done.stderr}")
    seconds, peak = done.stdout.split()
    return float(seconds), int(peak)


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


def measure_window(tools, qvr, runs):
    if "bench_window" not in tools:
        return None
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="bench-xdg-"))
    done = subprocess.run([tools["bench_window"], qvr, str(runs)], env=env, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"bench: bench_window failed: {done.stdout}{done.stderr}")
    words = done.stdout.splitlines()[0].split()
    return {key: float(value) for key, value in zip(words[0::2], words[1::2])}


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


def write_plot(rows, path, title):
    """A log-log plot of time against segments, drawn by gnuplot."""
    data = path + ".dat"
    with open(data, "w") as f:
        f.write("# segments command floor window view_floor po2xliff\n")
        for r in rows:
            cells = [r["segments"], r["command_s"], r["floor_s"], r.get("window_s"), r.get("view_floor_s"),
                     r.get("peer_s")]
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
     "{data}" using 1:3 with linespoints lw 1 pt 6 dt 2 title "floor: read + write + fsync", \\
     "{data}" using 1:4 with linespoints lw 2 pt 5 title "window: Convert to full view", \\
     "{data}" using 1:5 with linespoints lw 1 pt 4 dt 2 title "floor: setPlainText", \\
     "{data}" using 1:6 with linespoints lw 2 pt 9 title "po2xliff (peer, PO input)"
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    os.remove(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="build folder with bin/")
    parser.add_argument("--out", required=True, help="folder for results.csv and results.png")
    parser.add_argument("--sizes", default=",".join(map(str, SIZES)), help="segment counts, comma-separated")
    parser.add_argument("--runs", type=int, default=5, help="runs per measurement (3 at 1,000,000)")
    parser.add_argument("--peer-1m", action="store_true", help="also run po2xliff at 1,000,000 segments")
    args = parser.parse_args()

    sizes = [int(s) for s in args.sizes.split(",")]
    bin_dir = os.path.join(args.build, "bin")
    TOOLS.update({name: os.path.abspath(os.path.join(bin_dir, name))
                  for name in ("bench_generate", "bench_floor", "bench_measure", "qvr2xliff", "bench_window")
                  if os.path.exists(os.path.join(bin_dir, name))})
    tools = TOOLS
    data_dir = os.path.abspath(os.path.join(args.build, "bench-data"))
    os.makedirs(data_dir, exist_ok=True)

    rows = []
    for size in sizes:
        qvr = os.path.join(data_dir, f"doc-{size}.qvr")
        po = os.path.join(data_dir, f"doc-{size}.po")
        subprocess.run([tools["bench_generate"], str(size), str(SEED), qvr, po], check=True)
        print(f"bench: {size:,} segments ...", file=sys.stderr, flush=True)
        row = {"segments": size, "input_bytes": os.path.getsize(qvr)}
        row.update(measure_command(tools, qvr, size, runs_for(size, args.runs, 3)))
        if size <= WINDOW_MAX:
            window = measure_window(tools, qvr, runs_for(size, args.runs, 3))
            if window:
                row.update(window)
        row["peer_s"] = measure_peer(po, size, args.peer_1m)
        rows.append(row)
        for path in (qvr[:-3] + "xlf",):
            os.remove(path)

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
        r["peer_vs_command"] = ratio(r.get("peer_s"), r["command_s"])

    columns = ["segments", "input_bytes", "output_bytes", "command_s", "floor_s", "ratio", "segments_per_s",
               "output_mb_per_s", "peak_rss_bytes", "rss_budget_bytes", "us_per_segment", "growth_vs_10k",
               "window_s", "view_floor_s", "window_ratio", "peer_s", "peer_vs_command"]
    with open(os.path.join(args.out, "results.csv"), "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(columns)
        for r in rows:
            writer.writerow(["" if r.get(c) is None else (f"{r[c]:.6g}" if isinstance(r[c], float) else r[c])
                             for c in columns])

    stamp = datetime.date.today().isoformat()
    cores = os.cpu_count()
    print(f"Benchmark of {stamp} on {cores} cores; medians of {args.runs} runs (3 at 1,000,000; "
          f"po2xliff: 3 runs up to {PEER_REPEATED_MAX:,}, 1 above)")
    print()
    print("| segments | input MiB | output MiB | qvr2xliff s | floor s | ratio | segments/s | output MB/s "
          "| peak RSS MiB (budget) | µs/segment (× 10k) | window s | setPlainText s | ratio | po2xliff s (× qvr2xliff) |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        peer = "not run" if r["peer_s"] is None else f"{r['peer_s']:.3f} (× {r['peer_vs_command']:.0f})"
        window = r.get("window_s")
        print(f"| {r['segments']:,} | {r['input_bytes'] / MIB:.1f} | {r['output_bytes'] / MIB:.1f} "
              f"| {r['command_s']:.4f} | {r['floor_s']:.4f} | {r['ratio']:.2f} | {r['segments_per_s']:,.0f} "
              f"| {r['output_mb_per_s']:.0f} | {r['peak_rss_bytes'] / MIB:.1f} ({r['rss_budget_bytes'] / MIB:.0f}) "
              f"| {r['us_per_segment']:.3f} ({fmt(r['growth_vs_10k'], '.2f')}) "
              f"| {fmt(window, '.4f')} | {fmt(r.get('view_floor_s'), '.4f')} | {fmt(r['window_ratio'], '.2f')} "
              f"| {peer} |")
    print()

    at = {r["segments"]: r for r in rows}
    checks = []
    if 100_000 in at:
        r = at[100_000]
        checks.append(("command ratio to floor at 100,000 <= 2", r["ratio"], r["ratio"] <= 2))
        checks.append(("peak RSS at 100,000 <= input + 32 MiB (MiB)", r["peak_rss_bytes"] / MIB,
                       r["peak_rss_bytes"] <= r["rss_budget_bytes"]))
        if r["window_ratio"] is not None:
            checks.append(("window ratio to setPlainText at 100,000 <= 1.25", r["window_ratio"],
                           r["window_ratio"] <= 1.25))
    if 1_000_000 in at and base:
        g = at[1_000_000]["growth_vs_10k"]
        checks.append(("time per segment at 1,000,000 <= 1.3 x that at 10,000", g, g <= 1.3))
    for name, value, ok in checks:
        print(f"{'holds ' if ok else 'MISSES'}  {name}: {value:.2f}")
    if 1_000_000 in at and at[1_000_000]["peer_s"] is None:
        print("po2xliff was not run at 1,000,000 segments (it takes minutes and gigabytes there; --peer-1m runs it)")

    write_plot(rows, os.path.abspath(os.path.join(args.out, "results.png")),
               f"Morbanek, {stamp}, {cores} cores")
    return 0


if __name__ == "__main__":
    sys.exit(main())
