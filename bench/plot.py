#!/usr/bin/env python3
"""Turns the benchmark's JSON output into a PNG plot of throughput against
text size, one line per benchmark, with gnuplot.

    plot.py RESULTS.json OUTPUT.png [TITLE]
"""
import json
import os
import subprocess
import sys
import tempfile


def main():
    results, output = sys.argv[1], sys.argv[2]
    title = sys.argv[3] if len(sys.argv) > 3 else "Caesar throughput"
    with open(results) as f:
        report = json.load(f)

    # With repetitions keep the medians; without, the single runs.
    runs = report["benchmarks"]
    if any(run.get("run_type") == "aggregate" for run in runs):
        runs = [run for run in runs if run.get("aggregate_name") == "median"]
    series = {}
    for run in runs:
        name, _, size = run["run_name"].rpartition("/")
        series.setdefault(name, []).append((int(size), run["bytes_per_second"] / 1e9))

    with tempfile.TemporaryDirectory() as work:
        plots = []
        for index, (name, points) in enumerate(series.items()):
            data = os.path.join(work, f"{index}.dat")
            with open(data, "w") as f:
                for size, rate in sorted(points):
                    f.write(f"{size} {rate}\n")
            plots.append(f"'{data}' using 1:2 with linespoints title '{name}'")
        script = "\n".join([
            "set terminal pngcairo size 900,560 noenhanced",
            f"set output '{output}'",
            f"set title '{title}'",
            "set logscale xy",
            "set xlabel 'text size (bytes)'",
            "set ylabel 'throughput (GB/s)'",
            "set xtics ('16' 16, '1 KiB' 1024, '64 KiB' 65536, '1 MiB' 1048576,"
            " '16 MiB' 16777216, '256 MiB' 268435456)",
            "set grid",
            "set key outside right",
            "plot " + ", ".join(plots),
        ])
        subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
