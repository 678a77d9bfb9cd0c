#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that the manual page shows the dialogue as the program writes it,
in every form it is read in: the menu in DESCRIPTION and the example run in
EXAMPLES, rendered as HTML by mandoc, for a terminal by mandoc and groff,
and by man(1).

    manual-render.py [--windows] [--html FILE] PAGE PROGRAM [ARG...]

The example's data and answers are read off each rendering's commands
(printf on Linux; Set-Content in PowerShell on Windows), PROGRAM (with its
emulator before it, as in "wine timeseries.exe") is run on them in a
scratch directory, and its standard output, the CR of each CR LF dropped,
must be what the rendering shows after the commands. --windows checks the
page as the Windows zip carries it, made with the register "windows" set to
1, and lints that form; --html takes the zip's own HTML instead of making
it with mandoc. Each form must also be free of the other platform's words:
the Linux form of folders, Command Prompt and the program's .exe, the
Windows form of directories, descriptors, /dev/null, named pipes, SIGPIPE
and node.

How lines compare:
- HTML: exactly, trailing blanks included (the observation lines end in
  eight blanks, the menu's second line in one).
- terminal renderings: without trailing blanks, which a terminal formatter
  never writes;
- man(1): also with every run of blank lines taken as one, since man-db
  squeezes them, whatever the page says.
"""
import difflib
import html.parser
import os
import re
import subprocess
import sys
import tempfile

from manual import lint

MENU_FIRST = "1-To compute trend values"

# What each form must not say, as it reads once rendered: the other
# platform's words, and what is untrue where the form is read. The C
# runtime's reason "No such file or directory" is Windows' too.
FOREIGN = {
    False: r"\bfolders?\b|PowerShell|Command Prompt|timeseries\.exe|Explorer|double-click|"
           r"\bzip\b|Ctrl-Z|Press Enter",
    True: r"(?<!file or )\bdirector(y|ies)\b|\bdescriptors?\b|/dev/null|named pipe|SIGPIPE|"
          r"\bnode\b|Invalid seek|cat\(1\)|/usr/|printf|man-db",
}


def foreign(name, text, windows):
    """The other platform's words in a rendering, one problem each."""
    words = re.sub(r"\s+", " ", re.sub(".\b", "", text))
    return ["%s: the %s form says %r: ...%s..." %
            (name, "Windows" if windows else "Linux", m.group(0),
             words[max(0, m.start() - 40):m.end() + 40])
            for m in re.finditer(FOREIGN[windows], words)]


class Pre(html.parser.HTMLParser):
    """The <pre> blocks of each section of mandoc's HTML, as text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.sections, self.section, self.text = {}, None, None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "h1" and attrs.get("class") == "Sh":
            self.section = attrs.get("id")
        elif tag == "pre":
            self.text = ""
        elif tag == "br" and self.text is not None:
            self.text += "<br>"  # a line break mandoc put into the example

    def handle_endtag(self, tag):
        if tag == "pre":
            text = self.text[:-1] if self.text.endswith("\n") else self.text
            self.sections.setdefault(self.section, []).append(text.split("\n"))
            self.text = None

    def handle_data(self, data):
        if self.text is not None:
            self.text += data


def html_blocks(text):
    parser = Pre()
    parser.feed(text)
    return parser.sections


def text_blocks(text):
    """The indented blocks of each section of a terminal rendering: runs of
    lines indented deeper than the section's first paragraph, with the blank
    lines between them, less the block's indent."""
    lines = [re.sub(".\b", "", line).expandtabs() for line in text.split("\n")]
    sections, name, body = {}, None, []
    for line in lines + ["END"]:
        if line and not line.startswith(" "):
            if name is not None:
                sections[name] = blocks(body)
            name, body = line.strip(), []
        else:
            body.append(line)
    return sections


def indent(line):
    return len(line) - len(line.lstrip(" "))


def blocks(body):
    filled = [line for line in body if line.strip()]
    if not filled:
        return []
    para = indent(filled[0])  # the section's first paragraph
    out, run = [], []
    for line in body + [" " * para + "x"]:
        if line.strip() and indent(line) <= para:
            while run and not run[-1].strip():
                run.pop()
            if run:
                depth = min(indent(l) for l in run if l.strip())
                out.append([l[depth:] if l.strip() else "" for l in run])
            run = []
        elif line.strip() or run:
            run.append(line)
    return out


def printf_text(arg):
    """What printf writes for a format without conversions."""
    out, i = "", 0
    while i < len(arg):
        if arg[i] == "\\":
            esc = {"n": "\n", "\\": "\\"}.get(arg[i + 1:i + 2])
            if esc is None:
                raise ValueError("printf escape not understood: " + arg[i:i + 2])
            out, i = out + esc, i + 2
        elif arg[i] == "%":
            raise ValueError("printf conversion in the example: " + arg)
        else:
            out, i = out + arg[i], i + 1
    return out


def powershell_lines(values):
    """The lines Set-Content writes for a list such as '1 3 3 2000', 10, 20."""
    items = [v.strip() for v in re.findall(r"'[^']*'|[^,]+", values) if v.strip() != ","]
    return "".join((v[1:-1] if v.startswith("'") else v) + "\r\n" for v in items)


def dialogue(lines, windows):
    """The data, the answers and the transcript of the example's run: the
    commands write Data.txt and the answers, and the last one runs the
    program on them."""
    prompt = "PS> " if windows else "$ "
    files, commands = {}, []
    while len(commands) < len(lines) and lines[len(commands)].startswith(prompt):
        commands.append(lines[len(commands)][len(prompt):])
    if windows:
        writes = r"Set-Content (Data\.txt|answers\.txt) (.+)"
        runs = r"Get-Content answers.txt \| \.\.\\timeseries\.exe"
    else:
        writes = r"printf '([^']*)' >(Data\.txt)"
        runs = r"printf '([^']*)' \| timeseries"
    for command in commands[:-1]:
        m = re.fullmatch(writes, command)
        if not m:
            raise ValueError("command not understood: " + command)
        if windows:
            files[m.group(1)] = powershell_lines(m.group(2))
        else:
            files[m.group(2)] = printf_text(m.group(1))
    m = re.fullmatch(runs, commands[-1]) if commands else None
    if not m:
        raise ValueError("the example's last command does not run the program: %s" % commands)
    if not windows:
        files["answers.txt"] = printf_text(m.group(1))
    if set(files) != {"Data.txt", "answers.txt"}:
        raise ValueError("the example does not give both Data.txt and the answers: %s" % commands)
    return files["Data.txt"], files["answers.txt"], lines[len(commands):]


RUNS = {}


def run(command, data, answers):
    """The program's standard output on data and answers, as lines."""
    key = (data, answers)
    if key not in RUNS:
        with tempfile.TemporaryDirectory() as scratch:
            with open(os.path.join(scratch, "Data.txt"), "w", newline="") as f:
                f.write(data)
            done = subprocess.run(command, cwd=scratch, input=answers.encode(),
                                  capture_output=True, timeout=120)
        if done.returncode or done.stderr:
            raise RuntimeError("%s: status %d: %s" % (command, done.returncode,
                                                       done.stderr.decode(errors="replace")))
        out = done.stdout.decode()
        if "\r" in out:  # Windows: every line must end in CR LF
            if out.count("\r\n") != out.count("\n") or out.count("\r") != out.count("\n"):
                raise RuntimeError("line ends are not all CR LF")
            out = out.replace("\r\n", "\n")
        RUNS[key] = out.split("\n")[:-1] if out.endswith("\n") else out.split("\n")
    return RUNS[key]


def squeeze(lines):
    out = []
    for line in lines:
        if line or not out or out[-1]:
            out.append(line)
    return out


def compare(name, what, shown, program, rule):
    if rule != "exact":
        shown, program = [l.rstrip(" ") for l in shown], [l.rstrip(" ") for l in program]
    if rule == "man":
        shown, program = squeeze(shown), squeeze(program)
    if shown == program:
        return []
    diff = difflib.unified_diff([repr(l) for l in program], [repr(l) for l in shown],
                                "program", name, lineterm="")
    return ["%s: %s differs from the program's output:\n  %s" % (name, what, "\n  ".join(diff))]


def check(name, sections, rule, command, windows):
    problems = []
    examples = sections.get("EXAMPLES", [])
    if not examples:
        return ["%s: no example in EXAMPLES" % name]
    try:
        data, answers, transcript = dialogue(examples[0], windows)
        program = run(command, data, answers)
    except (ValueError, RuntimeError) as e:
        return ["%s: %s" % (name, e)]
    problems += compare(name, "the example run", transcript, program, rule)
    if windows and not any(block == [r"> ..\timeseries.exe <answers.txt"] for block in examples):
        problems.append("%s: no Command Prompt run with input from answers.txt" % name)
    description = sections.get("DESCRIPTION", [])
    if MENU_FIRST not in program:
        problems.append("%s: the program wrote no menu" % name)
    elif not description:
        problems.append("%s: no menu in DESCRIPTION" % name)
    else:
        k = program.index(MENU_FIRST)
        problems += compare(name, "the menu", description[0], program[k:k + 3], rule)
    return problems


def output(args, source, **kw):
    done = subprocess.run(args, input=source, capture_output=True, text=True, **kw)
    if done.returncode or done.stderr:
        raise RuntimeError("%s: status %d: %s" % (" ".join(args), done.returncode, done.stderr))
    return done.stdout


def main():
    args = sys.argv[1:]
    windows = args[:1] == ["--windows"]
    args = args[1:] if windows else args
    html_file = None
    if args[:1] == ["--html"]:
        html_file, args = args[1], args[2:]
    page = args[0]
    # The program runs in a scratch directory: name it from here.
    command = [os.path.abspath(a) if os.sep in a else a for a in args[1:]]
    with open(page) as f:
        source = (".nr windows 1\n" if windows else "") + f.read()
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "timeseries.1")
        with open(path, "w") as f:
            f.write(source)
        if windows:  # the Linux form is linted with the rest of the page's checks
            problems += lint(path)
        if html_file:
            with open(html_file) as f:
                hypertext = f.read()
        else:
            hypertext = output(["mandoc", "-Thtml", path], None)
        # man(1) formats for the locale's character set: UTF-8, as the others.
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANPAGER="cat", PAGER="cat")
        terminal = output(["mandoc", "-Tutf8", path], None)
        problems += foreign("mandoc -Tutf8", terminal, windows)
        renderings = [
            ("mandoc -Thtml", html_blocks(hypertext), "exact"),
            ("mandoc -Tutf8", text_blocks(terminal), "terminal"),
            ("groff -Tutf8",
             text_blocks(output(["groff", "-man", "-Tutf8", "-P-cbou"], source, env=env)),
             "terminal"),
            ("man", text_blocks(output(["man", "-l", path], None, env=env)), "man"),
        ]
    for name, sections, rule in renderings:
        problems += check(name, sections, rule, command, windows)
    for p in problems:
        print(p)
    print("manual%s: the menu and the example run in %d renderings, %d problems" %
          (" (Windows)" if windows else "", len(renderings), len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
