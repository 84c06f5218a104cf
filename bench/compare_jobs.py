#!/usr/bin/env python3
"""How caesar --crack --lines scales with --jobs, side by side.

    compare_jobs.py CAESAR WORKDIR FILE... [-- OPTION...]

Makes a file of 200,000 lines of 20-80 bytes cut from the FILEs, each
enciphered with its own random shift (a fixed seed), and breaks it with
caesar --crack --lines and the OPTIONs under --jobs=1, 2, 4 and 8 (and
every processor the command may use, when more), in alternating rounds.
Prints each one's median time, its lines a second and its speed-up over one
job, and checks that every output is byte for byte that of one job.

Beside each count N, in the same rounds, the machine's own ceiling: N
processes with --jobs=1 at once, each on an Nth of the lines (the file cut
at line ends beforehand). On a machine that other work shares, or whose
processors slow when many run, N jobs cannot beat it.
"""
import os
import random
import statistics
import subprocess
import sys
import time

from bench_inputs import fortune_lines, split_options
from compare_lines import encipher

LINES = 200000
ROUNDS = 5


def main():
    arguments, options = split_options(sys.argv[1:])
    caesar, workdir, files = arguments[0], arguments[1], arguments[2:]
    os.makedirs(workdir, exist_ok=True)
    text = fortune_lines(files)
    short = [line for line in text if 20 <= len(line.encode("latin-1")) <= 80]
    rng = random.Random(31)
    path = os.path.join(workdir, "jobs.secret")
    lines = [encipher(rng.choice(short), rng.randrange(26)) + "\n" for _ in range(LINES)]
    with open(path, "w", encoding="latin-1") as out:
        out.writelines(lines)

    processors = len(os.sched_getaffinity(0))
    jobs = [1, 2, 4, 8] + ([processors] if processors > 8 else [])
    parts = {}
    for count in jobs[1:]:
        parts[count] = []
        for part in range(count):
            name = os.path.join(workdir, f"jobs.secret.{count}.{part}")
            with open(name, "w", encoding="latin-1") as out:
                out.writelines(lines[part * LINES // count:(part + 1) * LINES // count])
            parts[count].append(name)
    times = {count: [] for count in jobs}
    apart = {count: [] for count in parts}
    outputs = {}
    for _ in range(ROUNDS):
        for count in jobs:
            if count in parts:
                inputs = [open(name, "rb") for name in parts[count]]
                start = time.perf_counter()
                running = [subprocess.Popen([caesar, "--crack", "--lines", "--jobs=1", *options],
                                            stdin=stdin, stdout=subprocess.DEVNULL)
                           for stdin in inputs]
                failed = [process.wait() != 0 for process in running]
                apart[count].append(time.perf_counter() - start)
                for stdin in inputs:
                    stdin.close()
                if any(failed):
                    sys.exit("caesar failed on a part")
            target = os.path.join(workdir, f"jobs.{count}.out")
            with open(path, "rb") as stdin, open(target, "wb") as stdout:
                start = time.perf_counter()
                subprocess.run([caesar, "--crack", "--lines", f"--jobs={count}", *options],
                               stdin=stdin, stdout=stdout, check=True)
                times[count].append(time.perf_counter() - start)
            with open(target, "rb") as result:
                outputs[count] = result.read()
    print(f"--crack --lines {' '.join(options)} on {LINES} lines, {processors} processors usable, "
          f"median of {ROUNDS} alternating rounds:")
    one = statistics.median(times[1])
    for count in jobs:
        median = statistics.median(times[count])
        same = "same output" if outputs[count] == outputs[1] else "OUTPUT DIFFERS"
        ceiling = (f"  machine: {one / statistics.median(apart[count]):5.2f}x"
                   if count in apart else "")
        print(f"  --jobs={count:<3} {median:7.3f} s  {LINES / median:9.0f} lines/s  "
              f"{one / median:5.2f}x  {same}{ceiling}")
    if any(outputs[count] != outputs[1] for count in jobs):
        sys.exit(1)


if __name__ == "__main__":
    main()
