#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Seeded process-level fuzzing of the program.

    fuzz.py PROGRAM [--runs N] [--seed S] [--jobs J] [--oracle]

Each run writes a generated or mutated Data.txt and console input into a
scratch directory and runs PROGRAM there with a time limit. A run fails on a
crash, a sanitizer report, a hang, or an exit status other than 0 or 1.
With --oracle, every well-formed series is also checked against the model in
oracle.py, character for character. Failing inputs are kept in fuzz-failures/.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle  # noqa: E402

INTS = ["0", "1", "2", "3", "4", "12", "99", "100", "101", "-1", "-2147483648",
        "2147483647", "2147483648", "4294967297", "9223372036854775807",
        "99999999999999999999999", "+7", "-", "+", "07", "1x", "", "12.5", "0x10"]
REALS = ["0", "-0", "1", "2000", "2020.25", "1e38", "3.4e38", "1e39", "-1e39",
         "1e-45", "1e-46", "nan", "-nan", "inf", "-inf", "0x1p-3", ".5", "5.",
         "1e", "abc", "--1", "1,5", "\x00", "\xff", "7e-3"]
ANSWERS = ["1", "2", "3", "0", "4", "-1", "y", "Y", "n", "x", "y 3", "2x", "abc",
           "99999999999", "2020", "1e30", "-1e30", "nan", "soon", "", " ", "\t"]


def number(rng):
    if rng.random() < 0.7:
        return "%.*f" % (rng.randint(0, 3), rng.uniform(-50, 2000))
    return rng.choice(REALS)


def datafile(rng):
    if rng.random() < 0.15:
        return "".join(chr(rng.randint(0, 255)) for _ in range(rng.randint(0, 60)))
    header = [rng.choice(INTS) if rng.random() < 0.3 else str(v)
              for v in (rng.choice([1, 2, 3, 4, 5, 7, 12, 100]), rng.randint(0, 100),
                        rng.randint(-2, 12))]
    count = int(header[1]) if header[1].lstrip("-").isdigit() else 5
    values = [number(rng) for _ in range(max(0, min(count, 100)) + rng.randint(-2, 1))]
    text = " ".join(header) + " " + number(rng) + "\n" + "\n".join(values) + "\n"
    return mutate(rng, text) if rng.random() < 0.3 else text


def mutate(rng, text):
    chars = list(text)
    for _ in range(rng.randint(1, 4)):
        op = rng.random()
        at = rng.randint(0, len(chars))
        if op < 0.3 and chars:
            del chars[min(at, len(chars) - 1)]
        elif op < 0.6:
            chars.insert(at, rng.choice("0123456789-+.eE \n\tx"))
        else:
            chars = chars[:at]
    return "".join(chars)


def console(rng):
    text = "\n".join(rng.choice(ANSWERS) for _ in range(rng.randint(0, 12)))
    if rng.random() < 0.7:
        text += "\n"
    return mutate(rng, text) if rng.random() < 0.2 else text


def wellformed(rng):
    """A valid series and a dialogue that stays within the menu's answers."""
    period = rng.choice([1, 2, 3, 4, 6, 12])
    count = rng.randint(0, 100)
    years = rng.randint(1, 10)
    start = rng.choice(["2000", "1990.5", "2013.25", "1875", "2021"])
    base, growth = rng.uniform(1, 900), rng.uniform(-0.03, 0.03)
    values = ["%.*f" % (rng.randint(0, 3), max(0.0, base * (1 + growth) ** i *
                                                 rng.uniform(0.8, 1.2)))
              for i in range(count)]
    data = "%d %d %d %s\n%s\n" % (period, count, years, start, "\n".join(values))
    answers = []
    for _ in range(rng.randint(1, 4)):
        answers.append(rng.choice(["1", "2", "3", "5"]))
        if answers[-1] in "13":
            answers.append(rng.choice(["y\n%.2f" % rng.uniform(1980, 2040), "Y\n2030", "n"]))
        answers.append("y")
    answers[-1] = "n"
    return data, "\n".join(answers) + "\n"


def runone(program, data, text, limit):
    work = tempfile.mkdtemp(prefix="timeseries-fuzz-")
    try:
        with open(os.path.join(work, "Data.txt"), "w", encoding="latin-1") as f:
            f.write(data)
        try:
            p = subprocess.run([program], cwd=work, input=text.encode("latin-1"),
                               capture_output=True, timeout=limit)
        except subprocess.TimeoutExpired:
            return "hang", b""
        err = p.stderr.decode("latin-1")
        if p.returncode not in (0, 1):
            return "exit status %d: %s" % (p.returncode, err[-300:]), p.stdout
        if "Sanitizer" in err or "runtime error" in err:
            return "sanitizer report: " + err[-300:], p.stdout
        return None, p.stdout
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case(program, seed, i, use_oracle, limit):
    rng = random.Random("%d/%d" % (seed, i))
    model = use_oracle and rng.random() < 0.3
    data, text = wellformed(rng) if model else (datafile(rng), console(rng))
    problem, out = runone(program, data, text, limit)
    if problem is None and model and out.decode() != oracle.run(data, text):
        problem = "differs from the model in oracle.py"
    return i, problem, data, text


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--runs", type=int, default=3000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--timeout", type=float, default=10)
    ap.add_argument("--oracle", action="store_true")
    a = ap.parse_args()
    program = os.path.abspath(a.program)
    failures = 0
    with ThreadPoolExecutor(a.jobs) as pool:
        jobs = [pool.submit(case, program, a.seed, i, a.oracle, a.timeout) for i in range(a.runs)]
        for job in jobs:
            i, problem, data, text = job.result()
            if problem:
                failures += 1
                keep = os.path.join("fuzz-failures", "%d-%d" % (a.seed, i))
                os.makedirs(keep, exist_ok=True)
                with open(os.path.join(keep, "Data.txt"), "w", encoding="latin-1") as f:
                    f.write(data)
                with open(os.path.join(keep, "input"), "w", encoding="latin-1") as f:
                    f.write(text)
                print("run %d: %s (kept in %s)" % (i, problem, keep))
    print("%d runs, seed %d, %d failures" % (a.runs, a.seed, failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
