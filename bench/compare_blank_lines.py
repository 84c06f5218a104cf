#!/usr/bin/env python3
"""What lines without letters cost caesar --crack --lines: a file of
blank lines and lines of digits and punctuation, broken with --lines (and
with -v, its messages thrown away), against cat on the same file, in
alternating runs. Prints the medians and the lines a second; with nothing
to rank, a line should cost about what copying it costs (the target is at
least a million lines a second).

    compare_blank_lines.py CAESAR WORKDIR [LINES]
"""
import os
import statistics
import subprocess
import sys
import time


def seconds(command, path):
    with open(path, "rb") as source:
        start = time.perf_counter()
        subprocess.run(command, stdin=source, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def main():
    caesar, workdir = sys.argv[1], sys.argv[2]
    lines = int(sys.argv[3]) if len(sys.argv) > 3 else 2_000_000
    os.makedirs(workdir, exist_ok=True)
    path = os.path.join(workdir, "blank-lines.txt")
    kinds = [b"\n", b"\n", b"1234 5678\n", b"-- ** --\n"]
    with open(path, "wb") as out:
        out.write(b"".join(kinds[i % len(kinds)] for i in range(lines)))
    commands = {
        "caesar --crack --lines": [caesar, "--crack", "--lines"],
        "caesar --crack --lines -v": [caesar, "--crack", "--lines", "-v"],
        "cat": ["cat"],
    }
    times = {name: [] for name in commands}
    for _ in range(7):
        for name, command in commands.items():
            times[name].append(seconds(command, path))
    print(f"{lines} lines without letters, medians of 7 runs:")
    for name, runs in times.items():
        median = statistics.median(runs)
        print(f"  {name:28} {median * 1000:8.1f} ms  {lines / median / 1e6:7.2f} million lines/s")


if __name__ == "__main__":
    main()
