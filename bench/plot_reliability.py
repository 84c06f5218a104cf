#!/usr/bin/env python3
"""Turns the language benchmark's reliability table into a PNG plot, with
gnuplot: in each band of printed top probability, the share of answers that
is right against their mean probability, for English and the other
languages together, before calibration (the scores' softmax) and as
printed, and for all of them together as printed; one panel with each
language's own model, one with all of them at once. A calibrated answer
lies on the diagonal.

    plot_reliability.py LANGUAGES.tsv OUTPUT.png
"""
import subprocess
import sys


def series(table, group, form, title, style):
    condition = f"strcol(1) eq '{group}' && strcol(2) eq '{form}' && $4 > 0"
    return (f"'{table}' index 1 skip 1 using (({condition}) ? $5*100 : NaN):($6*100)"
            f" with linespoints {style} title '{title}'")


def panel(table, mode, title):
    lines = [
        f"set title '{title}'",
        "plot x with lines dashtype 2 linecolor 'gray' title 'calibrated'",
    ]
    curves = [
        series(table, "en", f"{mode}_raw", "English, softmax of the scores", "pointtype 6 linecolor 1 dashtype 3"),
        series(table, "en", f"{mode}_calibrated", "English, as printed", "pointtype 7 linecolor 1"),
        series(table, "others", f"{mode}_raw", "the other eight, softmax of the scores", "pointtype 4 linecolor 2 dashtype 3"),
        series(table, "others", f"{mode}_calibrated", "the other eight, as printed", "pointtype 5 linecolor 2"),
        series(table, "pooled", f"{mode}_calibrated", "all nine together, as printed", "pointtype 9 linecolor 3"),
    ]
    lines[1] += ", " + ", ".join(curves)
    return lines


def main():
    table, output = sys.argv[1], sys.argv[2]
    script = "\n".join([
        "set terminal pngcairo size 1200,560 noenhanced",
        f"set output '{output}'",
        "set multiplot layout 1,2",
        "set xlabel 'mean printed probability of the top candidate, by band (%)'",
        "set ylabel 'top candidate is the true shift (%)'",
        "set xrange [30:100]",
        "set yrange [30:100]",
        "set size ratio -1",
        "set grid",
        "set key top left Left reverse font ',9'",
        *panel(table, "own", "Each language alone, with its own model"),
        *panel(table, "all", "All nine languages at once"),
        "unset multiplot",
    ])
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
