#!/usr/bin/env python3
"""Times caesar on a one-line message, where starting is most of the cost.

    compare_start.py CAESAR [RUNS] [-- EXTRA --crack OPTIONS ...]

Runs caesar -d -s 3 and caesar --crack (and --crack with each set of extra
options given after --, e.g. --language=auto) on the same enciphered line,
interleaved, each in a fresh process, and prints the median wall time of
each with its ratio to -d -s 3. The line is read from a pipe, as a user
would give it.
"""
import statistics
import subprocess
import sys
import time

from bench_inputs import split_options

MESSAGE = b"wkh hqhpb dwwdfnv dw gdzq\n"  # "the enemy attacks at dawn", shift 3


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, input=MESSAGE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, check=True)
    elapsed = time.perf_counter() - start
    return elapsed, result.stdout


def main():
    arguments, extra = split_options(sys.argv[1:])
    caesar = arguments[0]
    runs = int(arguments[1]) if len(arguments) > 1 else 51
    commands = {"-d -s 3": [caesar, "-d", "-s", "3"], "--crack": [caesar, "--crack"]}
    for option in extra:
        commands[f"--crack {option}"] = [caesar, "--crack", option]
    expected = timed(commands["-d -s 3"])[1]
    for name, command in commands.items():
        if timed(command)[1] != expected:
            sys.exit(f"caesar {name} does not give what -d -s 3 gives")
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            times[name].append(timed(command)[0])
    medians = {name: statistics.median(values) for name, values in times.items()}
    print(f"a one-line message, medians of {runs} interleaved runs:")
    for name, median in medians.items():
        print(f"  caesar {name:24} {median * 1000:8.2f} ms"
              f"  {median / medians['-d -s 3']:5.2f} x -d -s 3")


if __name__ == "__main__":
    main()
