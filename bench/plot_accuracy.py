#!/usr/bin/env python3
"""Turns the accuracy benchmark's table into a PNG plot, with gnuplot: the
share of snippets whose shift each method finds, against the snippet's
length in letters.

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
        "set xtics (4, 6, 8, 10, 15, 20, 30)",
        "set grid",
        "set key bottom right",
        f"plot '{table}' skip 1 using 1:($3*100) with linespoints title 'word model',"
        f" '' skip 1 using 1:($4*100) with linespoints title 'chi-squared, gcide letter frequencies'",
    ])
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
