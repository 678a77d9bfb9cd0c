#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Mutation testing of src/*.cpp: does the suite notice a single change?

    tests/mutate.py [--jobs J] [--sample N --seed S] [--only FILE] [--list]
                    [--hunt N [--keep DIR]]

Each mutant is one change to one line of one source file:
  arith     + and - swapped, * and / swapped
  compare   <, <=, >, >=, ==, != turned into their neighbour
  bound     the same in a for statement
  constant  an integer literal k turned into k + 1, and 1 into 0
  delete    a statement replaced by an empty one
  double    one "double" turned into "float": that expression in float
  uncast    one (double) cast removed; one (float) cast removed where the
            value is not stored straight into a float

Every worker has a copy of the tree and two builds of it (plain, and with
AddressSanitizer and UndefinedBehaviorSanitizer); a mutant rewrites one
file, so only that file is rebuilt. A mutant that does not build is dropped;
one that builds is killed when the suite (transcripts, fit, console and
terminal tests) fails on it in the plain build or else in the sanitized one
(loop bounds go to the sanitized build alone). The survivors that
tests/mutants-equivalent.txt does not list are printed and make the exit
status 1. The mutants and their order depend only on the sources (and --seed
with --sample), so a run is repeatable.

With --hunt N, each survivor also runs on N seeded random inputs next to the
unchanged program; the first input on which the two differ is kept in
DIR/<n>/ (Data.txt, input, and the change in "mutant"), to be made into a
case whose transcript the model in oracle.py works out.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import floatsearch  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EQUIVALENT = os.path.join(ROOT, "tests", "mutants-equivalent.txt")

# What the suite runs: the program and the test programs.
TARGETS = ["timeseries", "transcripts_test", "models_test", "console_test", "session_test",
           "decimal_test"]

ARITH = {" + ": " - ", " - ": " + ", " * ": " / ", " / ": " * "}
COMPARE = [(r"(?<![<>=!])<(?![<=])", "<="), (r"<=", "<"), (r"(?<![<>=-])>(?![>=])", ">="),
           (r">=", ">"), (r"==", "!="), (r"!=", "==")]


def code(line):
    """The line without its comment; None for lines that are not code."""
    s = line.split("//")[0].rstrip()
    if not s.strip() or s.lstrip().startswith("#"):
        return None
    return s


def replace_at(line, start, end, new):
    return line[:start] + new + line[end:]


def mutants_of(path, lines):
    for no, line in enumerate(lines, 1):
        s = code(line)
        if s is None:
            continue
        text = re.sub(r'"(\\.|[^"\\])*"', lambda m: "\0" * len(m.group(0)), s)  # hide strings
        for op, new in ARITH.items():
            for m in re.finditer(re.escape(op), text):
                yield "arith", no, replace_at(line, m.start(), m.end(), new)
        loop = re.match(r"\s*for \(", text) is not None
        if "<<" not in text and "numeric_limits" not in text:  # not streams or templates
            for pat, new in COMPARE:
                for m in re.finditer(pat, text):
                    yield ("bound" if loop else "compare"), no, replace_at(line, m.start(),
                                                                           m.end(), new)
        for m in re.finditer(r"(?<![\w.])(\d+)(?![\w.])", text):
            k = int(m.group(1))
            yield "constant", no, replace_at(line, m.start(), m.end(), str(k + 1))
            if k == 1:
                yield "constant", no, replace_at(line, m.start(), m.end(), "0")
        stripped = s.strip()
        if (stripped.endswith(";") and not stripped.startswith(("return", "}", "for"))
                and "=" in stripped or re.match(r"\w+\(.*\);$", stripped)):
            indent = line[:len(line) - len(line.lstrip())]
            if not re.match(r"(const |static |constexpr )*(float|int|double|bool|char|"
                            r"long|size_t|FILE|std::)\S* \w+(\[|\s*=|;|,)", stripped):
                yield "delete", no, indent + ";  // deleted\n"
        for m in re.finditer(r"\bdouble\b", text):
            yield "double", no, replace_at(line, m.start(), m.end(), "float")
        for m in re.finditer(r"\(double\)", text):
            yield "uncast", no, replace_at(line, m.start(), m.end(), "")
        for m in re.finditer(r"\(float\)", text):
            if not re.search(r"(=|return)\s*$", text[:m.start()]):
                yield "uncast", no, replace_at(line, m.start(), m.end(), "")


def all_mutants(only):
    out = []
    for name in sorted(os.listdir(os.path.join(ROOT, "src"))):
        if not name.endswith(".cpp") or (only and name != only):
            continue
        rel = os.path.join("src", name)
        with open(os.path.join(ROOT, rel)) as f:
            lines = f.readlines()
        seen = set()
        for kind, no, new in mutants_of(rel, lines):
            if new != lines[no - 1] and (no, new) not in seen:
                seen.add((no, new))
                out.append((rel, kind, no, lines[no - 1], new))
    return out


def hunted(rng):
    """A random input for the hunt: floatsearch's small series, some with a
    number of years beyond float precision or at the int limits, some with
    observations near the bottom of the float range."""
    data = floatsearch.series(rng)
    if rng.random() < 0.2:
        header, rest = data.split("\n", 1)
        words = header.split()
        words[2] = rng.choice(["16777217", "33554435", "-2147483648", "2147483647", "1"])
        data = " ".join(words) + "\n" + rest
    if rng.random() < 0.1:
        header, rest = data.split("\n", 1)
        data = header + "\n" + rest.replace("\n", "e-37\n")
    return data


def key(rel, old, new):
    return "\t".join((rel, old.strip(), new.strip()))


def equivalents():
    known = {}
    if os.path.exists(EQUIVALENT):
        with open(EQUIVALENT) as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    parts = [p.strip() for p in line.rstrip("\n").split("\t")]
                    known["\t".join(parts[:3])] = parts[3] if len(parts) > 3 else ""
    return known


class Worker:
    """A copy of the tree with a plain and a sanitized build."""

    def __init__(self, base, i):
        self.dir = os.path.join(base, "w%d" % i)
        self.tree = os.path.join(self.dir, "src-tree")
        shutil.copytree(ROOT, self.tree,
                        ignore=shutil.ignore_patterns("build*", ".git", "__pycache__"))
        self.builds = {}
        for name, args in (("plain", ["-DCMAKE_CXX_COMPILER=g++", "-DCMAKE_BUILD_TYPE=Debug"]),
                           ("asan", ["-DCMAKE_CXX_COMPILER=clang++", "-DCMAKE_BUILD_TYPE=Debug",
                                     "-DTIMESERIES_SANITIZE=ON"])):
            b = os.path.join(self.dir, name)
            subprocess.run(["cmake", "-S", self.tree, "-B", b,
                            "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"] + args, check=True,
                           capture_output=True)
            subprocess.run(["cmake", "--build", b, "--target"] + TARGETS, check=True,
                           capture_output=True)
            if suitefails(b):
                sys.exit("the suite fails on the unchanged sources in %s" % b)
            self.builds[name] = b
        self.pristine = os.path.join(self.dir, "timeseries")
        shutil.copy(os.path.join(self.builds["plain"], "timeseries"), self.pristine)

    def verdict(self, mutant, hunt):
        rel, kind, no, old, new = mutant
        path = os.path.join(self.tree, rel)
        with open(path) as f:
            original = f.read()
        lines = original.splitlines(keepends=True)
        lines[no - 1] = new
        try:
            with open(path, "w") as f:
                f.write("".join(lines))
            # What the output does not show, the sanitizers may.
            for name in ["asan"] if kind == "bound" else ["plain", "asan"]:
                made = subprocess.run(["cmake", "--build", self.builds[name], "--target"] +
                                      TARGETS, capture_output=True)
                if made.returncode:
                    return "no build"
                if suitefails(self.builds[name]):
                    return "killed"
            rng = random.Random(key(rel, old, new))
            for _ in range(hunt):
                data = hunted(rng)
                console = floatsearch.forecast(rng, data)
                if self.differ(os.path.join(self.builds["plain"], "timeseries"), data, console):
                    return ("survived", data, console)
            return "survived"
        finally:
            with open(path, "w") as f:
                f.write(original)

    def differ(self, program, data, console):
        """Whether the mutant's program and the unchanged one tell apart."""
        outs = []
        for p in (program, self.pristine):
            work = tempfile.mkdtemp(dir=self.dir)
            with open(os.path.join(work, "Data.txt"), "w") as f:
                f.write(data)
            try:
                run = subprocess.run([p], cwd=work, input=console.encode(),
                                     capture_output=True, timeout=10)
                outs.append((run.returncode, run.stdout, run.stderr))
            except subprocess.TimeoutExpired:
                outs.append("hang")
            shutil.rmtree(work)
        return outs[0] != outs[1]


def suitefails(build):
    env = dict(os.environ, ASAN_OPTIONS="exitcode=86:detect_leaks=0",
               UBSAN_OPTIONS="halt_on_error=1:exitcode=87")
    run = subprocess.run(["ctest", "--test-dir", build, "--stop-on-failure", "--timeout", "20",
                          "-j", "2"], capture_output=True, env=env)
    return run.returncode != 0


def keep(directory, n, mutant, data, console):
    rel, kind, no, old, new = mutant
    where = os.path.join(directory, str(n))
    os.makedirs(where, exist_ok=True)
    for name, text in (("Data.txt", data), ("input", console),
                       ("mutant", "%s:%d: %s\n" % (rel, no, new.strip()))):
        with open(os.path.join(where, name), "w") as f:
            f.write(text)
    return where


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--sample", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--only", help="a file name in src/, such as console.cpp")
    ap.add_argument("--list", action="store_true", help="list the mutants and stop")
    ap.add_argument("--hunt", type=int, default=0)
    ap.add_argument("--keep", default="mutant-inputs")
    a = ap.parse_args()
    mutants = all_mutants(a.only)
    if a.sample:
        mutants = random.Random(a.seed).sample(mutants, min(a.sample, len(mutants)))
    if a.list:
        for rel, kind, no, old, new in mutants:
            print("%s:%d: %s: %s  ->  %s" % (rel, no, kind, old.strip(), new.strip()))
        print("%d mutants" % len(mutants))
        return
    known = equivalents()
    base = tempfile.mkdtemp(prefix="timeseries-mutants-")
    free, lock, done = [], threading.Lock(), [0]
    try:
        with ThreadPoolExecutor(a.jobs) as pool:
            free.extend(pool.map(lambda i: Worker(base, i), range(a.jobs)))

            def judge(m):
                with lock:
                    w = free.pop()
                try:
                    hunt = 0 if key(m[0], m[3], m[4]) in known else a.hunt
                    return m, w.verdict(m, hunt)
                finally:
                    with lock:
                        free.append(w)
                        done[0] += 1
                        if done[0] % 50 == 0:
                            print("%d of %d mutants" % (done[0], len(mutants)), file=sys.stderr)

            results = list(pool.map(judge, mutants))
    finally:
        shutil.rmtree(base, ignore_errors=True)
    counts = {}
    survivors = []
    for n, (m, verdict) in enumerate(results):
        rel, kind, no, old, new = m
        if isinstance(verdict, tuple):
            verdict, data, console = verdict
            print("told apart by the input in", keep(a.keep, n, m, data, console))
        if verdict == "survived" and key(rel, old, new) in known:
            verdict = "listed"
        counts[verdict] = counts.get(verdict, 0) + 1
        if verdict == "survived":
            survivors.append("%s:%d: %s: %s  ->  %s" % (rel, no, kind, old.strip(), new.strip()))
    for s in survivors:
        print("survived", s)
    built = len(results) - counts.get("no build", 0)
    killed = counts.get("killed", 0)
    print("%d mutants, %d built: %d killed (%.0f%%), %d listed as equivalent, %d survived" % (
        len(results), built, killed, 100.0 * killed / max(built, 1), counts.get("listed", 0),
        counts.get("survived", 0)))
    sys.exit(1 if survivors else 0)


if __name__ == "__main__":
    main()
