#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Seeded differential search on the model: inputs where evaluating one
expression in float instead of double changes the transcript.

    floatsearch.py [--seed S] [--tries N] [--keep K] [--write DIR] [POINT...]

It tries N random small series (yearly, quarterly, monthly and odd periods,
magnitudes from 0.001 to a million, start times near and far from zero) with
a complete analysis and a forecast near or far from the data, and notes for
each which of the points (all of them by default) it tells apart. Then it
picks few short inputs that give every point K of them. With --write, each
is written as a case file float-evaluation-NN.case, its transcript worked
out by the model in double.
"""
import argparse
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle  # noqa: E402

POINTS = ["series times", "coded time", "line SXX", "line SXY", "line den", "line a",
          "line b", "line F", "parabola SXY", "parabola SX2Y", "parabola D", "parabola a",
          "parabola b", "parabola c", "parabola F", "curve SXL", "curve SXX", "forecast h",
          "line forecast", "parabola forecast", "residual", "index unrounded",
          # single products of the mutation run's float-evaluation mutants; "line
          # SX*SX" and "line SX*SXY" matter only for coded times far from
          # centred, which no series gives: models_test.cpp shows them.
          "line SX*SY", "parabola X*c*X", "parabola b*h", "years in float"]


def series(rng):
    period = rng.choice([1, 1, 4, 4, 12, 12, 3, 7])
    years = rng.randint(2, 3)
    count = period * years if rng.random() < 0.5 else rng.randint(3, 16)
    scale = 10 ** rng.uniform(-3, 6)
    start = rng.choice(["0", "0.5", "1", "1900", "2000", "2019.25", "2023.5", "-40", "12",
                        "100000", "1000000", "12345.6"])
    shape = rng.choice(["line", "bend", "growth", "noise"])
    digits = rng.randint(0, 4)
    values = []
    for i in range(count):
        season = 1 + 0.2 * ((i % period) - period / 2) / period if period > 1 else 1
        trend = {"line": 1 + 0.05 * i, "bend": 1 + 0.02 * i + 0.003 * i * i,
                 "growth": 1.04 ** i, "noise": 1}[shape]
        v = scale * trend * season * rng.uniform(0.9, 1.1)
        values.append("%.*f" % (digits, v))
    if rng.random() < 0.1:  # more years than a float counts exactly
        years = rng.choice([16777217, 16777219, 33554435, 2147483647])
    return "%d %d %d %s\n%s\n" % (period, count, years, start, "\n".join(values))


def forecast(rng, data):
    start = float(data.split()[3])
    t = rng.choice([start + rng.uniform(0, 10), start + rng.uniform(-100, 200),
                    rng.uniform(0, 5), 2000 + rng.uniform(0, 50), rng.uniform(-1000, 5000)])
    return "3\ny\n%.*f\nn\n" % (rng.randint(0, 3), t)


def told(data, console, points):
    """The points whose float evaluation changes this transcript."""
    oracle.SINGLE.clear()
    exact = oracle.run(data, console)
    out = set()
    for point in points:
        oracle.SINGLE.add(point)
        try:
            if oracle.run(data, console) != exact:
                out.add(point)
        finally:
            oracle.SINGLE.clear()
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("points", nargs="*", default=POINTS)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--tries", type=int, default=400)
    ap.add_argument("--keep", type=int, default=2)
    ap.add_argument("--write")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    candidates = []
    for _ in range(a.tries):
        data = series(rng)
        console = forecast(rng, data)
        candidates.append((len(data.split()), data, console, told(data, console, a.points)))
    # Few and short cases: greedily the one that tells the most points still
    # short of --keep cases, the shorter on a tie.
    need = {p: a.keep for p in a.points}
    chosen = []
    while True:
        best = max(candidates, key=lambda c: (sum(need[p] > 0 for p in c[3]), -c[0]))
        gain = [p for p in best[3] if need[p] > 0]
        if not gain:
            break
        for p in best[3]:
            need[p] -= 1
        chosen.append(best)
        candidates.remove(best)
    for point in a.points:
        print("%-18s %d cases" % (point, a.keep - max(need[point], 0)))
    for n, (_, data, console, points) in enumerate(chosen, 1):
        print("case %d: %d observations, tells %s" % (n, int(data.split()[1]),
                                                       ", ".join(sorted(points))))
        if a.write:
            oracle.makecase(os.path.join(a.write, "float-evaluation-%02d.case" % n),
                            "Evaluating any of these in float instead of double changes this\n"
                            "transcript (tests/floatsearch.py --seed %d): %s."
                            % (a.seed, ", ".join(sorted(points))), data, console)
    sys.exit(1 if any(v > 0 for v in need.values()) else 0)


if __name__ == "__main__":
    main()
