#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program on a terminal: the end of input is final.

    terminal.py [EMULATOR...] PROGRAM

Types "1", "y" and "2020" at the prompts, the time ended by Ctrl-D and
followed by a second Ctrl-D, which a terminal delivers as the end of input.
The forecast must follow and the run must end at the continue prompt: a
terminal is not read again after its end of input (it would wait for more).
So too for a terminal as Data.txt: the header typed, then Ctrl-D twice, ends
the file there, and the run at once with its message.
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


def main():
    command = sys.argv[1:]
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
    main()
    datafile(sys.argv[1:])
