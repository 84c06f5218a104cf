#!/usr/bin/env python3
"""Turns the accuracy benchmark's first table into a PNG plot, with gnuplot:
the share of snippets whose shift is found, spaced as written, run together
and in groups of five, and by chi-squared, against the snippet's length in
letters.

    plot_accuracy.py ACCURACY.tsv OUTPUT.png
"""
import subprocess
import sys


def main():
    table, output = sys.argv[1], sys.argv[2]
    script = "\n".join([
        "set terminal pngcairo size 900,560 noenhanced",
        f"set output '{output}'",
        "set title 'Shift found, on snippets of held-out English (fortunes-min)'",
        "set xlabel 'letters in the snippet'",
        "set ylabel 'top candidate is the true shift (%)'",
        "set yrange [0:100]",
        "set xtics (3, 4, 6, 8, 10, 12, 15, 20, 30)",
        "set grid",
        "set key bottom right",
        f"plot '{table}' index 0 skip 1 using 1:($3*100) with linespoints title 'word model, spaced',"
        f" '' index 0 skip 1 using 1:($4*100) with linespoints title 'word model, run together',"
        f" '' index 0 skip 1 using 1:($5*100) with linespoints title 'word model, groups of five',"
        f" '' index 0 skip 1 using 1:($8*100) with linespoints title 'chi-squared, gcide letter frequencies'",
    ])
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
