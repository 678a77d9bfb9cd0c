#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the manual page: it must pass groff's and mandoc's lints without a
warning, and its DIAGNOSTICS must match the program's messages both ways.

    manual.py PAGE CASE...

Every line the cases show on standard error must match a message of the
manual, and every message of the manual must be met in some case, on
standard error or standard output. A message is a .B or .BI line after a .TP;
in .BI the italic arguments are placeholders (PLACEHOLDERS).
"""
import re
import subprocess
import sys

# What the manual's placeholders stand for: a system's reason starts with a
# capital letter ("No such file or directory"), n, m and line are numbers, a
# hint is empty or a clause after a semicolon; a warning's years are one
# year or two, its lines a count of them.
PLACEHOLDERS = {
    "reason": "[A-Z][a-z ]*",
    "n": "[0-9]+",
    "m": "[0-9]+",
    "line": "[0-9]+",
    "field": "(period|count|years|start)",
    "value": "[-+]?[0-9]+(\\.\\.\\.[0-9]+)?",
    "low": "-?[0-9]+",
    "high": "[0-9]+",
    "encoding": "UTF-(16|32)(LE|BE)",
    "where": "(the header|observation [0-9]+ of [0-9]+)",
    "hint": "(; .+)?",
    "years": "-?[0-9]+( to -?[0-9]+)?",
    "period": "[0-9]+",
    "last": "(observation [0-9]+ of [0-9]+, the last that the header counts|"
            "the header, whose count is 0)",
    "lines": "(at least )?[0-9]+ lines?",
}

# Messages that no transcript can bring about, with where they are tested.
UNTESTED = {
    "timeseries: /dev/null: reason": "needs a descriptor limit: console_test.cpp shows it",
}


def lint(page):
    problems = []
    groff = subprocess.run(["groff", "-man", "-ww", "-z", page], capture_output=True, text=True)
    if groff.returncode or groff.stderr:
        problems.append("groff: " + groff.stderr)
    mandoc = subprocess.run(["mandoc", "-Tlint", "-W", "style", page], capture_output=True,
                            text=True)
    if mandoc.returncode or mandoc.stdout or mandoc.stderr:
        problems.append("mandoc: " + mandoc.stdout + mandoc.stderr)
    return problems


def arguments(line):
    """The arguments of a roff macro line; "" inside quotes is a quote."""
    args, i = [], 0
    while i < len(line):
        if line[i] == " ":
            i += 1
        elif line[i] == '"':
            arg, i = "", i + 1
            while i < len(line):
                if line.startswith('""', i):
                    arg, i = arg + '"', i + 2
                elif line[i] == '"':
                    i += 1
                    break
                else:
                    arg, i = arg + line[i], i + 1
            args.append(arg)
        else:
            j = line.find(" ", i)
            j = len(line) if j < 0 else j
            args.append(line[i:j])
            i = j
    return args


def plain(text):
    return text.replace("\\-", "-").replace("\\(rs", "\\")


def messages(page):
    """The manual's messages: their text, and a regular expression."""
    with open(page) as f:
        lines = f.read().splitlines()
    start = lines.index(".SH DIAGNOSTICS")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(".SH "))
    out = []
    for prev, line in zip(lines[start:end], lines[start + 1:end]):
        if prev != ".TP" or not line.startswith((".B ", ".BI ")):
            continue
        args = [plain(a) for a in arguments(line.split(" ", 1)[1])]
        if line.startswith(".B "):
            out.append((" ".join(args), re.escape(" ".join(args))))
        else:
            out.append(("".join(args), "".join(PLACEHOLDERS.get(a, ".+") if k % 2 else re.escape(a)
                                               for k, a in enumerate(args))))
    return out


def shown(paths):
    """What the cases show: the standard error lines, and all output lines."""
    errors, lines = [], set()
    for path in paths:
        section = None
        with open(path, encoding="latin-1") as f:
            for line in f.read().splitlines():
                if line.startswith("=== "):
                    section = line[4:]
                elif section == "stderr":
                    errors.append((path, line))
                    lines.add(line)
                elif section == "stdout":
                    lines.add(line)
    return errors, lines


def main():
    page, cases = sys.argv[1], sys.argv[2:]
    problems = lint(page)
    patterns = messages(page)
    errors, lines = shown(cases)
    for path, line in errors:
        if not any(re.fullmatch(p, line) for _, p in patterns):
            problems.append("%s: not in the manual: %s" % (path, line))
    for text, p in patterns:
        if text not in UNTESTED and not any(re.fullmatch(p, line) for line in lines):
            problems.append("no case shows the manual's message: " + text)
    for p in problems:
        print(p)
    print("manual: %d messages, %d problems" % (len(patterns), len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
