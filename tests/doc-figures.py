#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks every figure the documents quote against what it measures, so that
no figure goes stale in silence.

    doc-figures.py OUT

OUT is the test command's build directory (build-tests): the figures of the
legs that measured them are read from there (the page's files, the output
cost's log, the Release build's tools); the others are measured here. Each
row of FIGURES names a document, a pattern whose groups are the figures,
and how each is measured. A figure that differs fails, naming the document,
its line, the figure and what was measured; so does a row whose pattern no
longer matches, since the document has changed under it.
"""
import gzip
import math
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
import oracle  # noqa: E402

WORDS = ["no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"]


def source(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def setting(path, pattern):
    """The first group of PATTERN in a file of the tree."""
    m = re.search(pattern, source(path), re.M)
    if not m:
        raise LookupError("%s holds no %s" % (path, pattern))
    return m.group(1)


class Measures:
    """What the figures are measured as, each once, when first asked for."""

    def __init__(self, out):
        self.out = out
        self.cache = {}

    def get(self, name):
        if name not in self.cache:
            self.cache[name] = getattr(self, name)()
        return self.cache[name]

    def page(self):
        """The page's files: KB, and KB gzipped each (-9), as the browser
        test weighs them."""
        folder = os.path.join(self.out, "wasm", "web")
        raw = zipped = 0
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            raw += len(data)
            zipped += len(gzip.compress(data, 9))
        return {"KB": "%.0f" % (raw / 1024), "KB gzipped": "%.0f" % (zipped / 1024)}

    def module(self):
        """The page module's two scripts as one: bytes, and bytes gzipped."""
        data = b""
        for name in ("timeseries-page.js", "timeseries-wasm.js"):
            with open(os.path.join(self.out, "wasm", "web", name), "rb") as f:
                data += f.read()
        # GNU gzip, as the test command measures it: its deflate is not zlib's.
        zipped = subprocess.run(["gzip", "-9c"], input=data, capture_output=True, check=True)
        return {"bytes": str(len(data)), "gzipped": str(len(zipped.stdout))}

    def instructions(self):
        """The output cost's rows, by series and compiler, from the log the
        test command keeps."""
        rows = {}
        with open(os.path.join(self.out, "instructions.log")) as f:
            for line in f:
                m = re.match(r"(\w+)\s+(\S+)-Release\s+(\d+)\s+(\d+)\s+([\d.]+)\s", line)
                if m:
                    rows[m.group(1), m.group(2)] = m.groups()[2:]
        return rows

    def floatfunctions(self):
        """What bench/float-functions of the Release build prints."""
        tool = os.path.join(self.out, "g++-Release", "bench", "float-functions")
        text = subprocess.run([tool], check=True, capture_output=True, text=True).stdout
        numbers = {}
        for key, pattern in [
                ("unit", r"logf on \[1, 2\): (\d+) of (\d+) floats differ \(([\d.]+) %\), "
                         r"by at most (\d+) ulp; (\d+) in the six digits"),
                ("normal", r"logf on the positive normal floats: (\d+) of (\d+) differ "
                           r"\(([\d.]+) %\); (\d+) in the six digits"),
                ("exp", r"expf on the floats whose exponential is a normal float: (\d+) of "
                        r"(\d+) differ \(([\d.]+) %\)"),
                ("pow", r"powf on (\d+) random pairs with a finite result: (\d+) differ "
                        r"\(([\d.]+) %\)")]:
            m = re.search(pattern, text)
            if not m:
                raise LookupError("bench/float-functions printed no line for %s:\n%s" % (key, text))
            numbers[key] = m.groups()
        return numbers

    def compilers(self):
        gxx = subprocess.run(["g++", "-dumpfullversion"], capture_output=True, text=True).stdout
        clang = subprocess.run(["clang++", "--version"], capture_output=True, text=True).stdout
        return {"g++": ".".join(gxx.strip().split(".")[:2]),
                "clang": re.search(r"version (\d+)", clang).group(1)}


def windows(data, answers):
    """The model's transcript with mingw-w64's float functions: the double
    functions rounded to a float."""
    saved = oracle.logf, oracle.expf, oracle.powf

    def rounded(function, *args):
        try:
            return oracle.f32(function(*args))
        except OverflowError:
            return math.inf
        except ValueError:
            return saved[0](args[0])  # the logarithm of 0 or of a negative number
    oracle.logf = lambda x: rounded(math.log, x)
    oracle.expf = lambda x: rounded(math.exp, x)
    oracle.powf = lambda x, y: rounded(math.pow, x, y)
    try:
        return oracle.run(data, answers)
    finally:
        oracle.logf, oracle.expf, oracle.powf = saved


def yearly(values, start):
    return "1 %d %d %s\n%s\n" % (len(values), len(values), start, "\n".join(values))


# The example series of doc/float-functions.md, and the run through each
# C library's functions.
SERIES10 = yearly("544 616 669.849 744.13 798.304 899 975.99 1064.8 1177.1 1328.233".split(),
                  2000)
SERIES5 = yearly("191.968 383.9 783.41 1536 3130".split(), 2000)


def echo(value, run):
    """The logarithm echoed for one observation."""
    return run(yearly([value], 2000), "").split("\n")[0]


def line(transcript, prefix):
    return next(x for x in transcript.splitlines() if x.lstrip().startswith(prefix))


def trendvalues(transcript):
    lines = transcript.splitlines()
    i = lines.index("The forecasted values are :-")
    return lines[i + 1:lines.index("", i)]


def moved(series, answers):
    """The trend values that move from glibc's functions to mingw-w64's: how
    many, of how many, and the first on each."""
    ours, theirs = trendvalues(oracle.run(series, answers)), trendvalues(windows(series, answers))
    pairs = [(a, b) for a, b in zip(ours, theirs) if a != b]
    return len(pairs), len(ours), pairs[0]


def session(m):
    """The README's session, from its own printf of Data.txt and its answers."""
    data = m.group("data").encode().decode("unicode_escape")
    answers = "".join(a + "\n" for a in re.findall(r"`([^`]+)`", m.group("answers")))
    return oracle.run(data, answers)


def same(said, want):
    """A figure without its thousands separators; a block of lines without
    its indent and the blanks that end its lines."""
    if "\n" not in said:
        return said.replace(",", "") == want.replace(",", "")
    return lines(said, "    ") == lines(want, "")


def lines(block, indent):
    return [x[len(indent):].rstrip() if x.startswith(indent) else x.rstrip()
            for x in block.rstrip("\n").split("\n")]


def counted(folder):
    return WORDS[len(os.listdir(os.path.join(ROOT, folder)))]


def differences(path):
    return str(sum(1 for x in source(path).splitlines() if x and not x.startswith("#")))


def observations(path):
    return source(path).split()[1]


FLOATS = "doc/float-functions.md"
MANUAL = "man/timeseries.1"
DEV = "doc/development.md"

# (document, pattern, what is measured, measure): the pattern's groups are
# the figures, in order; the measure gives, from the match and the
# measures, what each group must read. A figure is compared without its
# thousands separators.
FIGURES = [
    ("README.md", r"needs only CMake (\d+\.\d+) and a C\+\+(\d+) compiler",
     "the least CMake and the C++ standard of CMakeLists.txt",
     lambda m, x: (setting("CMakeLists.txt", r"cmake_minimum_required\(VERSION ([\d.]+)\)"),
                   setting("CMakeLists.txt", r"CMAKE_CXX_STANDARD (\d+)"))),
    ("README.md", r"timeseries[-_](\d+\.\d+\.\d+)", "the version of project() in CMakeLists.txt",
     lambda m, x: (setting("CMakeLists.txt", r"project\(timeseries VERSION ([\d.]+)"),)),
    ("README.md", r"\b(one|two|three|four|five|six|seven|eight|nine|ten) samples\b", "the samples in examples/",
     lambda m, x: (counted("examples"),)),
    ("README.md", r"printf '(?P<data>[^']*)' >Data.txt\n.*\n\n.*the answers(?P<answers>[^:]*):\n\n"
     r"(?P<transcript>(    .*\n|\n)+)", "the session, played by the independent model",
     lambda m, x: (None, None, session(m))),
    ("doc/page.md", r"\((\d+) KB, (\d+) KB gzipped\)", "the page's files in build-tests/wasm/web",
     lambda m, x: (x.get("page")["KB"], x.get("page")["KB gzipped"])),
    (DEV, r"lists the (\d+) cases", "the cases of tests/node-differences.txt",
     lambda m, x: (differences("tests/node-differences.txt"),)),
    (DEV, r"two series of (\d+) observations", "the count of bench/Data.txt's header",
     lambda m, x: (observations("bench/Data.txt"),)),
    (DEV, r"above (0\.\d+) or a whole run above (0\.\d+)", "the limits of bench/instructions.sh",
     lambda m, x: (setting("bench/instructions.sh", r"^work_limit=(\S+)"),
                   setting("bench/instructions.sh", r"^whole_limit=(\S+)"))),
    (DEV, r"with g\+\+ (\d+\.\d+) and clang (\d+):", "the compilers' versions",
     lambda m, x: (x.get("compilers")["g++"], x.get("compilers")["clang"])),
    (DEV, r"^    (monthly|quarterly) +(g\+\+|clang\+\+) +([\d,]+) +([\d,]+) +([\d.]+)$",
     "the output cost's work in build-tests/instructions.log",
     lambda m, x: (None, None) + x.get("instructions")[m.group(1), m.group(2)]),
    (DEV, r"failing above ([\d,]+) bytes gzipped: ([\d,]+)\s+bytes, ([\d,]+) gzipped",
     "the page module's limit in tests/run-all.sh, and its size in build-tests/wasm/web",
     lambda m, x: (setting("tests/run-all.sh", r"^page_limit=(\d+)"),
                   x.get("module")["bytes"], x.get("module")["gzipped"])),
    (FLOATS, r"`logf`: ([\d,]+) of the ([\d,]+) floats in \[1, 2\) \(([\d.]+) %\) differ, each by\s+"
     r"(one) unit in the last place, and ([\d,]+) of them change the six echoed\s+digits; over all "
     r"([\d,]+) positive normal floats ([\d,]+) differ\s+\(([\d.]+) %\), ([\d,]+) of them",
     "what bench/float-functions prints of logf",
     lambda m, x: x.get("floatfunctions")["unit"][:3] + (WORDS[int(x.get("floatfunctions")[
         "unit"][3])], x.get("floatfunctions")["unit"][4]) + tuple(
             x.get("floatfunctions")["normal"][i] for i in (1, 0, 2, 3))),
    (FLOATS, r"`expf` differs for ([\d,]+) of the ([\d,]+) floats whose exponential\s+is a normal "
     r"float \(([\d.]+) %\)", "what bench/float-functions prints of expf",
     lambda m, x: x.get("floatfunctions")["exp"]),
    (FLOATS, r"`powf` differs for about ([\d.]+) % of pairs", "what bench/float-functions prints "
     "of powf", lambda m, x: x.get("floatfunctions")["pow"][2:]),
    (FLOATS, r"on ([\d,.]+ million) seeded random\s+pairs", "the pairs of bench/float-functions",
     lambda m, x: ("%g million" % (int(x.get("floatfunctions")["pow"][0]) / 1e6),)),
    (FLOATS, r"differ for the same ([\d,]+)\s+floats, ([\d,]+) of them in the digits",
     "what bench/float-functions prints of logf on [1, 2)",
     lambda m, x: (x.get("floatfunctions")["unit"][0], x.get("floatfunctions")["unit"][4])),
    (FLOATS, r"An observation of ([\d.]+) echoes ([\d.e+-]+) on Windows and ([\d.e+-]+)\s+on Linux",
     "the echo of the observation, with each C library's logf",
     lambda m, x: (None, echo(m.group(1), windows), echo(m.group(1), oracle.run))),
    (FLOATS, r"choice 1 gives `Y=\(([\d.]+)\) \* \(([\d.]+)\)\^\(t-([\d.]+)\)\*12`\s+on Linux and "
     r"`Y=\(([\d.]+)\) \* \.\.\.` on Windows, and (\w+) of the (\w+) trend\s+values \(([\d.]+) and "
     r"([\d.]+) first\)", "the example series of ten, played by the model with each C library",
     lambda m, x: tuple(re.fullmatch(
         r" The fitted trend equation is Y=\(([\d.]+)\) \* \(([\d.]+)\)\^\(t-([\d.]+)\)\*12",
         line(oracle.run(SERIES10, "1\nn\nn\n"), "The fitted")).groups()) + (
             re.search(r"Y=\(([\d.]+)\)", line(windows(SERIES10, "1\nn\nn\n"), "The fitted"))
             .group(1),) + (lambda n, of, first: (WORDS[n], WORDS[of]) + first)(
                 *moved(SERIES10, "1\nn\nn\n"))),
    (FLOATS, r"the forecast for\s+(\d+) is ([\d.e+]+) on Linux and ([\d.e+]+) on Windows",
     "the example series of five, played by the model with each C library",
     lambda m, x: (None,) + tuple(
         line(run(SERIES5, "1\ny\n%s\nn\n" % m.group(1)), "The forecasted value is ").split()[-1]
         for run in (oracle.run, windows))),
    (MANUAL, r"differs so for ([\d,]+) of the ([\d,]+) floats from 1 to 2 \(([\d.]+)%\) and for\s+"
     r"about ([\d.]+)% of all positive normal floats", "what bench/float-functions prints of logf",
     lambda m, x: x.get("floatfunctions")["unit"][:3] + (
         "%.2f" % float(x.get("floatfunctions")["normal"][2]),)),
    (MANUAL, r"an observation of ([\d.]+) echoes\s+([\d.e+-]+) here and ([\d.e+-]+) on Linux",
     "the echo of the observation, with each C library's logf",
     lambda m, x: (None, echo(m.group(1), windows), echo(m.group(1), oracle.run))),
]


# What reads as a figure in the prose of a Markdown document: a number with
# thousands separators, or a number with a unit of size, time or count.
FIGURELIKE = re.compile(r"\b\d[\d,]*(\.\d+)?\s?(KB|MB|GB|KiB|MiB|bytes|%|ms|µs|s|seconds|minutes|"
                        r"hours|instructions|million|billion)(?!\w)|\b\d{1,3}(,\d{3})+\b")


def unchecked(checked):
    """The figures of the Markdown documents' prose (not their indented
    blocks of commands and transcripts) that no row checks: a timing, or a
    figure added without its row."""
    problems = []
    for document in ["README.md"] + sorted("doc/" + name for name in os.listdir(
            os.path.join(ROOT, "doc")) if name.endswith(".md")):
        text, at = source(document), 0
        for number, line in enumerate(text.split("\n"), 1):
            if not line.startswith("    "):
                for m in FIGURELIKE.finditer(line):
                    start, end = at + m.start(), at + m.end()
                    if not any(a <= start and end <= b for a, b in checked.get(document, [])):
                        problems.append("%s:%d: %r is a figure that tests/doc-figures.py does not "
                                        "check (a timing of one machine is not quoted; any other "
                                        "figure needs its row)" % (document, number, m.group(0)))
            at += len(line) + 1
    return problems


def check(out):
    measures = Measures(out)
    problems = []
    checked = {}
    for document, pattern, what, measure in FIGURES:
        text = source(document)
        matches = list(re.finditer(pattern, text, re.M))
        checked.setdefault(document, []).extend(m.span() for m in matches)
        if not matches:
            problems.append("%s: no longer quotes %s (the pattern %r of tests/doc-figures.py)" %
                            (document, what, pattern))
        for m in matches:
            try:
                wanted = measure(m, measures)
            except (OSError, LookupError, KeyError, StopIteration, ValueError,
                    subprocess.CalledProcessError) as e:
                problems.append("%s:%d: %s cannot be measured: %s" %
                                (document, text.count("\n", 0, m.start()) + 1, what, e))
                continue
            for group, want in enumerate(wanted, 1):
                said = m.group(group)
                if want is None or same(said, want):
                    continue
                at = text.count("\n", 0, m.start(group)) + 1
                if "\n" in said:
                    at, said, want = first(at, said, want)
                problems.append("%s:%d: says %r where %s gives %r" % (document, at, said, what, want))
    return problems + unchecked(checked)


def first(at, said, want):
    """The first line of a block that differs from the one wanted: its line
    number, what it says and what it should say."""
    a, b = lines(said, "    "), lines(want, "")
    for i in range(max(len(a), len(b))):
        x = a[i] if i < len(a) else "(nothing)"
        y = b[i] if i < len(b) else "(nothing)"
        if x != y:
            return at + i, x, y
    return at, said, want


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    problems = check(os.path.abspath(sys.argv[1]))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        sys.exit(1)
    print("%d kinds of figures in %d documents agree with what they measure" %
          (len(FIGURES), len({row[0] for row in FIGURES})))


if __name__ == "__main__":
    main()
