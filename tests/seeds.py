#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a libFuzzer seed for every transcript case that has a data file:
its Data.txt, a NUL byte and its console input.

    seeds.py DIR CASE...
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle  # noqa: E402


def main():
    out, cases = sys.argv[1], sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    for path in cases:
        with open(path, encoding="latin-1") as f:
            s = oracle.sections(f.read())
        if "Data.txt" not in s:
            continue
        console = s["input -n"][:-1] if "input -n" in s else s.get("input", "")
        name = os.path.splitext(os.path.basename(path))[0]
        with open(os.path.join(out, name), "wb") as f:
            f.write((s["Data.txt"] + "\0" + console).encode("latin-1"))


if __name__ == "__main__":
    main()
