#!/usr/bin/env python3
"""Streams a large text file through caesar and through tr, side by side.

    compare_tr.py CAESAR WORKDIR [SIZE_MB] [RUNS]

Checks that both give identical output, then times each over several
alternating runs (output to /dev/null) and prints the medians, their ratio
and the largest resident set size each needed.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

TR = ["tr", "A-Za-z", "D-ZA-Cd-za-c"]


def make_text(path, size):
    line = (b"It was the best of times, it was the worst of times, it was the age of "
            b"wisdom, it was the age of foolishness... 1775 -- Zebra Quay, XYZ xyz!\n")
    block = line * ((1 << 20) // len(line) + 1)
    with open(path, "wb") as out:
        left = size
        while left > 0:
            piece = block[:left]
            out.write(piece)
            left -= len(piece)


def run(command, source, sink):
    """Runs command from source to sink; returns its wall time in seconds."""
    with open(source, "rb") as stdin, open(sink, "wb") as stdout:
        start = time.perf_counter()
        status = subprocess.run(command, stdin=stdin, stdout=stdout, env={"LC_ALL": "C"}).returncode
        elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command[0]} failed with status {status}")
    return elapsed


def peak_memory(command, source):
    """The largest resident set size of command, in KiB, measured by GNU time
    (a child forked from this interpreter would count the interpreter too)."""
    with open(source, "rb") as stdin, tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                       stdin=stdin, stdout=subprocess.DEVNULL, env={"LC_ALL": "C"}, check=True)
        return int(report.read().split()[-1])


def main():
    caesar, workdir = sys.argv[1], sys.argv[2]
    size = int(sys.argv[3]) * 1000 * 1000 if len(sys.argv) > 3 else 200 * 1000 * 1000
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    os.makedirs(workdir, exist_ok=True)
    text = os.path.join(workdir, "text.txt")
    if not os.path.exists(text) or os.path.getsize(text) != size:
        make_text(text, size)

    ours, theirs = os.path.join(workdir, "caesar.out"), os.path.join(workdir, "tr.out")
    run([caesar], text, ours)
    run(TR, text, theirs)
    if subprocess.run(["cmp", "-s", ours, theirs]).returncode != 0:
        sys.exit("caesar and tr disagree")
    os.remove(ours)
    os.remove(theirs)

    commands = {"caesar": [caesar], "tr": TR}
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            times[name].append(run(command, text, os.devnull))
    peaks = {name: peak_memory(command, text) for name, command in commands.items()}

    print(f"{size / 1e6:.0f} MB through caesar and tr, identical output; medians of {runs} runs:")
    for name in ("caesar", "tr"):
        median = statistics.median(times[name])
        print(f"  {name:7s} {median * 1000:8.1f} ms  {size / median / 1e9:6.2f} GB/s"
              f"  max RSS {peaks[name] / 1024:.1f} MiB")
    ratio = statistics.median(times["tr"]) / statistics.median(times["caesar"])
    print(f"  caesar is {ratio:.1f} times as fast as tr")


if __name__ == "__main__":
    main()
