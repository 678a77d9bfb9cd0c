#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Warnings about the layout of Data.txt: none for a file laid out as meant,
one for each layout that is read otherwise than meant, and never a changed
byte of standard output or a changed status.

    layouts.py PROGRAM [EMULATOR...]

Every sample (examples/*/Data.txt) and the Data.txt of every case that loads
is run as it is, where it warns exactly when its case's standard error holds
a warning (a sample never), and laid out anew as its writer may have meant
it: the header on a line of its own and one observation a line, rows of a
year's observations, rows of twelve, CR LF line ends, all on one line, and
a note after the last observation. None of these may warn. Each sample is
then mislaid as people mislay a series: a column of years beside the
values, the header's count and years swapped, numbers after the count (a
few lines, and more than the look takes): each must give one warning line,
of its kind. In every run the standard output and the status are the
model's (oracle.py's dialogue, which has no warnings), and the standard
error is the model's warning, to the byte.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import oracle  # noqa: E402

CONSOLE = "3\ny\n2030\nn\n"


def items(raw):
    """The header's and the observations' items of a Data.txt that loads,
    or None."""
    try:
        return oracle.readdata(raw)[0]
    except (oracle.Refused, AssertionError, UnicodeDecodeError):
        return None


def runprogram(command, raw):
    work = tempfile.mkdtemp(prefix="timeseries-layouts-")
    try:
        with open(os.path.join(work, "Data.txt"), "wb") as f:
            f.write(raw)
        p = subprocess.run(command, cwd=work, input=CONSOLE.encode(), capture_output=True,
                           timeout=30)
        return p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), p.returncode
    finally:
        shutil.rmtree(work, ignore_errors=True)


def meant(header, values):
    """The layouts a writer means: (name, bytes)."""
    def rows(k, end="\n"):
        lines = [" ".join(values[i:i + k]) for i in range(0, len(values), k)]
        return (" ".join(header) + end + "".join(line + end for line in lines)).encode()
    period = int(header[0])
    return [("one a line", rows(1)), ("rows of a year", rows(period)), ("rows of twelve", rows(12)),
            ("CR LF line ends", rows(1, "\r\n")),
            ("one line", (" ".join(header + values) + "\n").encode()),
            ("a note after the observations", rows(1) + b"Source: the sales ledger, 2024\n")]


def mislaid(header, values):
    """The sample mislaid: (name, bytes, the warning's words)."""
    period, count, years = (int(v) for v in header[:3])
    start = int(float(header[3]))
    yearly = [" ".join(header) + "\n"] + ["%d %s\n" % (start + i // period, v)
                                          for i, v in enumerate(values)]
    out = [("a column of years", "".join(yearly).encode(), "each line starts with a year")]
    if count != years:
        swapped = [header[0], header[2], header[1], header[3]]
        out.append(("count and years swapped", (" ".join(swapped) + "\n" + "\n".join(values) +
                                                "\n").encode(), "look swapped"))
    half = [header[0], str(count // 2), header[2], header[3]]
    out.append(("numbers after the count", (" ".join(half) + "\n" + "\n".join(values) +
                                            "\n").encode(), "on %d lines;" % (count - count // 2)))
    endless = (" ".join(header) + "\n" + "\n".join(values) + "\n").encode() + b"1.5\n" * 5000
    out.append(("numbers after the count beyond the look", endless, "on at least 1024 lines;"))
    return out


def check(command, name, raw, want_warning):
    """Runs one file: the model's output and warning; want_warning None for
    no warning, else words that the one warning line holds."""
    found = items(raw)
    out, err, status = runprogram(command, raw)
    model = oracle.run(" ".join(found) + "\n", CONSOLE), oracle.warning(raw, True), 0
    problems = []
    if (out, status) != (model[0], 0):
        problems.append("standard output or status (%d) differs from the model's" % status)
    if err != model[1]:
        problems.append("standard error %r, the model's %r" % (err, model[1]))
    lines = err.splitlines()
    if want_warning is None and lines:
        problems.append("a warning for a file laid out as meant: %r" % err)
    if want_warning is not None and (len(lines) != 1 or want_warning not in err):
        problems.append("not one warning with %r: %r" % (want_warning, err))
    for p in problems:
        print("%s: %s" % (name, p))
    return len(problems)


def main():
    command = sys.argv[2:] + [os.path.abspath(sys.argv[1])]
    root = os.path.dirname(HERE)
    files = []
    for path in sorted(glob.glob(os.path.join(root, "examples", "*", "Data.txt"))):
        with open(path, "rb") as f:
            files.append((os.path.relpath(path, root), f.read(), "", True))
    for path in sorted(glob.glob(os.path.join(HERE, "cases", "*.case"))):
        with open(path, encoding="latin-1") as f:
            s = oracle.sections(f.read())
        if "Data.txt" in s and "run" not in s:
            files.append((os.path.basename(path), s["Data.txt"].encode("latin-1"),
                          s.get("stderr", ""), False))
    bad = runs = 0
    for name, raw, stderr, sample in files:
        found = items(raw)
        if found is None:
            continue
        warned = ": warning: " in stderr
        runs += 1
        bad += check(command, name, raw, stderr.strip() if warned else None)
        header, values = found[:4], found[4:]
        for layout, data in meant(header, values):
            runs += 1
            bad += check(command, "%s, %s" % (name, layout), data, None)
        if sample:
            for layout, data, words in mislaid(header, values):
                runs += 1
                bad += check(command, "%s, %s" % (name, layout), data, words)
    print("layouts: %d runs, %d problems" % (runs, bad))
    sys.exit(1 if bad or runs < 100 else 0)


if __name__ == "__main__":
    main()
