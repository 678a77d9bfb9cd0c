#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Failures injected at every call of a session, and the outcome of each.

    faults.py PROGRAM SHIM [--jobs J]

SHIM is tests/faultshim.c built as a shared library. For each session (a
complete analysis of the quarterly sample, and a load that fails at an
observation after a Data.txt longer than the reader's buffer) the program
runs once as it is, logging its read, write, open, fcntl and close calls,
then once for every call N and every failure: the Nth call fails with EIO,
ENOSPC, EPIPE (SIGPIPE ignored), EINTR, EAGAIN or EBADF, moves less (short:
a read one byte, a write half its bytes) or returns 0 (zero). The sound
outcome of each, against the run as it is:

    =  EINTR, EAGAIN and a short count: the same stdout, stderr and status;
       a failed close of Data.txt, which was only read; an fcntl that fails
       with another errno than EBADF, which says nothing of the descriptor
    R  EIO, ENOSPC, EPIPE, EBADF and a zero write on standard output:
       every byte written before the call and nothing after, then
       "timeseries: write error: REASON" (a zero write's reason EIO's) and
       status 1; on standard input "timeseries: standard input: REASON"; on
       Data.txt, its open or a read, a message "timeseries: Data.txt...:
       REASON"; on standard error, that line lost and nothing else changed;
       EBADF from the fcntl that checks a standard descriptor, which is
       open, nothing on stdout and "timeseries: standard input: Bad file
       descriptor" (or standard output, standard error), status 1
    E  a zero read: an end of input, or of Data.txt, there: what the program
       writes when the input (or Data.txt) holds only the bytes read before
    -  no such failure for the call (an open, an fcntl and a close have no
       count to shorten)

Any other outcome, a hang (10 s) or a status other than 0 and 1 (a
sanitizer's) is unsound: the table marks it !, it is described below the
table and the script fails. Last, without the library, a run on standard
input and output that are pipes left non-blocking, written and read slowly,
must give the transcript a file gets.
"""
import argparse
import errno
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import oracle  # noqa: E402

KINDS = ["eio", "enospc", "epipe", "eintr", "eagain", "ebadf", "short", "zero"]
ERRNO = {"eio": errno.EIO, "enospc": errno.ENOSPC, "epipe": errno.EPIPE,
         "eagain": errno.EAGAIN, "ebadf": errno.EBADF, "zero": errno.EIO}
DESCRIPTORS = {0: b"standard input", 1: b"standard output", 2: b"standard error"}


def sessions():
    """The complete analysis of the quarterly sample with a forecast, as
    complete-quarterly.case has it, and a failing load."""
    with open(os.path.join(HERE, "cases", "complete-quarterly.case"), encoding="latin-1") as f:
        s = oracle.sections(f.read())
    quarterly = (s["Data.txt"].encode("latin-1"), s["input"].encode("latin-1"))
    # Two observations, then blanks across the reader's buffer, then one
    # that is no number: the echoes, then the message.
    failing = b"4 8 2 2019\n437.4\n512.1\n" + b" " * 5000 + b"\n48x\n530.2\n"
    return [("complete analysis of the quarterly sample", *quarterly),
            ("failed load after 5 KB", failing, b"")]


class Run:
    def __init__(self, out, err, status, calls):
        self.out, self.err, self.status, self.calls = out, err, status, calls


def run(program, shim, data, text, call=0, kind=""):
    work = tempfile.mkdtemp(prefix="timeseries-faults-")
    try:
        with open(os.path.join(work, "Data.txt"), "wb") as f:
            f.write(data)
        with open(os.path.join(work, "input"), "wb") as f:
            f.write(text)
        env = dict(os.environ)
        if shim:
            env.update(LD_PRELOAD=shim, TIMESERIES_FAULT_CALL=str(call), TIMESERIES_FAULT=kind,
                       TIMESERIES_FAULT_LOG=os.path.join(work, "log"))
            # A sanitized program's runtime must not insist on coming first.
            env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
        with open(os.path.join(work, "input"), "rb") as i, \
                open(os.path.join(work, "stdout"), "wb") as o, \
                open(os.path.join(work, "stderr"), "wb") as e:
            try:
                # SIGPIPE ignored, as this script has it.
                status = subprocess.run([program], cwd=work, stdin=i, stdout=o, stderr=e, env=env,
                                        timeout=10, restore_signals=False).returncode
            except subprocess.TimeoutExpired:
                status = "hang"
        calls = []
        if os.path.exists(os.path.join(work, "log")):
            with open(os.path.join(work, "log")) as f:
                calls = [line.split()[:4] for line in f]
        with open(os.path.join(work, "stdout"), "rb") as o, \
                open(os.path.join(work, "stderr"), "rb") as e:
            return Run(o.read(), e.read(), status, calls)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def moved(calls, n):
    """Bytes moved on each descriptor by the calls before call n (from 1),
    and the descriptors that are Data.txt's."""
    offsets, data = {}, set()
    for op, fd, _, result in calls[:n - 1]:
        if op == "open" and int(result) >= 0:
            data.add(int(result))
        elif op in ("read", "write") and int(result) > 0:
            offsets[int(fd)] = offsets.get(int(fd), 0) + int(result)
    return offsets, data


def expect(base, n, kind, cut):
    """The sound outcome of call n failing so: (code, stdout, stderr, status)
    with a stderr None for any Data.txt message; or None for no such
    failure. cut(data_bytes, input_bytes) runs the program on cut files."""
    op, fd, size, _ = base.calls[n - 1]
    fd, size = int(fd), int(size)
    offsets, data = moved(base.calls, n)
    out, err = base.out[:offsets.get(1, 0)], base.err[:offsets.get(2, 0)]
    if op in ("open", "fcntl", "close") and kind in ("short", "zero"):
        return None
    if op == "close" or (op == "fcntl" and kind != "ebadf"):
        return "=", base.out, base.err, base.status
    if kind in ("eintr", "short") or (kind == "eagain" and op != "open"):
        return "=", base.out, base.err, base.status
    reason = os.strerror(ERRNO[kind]).encode()
    if op == "fcntl":
        return "R", b"", b"timeseries: " + DESCRIPTORS[fd] + b": " + reason + b"\n", 1
    if op == "open":
        return "R", b"", None, 1
    if op == "write" and fd == 2:
        return "R", base.out, err + base.err[offsets.get(2, 0) + size:], base.status
    if op == "write":
        return "R", out, err + b"timeseries: write error: " + reason + b"\n", 1
    if kind == "zero":
        r = cut(offsets.get(fd, 0) if fd in data else None, offsets.get(0, 0) if fd == 0 else None)
        return "E", r.out, r.err, r.status
    if fd == 0:
        return "R", out, err + b"timeseries: standard input: " + reason + b"\n", 1
    return "R", out, None, 1


def sound(want, got, kind):
    code, out, err, status = want
    if got.out != out or got.status != status:
        return False
    if err is not None:
        return got.err == err
    reason = os.strerror(ERRNO[kind]).encode()
    return got.err.startswith(b"timeseries: Data.txt") and got.err.endswith(b": " + reason + b"\n")


def table(program, shim, title, data, text, jobs):
    base = run(program, shim, data, text)
    if base.status not in (0, 1) or not base.calls:
        print("%s: the run as it is failed (status %s) or logged no call" % (title, base.status))
        return 1
    cuts = {}

    def cut(datasize, inputsize):
        key = (datasize, inputsize)
        if key not in cuts:
            cuts[key] = run(program, None, data if datasize is None else data[:datasize],
                            text if inputsize is None else text[:inputsize])
        return cuts[key]

    cells = [(n, kind) for n in range(1, len(base.calls) + 1) for kind in KINDS]
    wants = {c: expect(base, c[0], c[1], cut) for c in cells}
    with ThreadPoolExecutor(jobs) as pool:
        gots = dict(zip(cells, pool.map(lambda c: run(program, shim, data, text, *c), cells)))
    marks, problems, counts = {}, [], {}
    for c in cells:
        want, got = wants[c], gots[c]
        mark = "-" if want is None else want[0] if sound(want, got, c[1]) else "!"
        marks[c] = mark
        counts[mark] = counts.get(mark, 0) + 1
        if mark == "!":
            problems.append("call %d (%s) %s: status %s, stdout %d bytes (%d sound), stderr %r" % (
                c[0], " ".join(base.calls[c[0] - 1][:2]), c[1], got.status, len(got.out),
                len(want[1]), got.err[-200:]))
    print("%s: %d calls x %d failures" % (title, len(base.calls), len(KINDS)))
    print("   call  op     fd  " + " ".join("%-6s" % k for k in KINDS))
    for n in range(1, len(base.calls) + 1):
        op, fd = base.calls[n - 1][:2]
        print("  %5d  %-5s %3s  %s" % (n, op, fd, " ".join("%-6s" % marks[(n, k)] for k in KINDS)))
    print("  outcomes: " + ", ".join("%s %d" % (m, counts[m]) for m in sorted(counts)))
    for p in problems:
        print("  unsound: " + p)
    return len(problems)


def hung(*_):
    raise TimeoutError("the run did not end within 30 seconds")


def nonblocking(program):
    """A run whose standard input and output are pipes a parent left
    non-blocking, the input written and the output read slowly: the
    transcript is the one a file gets, and nothing is lost."""
    data = sessions()[0][1]
    text = b"3\ny\n2030\ny\n" * 20 + b"n\n"
    want = run(program, None, data, text)
    work = tempfile.mkdtemp(prefix="timeseries-faults-")
    try:
        with open(os.path.join(work, "Data.txt"), "wb") as f:
            f.write(data)
        inr, inw = os.pipe()
        outr, outw = os.pipe()
        fcntl.fcntl(outw, fcntl.F_SETPIPE_SZ, 4096)
        for fd in (inr, outw):
            os.set_blocking(fd, False)
        p = subprocess.Popen([program], cwd=work, stdin=inr, stdout=outw, stderr=subprocess.PIPE,
                             restore_signals=False)
        os.close(inr)
        os.close(outw)

        def feed():
            for i in range(0, len(text), 7):
                os.write(inw, text[i:i + 7])
                time.sleep(0.002)
            os.close(inw)

        writer = threading.Thread(target=feed)
        writer.start()
        out = b""
        signal.signal(signal.SIGALRM, hung)
        signal.alarm(30)
        while True:
            time.sleep(0.001)
            chunk = os.read(outr, 512)
            if not chunk:
                break
            out += chunk
        os.close(outr)
        writer.join()
        err = p.stderr.read()
        status = p.wait(timeout=10)
        signal.alarm(0)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    good = (out, err, status) == (want.out, want.err, want.status)
    print("non-blocking standard input and output, read slowly: %d bytes, status %d: %s" % (
        len(out), status, "the same transcript" if good else "DIFFERS: %r" % err[-200:]))
    return 0 if good else 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("shim")
    ap.add_argument("--jobs", type=int, default=4)
    a = ap.parse_args()
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)
    program, shim = os.path.abspath(a.program), os.path.abspath(a.shim)
    unsound = sum(table(program, shim, title, data, text, a.jobs)
                  for title, data, text in sessions())
    unsound += nonblocking(program)
    print("%d unsound outcomes" % unsound)
    sys.exit(1 if unsound else 0)


if __name__ == "__main__":
    main()
