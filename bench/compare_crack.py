#!/usr/bin/env python3
"""Times caesar --crack against caesar -d with the shift given, side by side.

    compare_crack.py CAESAR WORKDIR [SIZE_MB] [RUNS]

Enciphers a large English text with shift 3, checks that --crack gives the
same output as -d -s 3, then times both over several alternating runs, from
the file to /dev/null and from a pipe to a pipe, and prints the medians,
their ratios and the largest resident set size each needed.

What --crack should add is fixed: building the English model and ranking the
first 64 KiB. The same runs also time both commands on those first 64 KiB
alone, whose difference is that fixed cost, and the report sets --crack on
the whole text against -d -s 3 plus it: a ratio near 1 means that once the
shift is chosen, --crack streams as fast as -d.
"""
import os
import shlex
import statistics
import subprocess
import sys
import time

from compare_tr import make_text, peak_memory, run


def run_piped(command, source):
    """Runs command between two pipes, cat before and after it; returns the
    wall time of the whole pipeline in seconds."""
    line = f"cat {shlex.quote(source)} | {shlex.join(command)} | cat >/dev/null"
    start = time.perf_counter()
    subprocess.run(["bash", "-o", "pipefail", "-c", line], env={"LC_ALL": "C"}, check=True)
    return time.perf_counter() - start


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
    first_part = os.path.join(workdir, "first-part.txt")
    with open(secret, "rb") as whole, open(first_part, "wb") as part:
        part.write(whole.read(64 * 1024))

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

    settings = {
        "file to /dev/null": lambda command: run(command, secret, os.devnull),
        "pipe to pipe": lambda command: run_piped(command, secret),
        "first 64 KiB only": lambda command: run(command, first_part, os.devnull),
    }
    times = {(setting, name): [] for setting in settings for name in commands}
    for _ in range(runs):
        for setting, timed in settings.items():
            for name, command in commands.items():
                times[setting, name].append(timed(command))
    peaks = {name: peak_memory(command, secret) for name, command in commands.items()}

    print(f"{size / 1e6:.0f} MB through caesar --crack and caesar -d -s 3, identical output;"
          f" medians of {runs} interleaved runs:")
    medians = {key: statistics.median(values) for key, values in times.items()}
    fixed = medians["first 64 KiB only", "--crack"] - medians["first 64 KiB only", "-d -s 3"]
    for setting in settings:
        print(f"  {setting}:")
        for name in commands:
            median = medians[setting, name]
            if setting == "first 64 KiB only":
                print(f"    {name:8s} {median * 1000:8.1f} ms")
            else:
                print(f"    {name:8s} {median * 1000:8.1f} ms  {size / median / 1e9:6.2f} GB/s")
        if setting == "first 64 KiB only":
            print(f"    what --crack adds, choosing the shift: {fixed * 1000:.1f} ms")
            continue
        crack, decode = medians[setting, "--crack"], medians[setting, "-d -s 3"]
        print(f"    --crack takes {crack / decode:.2f} times as long as -d -s 3,"
              f" {crack / (decode + fixed):.2f} times as long as -d -s 3 plus choosing the shift")
    for name in commands:
        print(f"  max RSS of {name}: {peaks[name] / 1024:.1f} MiB")

if __name__ == "__main__":
    main()
