#!/usr/bin/env python3
"""Times caesar --crack against caesar -d with the shift given, side by side.

    compare_crack.py CAESAR WORKDIR [SIZE_MB] [RUNS]

Enciphers a large English text with shift 3, checks that --crack gives the
same output as -d -s 3, then times both over several alternating runs
(output to /dev/null) and prints the medians, their ratio and the largest
resident set size each needed. What --crack adds is fixed: building the
English model and ranking the first 64 KiB.
"""
import os
import statistics
import subprocess
import sys

from compare_tr import make_text, peak_memory, run


def main():
    caesar, workdir = sys.argv[1], sys.argv[2]
    size = int(sys.argv[3]) * 1000 * 1000 if len(sys.argv) > 3 else 200 * 1000 * 1000
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 11
    os.makedirs(workdir, exist_ok=True)
    plain = os.path.join(workdir, "text.txt")
    if not os.path.exists(plain) or os.path.getsize(plain) != size:
        make_text(plain, size)
    secret = os.path.join(workdir, "secret.txt")
    run([caesar, "-s", "3"], plain, secret)

    commands = {"-d -s 3": [caesar, "-d", "-s", "3"], "--crack": [caesar, "--crack"]}
    outputs = {}
    for name, command in commands.items():
        outputs[name] = os.path.join(workdir, "crack.out" if name == "--crack" else "decode.out")
        run(command, secret, outputs[name])
    if subprocess.run(["cmp", "-s", outputs["-d -s 3"], outputs["--crack"]]).returncode != 0:
        sys.exit("caesar --crack and caesar -d -s 3 disagree")
    if subprocess.run(["cmp", "-s", plain, outputs["--crack"]]).returncode != 0:
        sys.exit("caesar --crack did not recover the text")
    for path in outputs.values():
        os.remove(path)

    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            times[name].append(run(command, secret, os.devnull))
    peaks = {name: peak_memory(command, secret) for name, command in commands.items()}

    print(f"{size / 1e6:.0f} MB through caesar --crack and caesar -d -s 3, identical output;"
          f" medians of {runs} runs:")
    for name in commands:
        median = statistics.median(times[name])
        print(f"  {name:8s} {median * 1000:8.1f} ms  {size / median / 1e9:6.2f} GB/s"
              f"  max RSS {peaks[name] / 1024:.1f} MiB")
    ratio = statistics.median(times["--crack"]) / statistics.median(times["-d -s 3"])
    print(f"  --crack takes {ratio:.2f} times as long as -d -s 3")


if __name__ == "__main__":
    main()
