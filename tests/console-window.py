#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the Windows program in a console window of its own, as a
double-click in Explorer starts it: at every end of its run it must say
that the window will close and wait for Enter. Without a Data.txt it must
name the folder where it looked and give the lines to type in Command
Prompt to run it on its monthly sample, with its own path, in lines broken
between words to the window's width (80 columns and 100); typed as they
show in Command Prompt, those lines must run the program on the sample.
Started from Command Prompt, or with its input from a file, it must not
wait.

    console-window.py PROGRAM.EXE FOLDER     (under the caller's WINEPREFIX)

FOLDER holds no Data.txt (the unzipped zip's top folder, beside the
program, with the samples in examples); for the run without a Data.txt it
is copied into a folder whose name has blanks and an ampersand, which the
lines must quote. wine run on a terminal of its own gives the program a
console of its own, wine's, drawn on that terminal: the program is then the
only process on its console, as in a window that Explorer opened. Keys are
typed on the terminal, each once the screen shows what it answers.
"""
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import sys
import tempfile
import textwrap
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
    """A command on a terminal of its own, by default 400 columns wide, so
    that no line of these runs wraps, and in raw mode, so that Enter reaches
    the console as Enter."""

    def __init__(self, argv, cwd, columns=400):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            tty.setraw(0)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, columns, 0, 0))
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
        if problem and not term.text().strip():
            # wine's console now and then closes before it draws anything, on
            # a machine busy with other legs: wine's failure, not the
            # program's, which has written nothing yet; started once more.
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


def advised(folder, columns):
    """The lines of the window without a Data.txt, in the program's folder,
    the prose broken between words into lines shorter than the window."""
    def prose(text):
        return textwrap.wrap(text, columns - 1, break_long_words=False, break_on_hyphens=False)
    return (["timeseries: Data.txt: No such file or directory"] +
            prose('timeseries: looked in "%s". To run the program on its monthly sample, type '
                  'these two lines in Command Prompt:' % folder) +
            ['  cd /d "%s\\examples\\monthly"' % folder, '  "%s\\timeseries.exe"' % folder] +
            prose("For your own data, type them with the folder of your Data.txt after cd /d, or "
                  "put your Data.txt where the program looked and start it again.") +
            [CLOSING])


def typed(lines):
    """The lines typed in Command Prompt, started in another folder: they
    must run the program on the monthly sample, in the sample's folder."""
    with tempfile.TemporaryDirectory() as scratch:
        term = Terminal(["wine", "cmd"], scratch)
        problem = answer(term, [(">", lines[0] + "\r"), ("monthly>", lines[1] + "\r"),
                                (MENU, "n\r"), (CONTINUE, "n\r")], CONTINUE)
        if problem:
            return ["the lines typed in Command Prompt: " + problem]
        term.waitfor("monthly>")
        term.type("exit\r")
        got = term.end(20)
        if got != 0 or "The observations are" not in term.text():
            return ["the lines typed in Command Prompt: status %s:\n%s" % (got, term.text())]
        return []


def nodata(program, folder, columns):
    """The run without a Data.txt, in a copy of the program's folder whose
    name must be quoted, in a window of the given width; its problems."""
    # In /tmp, whatever TMPDIR is, so that at 80 columns the lines to type
    # fit, as a user's C:\\Users\\NAME\\Downloads\\timeseries-1.0.0-win64 does.
    with tempfile.TemporaryDirectory(prefix="ts", dir="/tmp") as scratch:
        top = os.path.join(scratch, "a & b", os.path.basename(folder))
        shutil.copytree(folder, top)
        name = "no Data.txt, %d columns" % columns
        term = Terminal(["wine", os.path.join(top, os.path.basename(program))], top, columns)
        problem = answer(term, [], CLOSING)
        if problem:
            return ["%s: %s" % (name, problem)]
        term.read(1)
        shown = [line.rstrip() for line in term.text().splitlines() if line.strip()]
        want = advised(windowspath(top), columns)
        problems = []
        if shown != want:
            problems.append("%s: the window shows\n%s\nnot\n%s" %
                            (name, "\n".join(shown), "\n".join(want)))
        problems += ["%s: a line fills the window, which breaks it: %r" % (name, line)
                     for line in shown if len(line) >= columns]
        if not term.running():
            problems.append("%s: the window closed without waiting for Enter" % name)
        term.type("\r")
        got = term.end(20)
        if got != 1:
            problems.append("%s: status %s after Enter, not 1" % (name, got))
        commands = [line.strip() for line in shown if line.startswith("  ")]
        if not problems and columns == 80:
            problems += typed(commands)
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
    problems = nodata(program, folder, 80) + nodata(program, folder, 100)
    for run in RUNS:
        problems += window(program, folder, *run)
    problems += nowait("from Command Prompt", ["wine", "cmd", "/c", windowspath(program)],
                       [(MENU, "n\r"), (CONTINUE, "n\r")])
    problems += nowait("the answers from a file", ["sh", "-c", 'exec wine "$0" <answers.txt',
                                                   program], [])
    for p in problems:
        print(p)
    print("console window: %d ends wait for Enter, without a Data.txt the lines to type at 80 "
          "and 100 columns run the sample, a run from Command Prompt or with its input from a "
          "file does not wait, %d problems" % (len(RUNS) + 1, len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
