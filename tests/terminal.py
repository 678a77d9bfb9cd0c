#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program on a terminal: the end of input is final, and without a
Data.txt it says where it looked and where the samples are.

    terminal.py [--samples DIR] [EMULATOR...] PROGRAM

Types "1", "y" and "2020" at the prompts, the time ended by Ctrl-D and
followed by a second Ctrl-D, which a terminal delivers as the end of input.
The forecast must follow and the run must end at the continue prompt: a
terminal is not read again after its end of input (it would wait for more).
So too for a terminal as Data.txt: the header typed, then Ctrl-D twice, ends
the file there, and the run at once with its message.

Run in a directory without Data.txt, its name made of bytes a terminal must
not be sent as they are, the program must add to its message, on a terminal,
a line naming that directory and the samples' (DIR, by default examples/ of
this source tree), each shown as the Data.txt messages show bytes; with its
standard error a pipe, the message alone, with the same status, 1.
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time


def datafile(command):
    """A terminal as Data.txt, through a link to it."""
    master, slave = os.openpty()
    work = tempfile.mkdtemp(prefix="timeseries-terminal-")
    os.symlink(os.ttyname(slave), os.path.join(work, "Data.txt"))
    run = subprocess.Popen(command, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
    os.write(master, b"1 1 2 2000\x04\x04")
    try:
        out, err = run.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        run.kill()
        run.wait()
        sys.exit("a terminal as Data.txt is read again after its end of input")
    finally:
        os.remove(os.path.join(work, "Data.txt"))
        os.rmdir(work)
        os.close(master)
        os.close(slave)
    want = b"timeseries: Data.txt:1: observation 1 of 1 is missing: the file ends after the header\n"
    if (run.returncode, out, err) != (1, b"", want):
        sys.exit("a terminal as Data.txt: status %d, stdout %r, stderr %r" % (run.returncode, out, err))


def shown(name):
    """A name as the messages show it: in quotes, printable ASCII as it is, a
    quote and a backslash after a backslash, other bytes as \\xNN."""
    text = ""
    for b in name:
        if b in b'"\\':
            text += "\\" + chr(b)
        elif 32 <= b < 127:
            text += chr(b)
        else:
            text += "\\x%02x" % b
    return '"' + text + '"'


MISSING = b"timeseries: Data.txt: No such file or directory\n"


def nodata(command, samples):
    """The program in a directory without Data.txt: on a terminal, the line
    after the message; through a pipe, the message alone."""
    work = tempfile.mkdtemp(prefix=b'timeseries-terminal-"\\\x1b[7m\xff \x01\t')
    here = os.path.realpath(work)
    want = MISSING + ("timeseries: looked in %s; the samples, each a directory with its "
                      "Data.txt, are in %s\n" % (shown(here), shown(os.fsencode(samples)))).encode()
    try:
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(work)
            os.execvp(command[0], command)
        out = b""
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # the program has ended and closed the terminal
                break
            if not chunk:
                break
            out += chunk
        status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
        if (status, out.replace(b"\r\n", b"\n")) != (1, want):
            sys.exit("no Data.txt, on a terminal: status %d, the terminal shows %r, not %r" %
                     (status, out, want))
        # Standard error a pipe, standard output still the terminal.
        master, slave = os.openpty()
        run = subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL, stdout=slave,
                             stderr=subprocess.PIPE, timeout=10)
        os.close(slave)
        out = drain(master)
        os.close(master)
        if (run.returncode, out, run.stderr) != (1, b"", MISSING):
            sys.exit("no Data.txt, standard error a pipe: status %d, stdout %r, stderr %r" %
                     (run.returncode, out, run.stderr))
    finally:
        os.rmdir(work)


def drain(fd):
    """What the program wrote before it ended and is still in the terminal."""
    rest = b""
    while select.select([fd], [], [], 0.2)[0]:
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the terminal is closed and empty
            break
        if not chunk:
            break
        rest += chunk
    return rest


def main(command):
    work = tempfile.mkdtemp(prefix="timeseries-terminal-")
    with open(os.path.join(work, "Data.txt"), "w") as f:
        f.write("1 3 3 2000\n10\n20\n30\n")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execvp(command[0], command)
    os.write(fd, b"1\ny\n2020\x04\x04")
    out, deadline, done, status = b"", time.time() + 10, 0, 0
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # the program has ended and closed the terminal
                break
            if not chunk:
                break
            out += chunk
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            out += drain(fd)
            break
    else:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        sys.exit("the program still waits for input after the end of input:\n" +
                 out.decode(errors="replace"))
    if done == 0:
        _, status = os.waitpid(pid, 0)
    os.remove(os.path.join(work, "Data.txt"))
    os.rmdir(work)
    text = out.decode(errors="replace").replace("\r\n", "\n")
    if "The forecasted value is 210\n" not in text or not text.endswith(
            "Do you wish to continue . Press 'y' for Yes or 'n' for No\n"):
        sys.exit("unexpected transcript:\n" + text)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("exit status %d" % os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    args = sys.argv[1:]
    samples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    if args[0] == "--samples":
        samples, args = args[1], args[2:]
    main(args)
    datafile(args)
    nodata(args, os.path.realpath(samples))
