#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes libFuzzer seeds for tests/fuzz_target.cpp from the transcript
cases: one for every run of the program in a case, in the target's input
format (its opening comment): what Data.txt is (a file, none, a directory,
a named pipe), its bytes and the console input. A case with a run script is
run as tests/transcripts_test.cpp runs it, in a scratch directory, with
"program" a shell function that takes down Data.txt and the console input
as they stand at each call. The complete analyses get variants too: their
Data.txt through a pipe, padded across the reader's buffer, with every
call refused once first with EINTR (and the writes cut short), or with
EAGAIN, and failing after half its bytes.

    seeds.py DIR CASE...
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle  # noqa: E402

FILE, NONE, DIRECTORY, FIFO, FAILING = range(5)
CLOSED = 8
LIMIT = 65535  # the longest Data.txt the header's length can give

# Each call of "program" writes what it finds to $SEEDS/N.kind, N.data and
# N.input.
CAPTURE = r"""program() {
  n=$(($(cat "$SEEDS/count") + 1))
  echo $n >"$SEEDS/count"
  kind=0
  if [ -p Data.txt ] || [ -f Data.txt ]; then
    [ -f Data.txt ] || kind=3
    head -c 65535 Data.txt >"$SEEDS/$n.data"
  else
    [ -d Data.txt ] && kind=2 || kind=1
    : >"$SEEDS/$n.data"
  fi
  if ! { head -c 65536 >"$SEEDS/$n.input"; } 2>/dev/null; then
    kind=$((kind + 8))
    : >"$SEEDS/$n.input"
  fi
  echo $kind >"$SEEDS/$n.kind"
}
"""


def seed(kind, data, console, faults=0, failat=0, pad=0, padbyte=0, padat=0):
    data = data[:LIMIT]
    return struct.pack("<BBHHHBB", kind, faults, failat, len(data), pad, padbyte, padat) + \
        data + console


def typed(s):
    """The console input of a case, as transcripts_test.cpp writes it."""
    return s["input -n"][:-1] if "input -n" in s else s.get("input", "")


def scripted(s, work):
    """The runs of a case's script: (kind, Data.txt, console input) each."""
    files = os.path.join(work, "seeds")
    os.makedirs(files)
    with open(os.path.join(files, "count"), "w") as f:
        f.write("0\n")
    run = os.path.join(work, "case")
    os.makedirs(run)
    if "Data.txt" in s:
        with open(os.path.join(run, "Data.txt"), "wb") as f:
            f.write(s["Data.txt"].encode("latin-1"))
    if "Data.txt dir" in s:
        os.mkdir(os.path.join(run, "Data.txt"))
    with open(os.path.join(run, "input"), "wb") as f:
        f.write(typed(s).encode("latin-1"))
    with open(os.path.join(run, "run.sh"), "w", encoding="latin-1") as f:
        f.write(CAPTURE + s["run"])
    subprocess.run(["timeout", "10", "sh", "run.sh"], cwd=run, env=dict(os.environ, SEEDS=files),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(files, "count")) as f:
        count = int(f.read())
    runs = []
    for n in range(1, count + 1):
        part = os.path.join(files, str(n))
        with open(part + ".kind") as f:
            kind = int(f.read())
        with open(part + ".data", "rb") as f:
            data = f.read()
        with open(part + ".input", "rb") as f:
            console = f.read()
        runs.append((kind, data, console))
    return runs


def runs(s):
    if "run" in s:
        work = tempfile.mkdtemp(prefix="timeseries-seeds-")
        try:
            return scripted(s, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    console = typed(s).encode("latin-1")
    if "Data.txt dir" in s:
        return [(DIRECTORY, b"", console)]
    if "Data.txt" not in s:
        return [(NONE, b"", console)]
    return [(FILE, s["Data.txt"].encode("latin-1"), console)]


def main():
    out, cases = sys.argv[1], sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    total = 0
    for path in cases:
        with open(path, encoding="latin-1") as f:
            s = oracle.sections(f.read())
        name = os.path.splitext(os.path.basename(path))[0]
        seeds = [seed(*r) for r in runs(s)]
        if name.startswith("complete-"):
            kind, data, console = runs(s)[0]
            newline = data.find(b"\n") + 1
            seeds += [seed(FIFO, data, console),
                      seed(FILE, data, console, pad=9000, padbyte=ord(" "), padat=newline),
                      seed(FILE, data, console, faults=0x54),
                      seed(FILE, data, console, faults=0x28),
                      seed(FAILING, data, console, faults=0x80, failat=len(data) // 2)]
        for i, text in enumerate(seeds):
            with open(os.path.join(out, "%s-%d" % (name, i + 1)), "wb") as f:
                f.write(text)
        total += len(seeds)
    print("%d seeds from %d cases" % (total, len(cases)))


if __name__ == "__main__":
    main()
