#!/usr/bin/env python3
"""How well and how fast caesar --crack --lines breaks a file whose lines
each have their own shift, side by side with caesar -d on the same file.

    compare_lines.py CAESAR WORKDIR FILE... [-- OPTION...]

Cuts 2,000 lines from the FILEs (their lines with letters, chosen at random
with a fixed seed), enciphers each with its own random shift 0..25 (0 leaves
it plain) and breaks the file with caesar --crack --lines and the OPTIONs.
Prints the share of lines deciphered right in bands of their letters, and
the share of plain lines left plain. Then, for one-word lines of 3-5
letters set among the others (every third line), how often each comes out
right broken alone (caesar --crack, one process a line) and within the file
(--lines, weighed by the lines before), in a file of random shifts and in
one whose lines are plain or ROT13. Then times --lines on a file of 20,000
lines of 20-80 bytes made the same way, against caesar -d -s 3, in
alternating runs: the medians, their ratio and the lines a second.
"""
import re
import os
import random
import statistics
import subprocess
import sys
import time

from bench_inputs import fortune_lines, split_options

CHARS = 20000


def encipher(line, shift):
    out = []
    for c in line:
        if "a" <= c <= "z":
            out.append(chr((ord(c) - 97 + shift) % 26 + 97))
        elif "A" <= c <= "Z":
            out.append(chr((ord(c) - 65 + shift) % 26 + 65))
        else:
            out.append(c)
    return "".join(out)


def letters(line):
    return sum(1 for c in line if c.isascii() and c.isalpha())


def make_file(lines, count, rng, path):
    chosen = [rng.choice(lines) for _ in range(count)]
    shifts = [rng.randrange(26) for _ in chosen]
    with open(path, "w", encoding="latin-1") as out:
        for line, shift in zip(chosen, shifts):
            out.write(encipher(line, shift) + "\n")
    return chosen, shifts


def run(command, source, target):
    with open(source, "rb") as stdin, open(target, "wb") as stdout:
        start = time.perf_counter()
        subprocess.run(command, stdin=stdin, stdout=stdout, check=True)
        return time.perf_counter() - start


def main():
    arguments, options = split_options(sys.argv[1:])
    caesar, workdir, files = arguments[0], arguments[1], arguments[2:]
    os.makedirs(workdir, exist_ok=True)
    text = [line for line in fortune_lines(files) if letters(line) > 0]
    rng = random.Random(20240601)
    crack = [caesar, "--crack", "--lines"] + options

    secret = os.path.join(workdir, "lines.secret")
    plain, shifts = make_file(text, 2000, rng, secret)
    output = os.path.join(workdir, "lines.out")
    run(crack, secret, output)
    with open(output, encoding="latin-1") as f:
        got = f.read().split("\n")[: len(plain)]
    bands = {"1-5": [0, 0], "6-14": [0, 0], "15+": [0, 0]}
    kept = [0, 0]
    for line, shift, out in zip(plain, shifts, got):
        n = letters(line)
        band = bands["15+" if n >= 15 else "6-14" if n >= 6 else "1-5"]
        band[0] += out == line
        band[1] += 1
        if shift == 0:
            kept[0] += out == line
            kept[1] += 1
    print("letters\tlines\tright")
    for name, (right, total) in bands.items():
        print(f"{name}\t{total}\t{right / max(total, 1):.4f}")
    print(f"plain lines left plain: {kept[0]}/{kept[1]} ({kept[0] / max(kept[1], 1):.4f})")

    words = sorted({w for line in text for w in re.findall(r"[A-Za-z]+", line) if 3 <= len(w) <= 5})
    print("\none-word lines of 3-5 letters among the others: right alone, right in the file")
    for name, choices in (("random shifts", range(26)), ("plain or ROT13", (0, 13))):
        lines = [rng.choice(words) if i % 3 == 0 else rng.choice(text) for i in range(3000)]
        shifts = [rng.choice(choices) for _ in lines]
        mixed = "".join(encipher(line, shift) + "\n" for line, shift in zip(lines, shifts))
        within = subprocess.run(crack, input=mixed.encode("latin-1"), stdout=subprocess.PIPE,
                                check=True).stdout.decode("latin-1").split("\n")
        alone = in_file = 0
        for i in range(0, len(lines), 3):
            one = encipher(lines[i], shifts[i]) + "\n"
            broken = subprocess.run(crack[:2] + options, input=one.encode("latin-1"),
                                    stdout=subprocess.PIPE, check=True).stdout.decode("latin-1")
            alone += broken == lines[i] + "\n"
            in_file += within[i] == lines[i]
        count = len(range(0, len(lines), 3))
        print(f"{name}\t{count}\t{alone / count:.4f}\t{in_file / count:.4f}")

    timed = os.path.join(workdir, "lines-20-80.secret")
    short = [line for line in text if 20 <= len(line.encode("latin-1")) <= 80]
    make_file(short, CHARS, rng, timed)
    commands = {"-d -s 3": [caesar, "-d", "-s", "3"], "--crack --lines": crack}
    times = {name: [] for name in commands}
    for _ in range(7):
        for name, command in commands.items():
            times[name].append(run(command, timed, os.devnull))
    medians = {name: statistics.median(t) for name, t in times.items()}
    print(f"\n{CHARS} lines of 20-80 bytes, medians of 7 alternating runs:")
    for name, median in medians.items():
        print(f"  caesar {name}: {median * 1000:.1f} ms")
    print(f"  ratio: {medians['--crack --lines'] / medians['-d -s 3']:.1f}; "
          f"--crack --lines: {CHARS / medians['--crack --lines']:.0f} lines/s "
          f"({CHARS / (medians['--crack --lines'] - medians['-d -s 3']):.0f} lines/s beyond -d)")


if __name__ == "__main__":
    main()
