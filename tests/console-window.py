#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the Windows program in a console window of its own, as a
double-click in Explorer starts it: at every end of its run it must say
that the window will close and wait for Enter, and without a Data.txt name
the folder where it looked. Started from Command Prompt, or with its input
from a file, it must not wait.

    console-window.py PROGRAM.EXE FOLDER     (under the caller's WINEPREFIX)

FOLDER holds no Data.txt (the unzipped zip's top folder, beside the
program). wine run on a terminal of its own gives the program a console of
its own, wine's, drawn on that terminal: the program is then the only
process on its console, as in a window that Explorer opened. Keys are typed
on the terminal, each once the screen shows what it answers.
"""
import fcntl
import os
import pty
import re
import select
import struct
import sys
import tempfile
import termios
import time
import tty

CLOSING = "Press Enter to close this window."
MENU = "3-to get time series analysis of the given data"
CONTINUE = "Do you wish to continue"
YEARLY = "1 3 3 2000\n10\n20\n30\n"


def windowspath(path):
    return "Z:" + path.replace("/", "\\")


def screen(raw):
    """The terminal's text: wine's console moves the cursor over blanks and
    draws the rest as text."""
    text = raw.decode("utf-8", "replace")
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", "", text)
    return text.replace("\r", "")


class Terminal:
    """A command on a terminal of its own, 400 columns wide, so that no line
    of these runs wraps, and in raw mode, so that Enter reaches the console
    as Enter."""

    def __init__(self, argv, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            tty.setraw(0)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 400, 0, 0))
            os.chdir(cwd)
            os.execvp(argv[0], argv)
        self.raw, self.status = b"", None

    def read(self, seconds):
        """Reads what comes within seconds; False once the terminal closed."""
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], max(0, end - time.time()))
            if not ready:
                break
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                data = b""
            if not data:
                return False
            self.raw += data
        return True

    def text(self):
        return screen(self.raw)

    def waitfor(self, what, seconds=60):
        end = time.time() + seconds
        while what not in self.text():
            if (time.time() > end or not self.read(0.2)) and what not in self.text():
                raise RuntimeError("the screen never showed %r:\n%s" % (what, self.text()))

    def type(self, keys):
        os.write(self.fd, keys.encode())

    def running(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status is None

    def end(self, seconds):
        """The exit status, once the command ended within seconds; None if
        it did not (it is then killed)."""
        end = time.time() + seconds
        while self.running() and time.time() < end:
            self.read(0.2)
        if self.running():
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
            return None
        self.read(0.5)
        return self.status


# The runs: the data (None: the folder without Data.txt), the keys typed,
# each once the screen shows the text before it, the exit status, and what
# the screen must show before the closing line, in order.
RUNS = [
    ("no Data.txt", None, [], 1,
     ["timeseries: Data.txt: No such file or directory",
      "timeseries: looked in {folder}: put a Data.txt there, or open Command Prompt in the "
      "folder of your Data.txt and run timeseries.exe from there"]),
    ("a message about Data.txt's contents", "Sales 4 1 2019\n", [], 1,
     ["timeseries: Data.txt:1: the header's period is not an integer: \"Sales\"; "
      "the file must start with the header, not a title"]),
    ("the menu's end", YEARLY, [(MENU, "2\r"), (CONTINUE, "n\r")], 0,
     ["Seasonal component is not present in yearly data", CONTINUE]),
    ("the end of input (Ctrl-Z, Enter)", YEARLY, [(MENU, "\x1a\r")], 0, [MENU]),
]


def answer(term, keys, last):
    """Types each key once its prompt is on the screen, then waits for the
    last text; the reason where the screen never showed one, after ending
    the run."""
    try:
        for before, key in keys:
            term.waitfor(before)
            term.type(key)
        term.waitfor(last)
    except RuntimeError as e:
        term.end(0)
        return str(e)
    return None


def window(program, folder, name, data, keys, status, shown):
    """One run in a window of its own; its problems."""
    with tempfile.TemporaryDirectory() as scratch:
        cwd = folder
        if data is not None:
            cwd = scratch
            with open(os.path.join(scratch, "Data.txt"), "w") as f:
                f.write(data)
        term = Terminal(["wine", program], cwd)
        problem = answer(term, keys, CLOSING)
        if problem:
            return ["%s: %s" % (name, problem)]
        text = term.text()
        problems = []
        at = 0
        for line in shown:
            line = line.format(folder=windowspath(folder))
            k = text.find(line, at)
            if k < 0:
                problems.append("%s: the screen lacks %r in its place:\n%s" % (name, line, text))
            at = max(at, k)
        if "looked in" in text and data is not None:
            problems.append("%s: names a folder, though Data.txt is there:\n%s" % (name, text))
        term.read(1)
        if not term.running():
            problems.append("%s: the window closed without waiting for Enter" % name)
        term.type("\r")
        got = term.end(20)
        if got != status:
            problems.append("%s: status %s after Enter, not %d" % (name, got, status))
        return problems


def nowait(name, argv, keys):
    """A run that shares its console, or whose input is redirected, in the
    folder of the yearly series: it must end at once, without a word more
    than its transcript."""
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "Data.txt"), "w") as f:
            f.write(YEARLY)
        with open(os.path.join(scratch, "answers.txt"), "w") as f:
            f.write("n\nn\n")
        term = Terminal(argv, scratch)
        problem = answer(term, keys, CONTINUE)
        if problem:
            return ["%s: %s" % (name, problem)]
        got = term.end(20)
        if got != 0:
            return ["%s: status %s, not 0 (a wait for Enter?):\n%s" % (name, got, term.text())]
        if CLOSING in term.text():
            return ["%s: the program said the window closes:\n%s" % (name, term.text())]
        return []


def main():
    program, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if os.path.exists(os.path.join(folder, "Data.txt")):
        sys.exit("%s holds a Data.txt" % folder)
    problems = []
    for run in RUNS:
        problems += window(program, folder, *run)
    problems += nowait("from Command Prompt", ["wine", "cmd", "/c", windowspath(program)],
                       [(MENU, "n\r"), (CONTINUE, "n\r")])
    problems += nowait("the answers from a file", ["sh", "-c", 'exec wine "$0" <answers.txt',
                                                   program], [])
    for p in problems:
        print(p)
    print("console window: %d ends wait for Enter, a run from Command Prompt or with its input "
          "from a file does not, %d problems" % (len(RUNS), len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
