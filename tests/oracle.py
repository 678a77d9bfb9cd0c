#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Independent model of the time-series program, used to work out expected
transcripts and as a differential check on well-formed generated series.

It follows the rules of the dialogue and of the float arithmetic directly:
float32 storage through C casts, double evaluation of every expression, the
run-time libm for logf/expf/powf and strtof for reading numbers.

    oracle.py run DATA INPUT   prints the expected standard output of a run in
                               a directory whose Data.txt is DATA, with INPUT
                               on the console.
    oracle.py check CASE...    compares each case file whose run the model
                               plays with the model; exits 1 when one differs.
    oracle.py program          plays the program: Data.txt in the working
                               directory, the console on standard input.

The reader of Data.txt is modelled on its own rules (one item a run of
non-blank bytes, a whole number or the run stops with a message), so that the
messages of malformed files are checked as well as the well-formed runs.
"""
import bisect
import ctypes
import itertools
import math
import os
import re
import stat
import subprocess
import sys
import tempfile

_libm = ctypes.CDLL("libm.so.6")
_libc = ctypes.CDLL("libc.so.6")
for _name in ("logf", "expf"):
    getattr(_libm, _name).restype = ctypes.c_float
    getattr(_libm, _name).argtypes = [ctypes.c_float]
_libm.powf.restype = ctypes.c_float
_libm.powf.argtypes = [ctypes.c_float, ctypes.c_float]
_libc.strtof.restype = ctypes.c_float
_libc.strtof.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
# strtof again, through a handle of its own, for reading at an address with
# the end pointer (the fuzzer calls the model from several threads).
_strtof_at = ctypes.CDLL("libc.so.6").strtof
_strtof_at.restype = ctypes.c_float
_strtof_at.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p)]

# x86-64 gives this NaN (sign bit set) for 0/0, inf-inf and inf*0.
DEFAULT_NAN = ctypes.c_double.from_buffer_copy((0xFFF8000000000000).to_bytes(8, "little")).value


def f32(x):
    """Round a double to float as a C cast does (overflow to inf, NaN kept)."""
    return ctypes.c_float(x).value


# The expressions that the program evaluates in double, by name. A search for
# inputs that tell double from float evaluation (floatsearch.py) puts names
# here; ev(name, x) then rounds each intermediate x of that expression to
# float, as float evaluation would.
SINGLE = set()


def ev(point, x):
    return f32(x) if point in SINGLE else x


def evs(points, x):
    """Rounds x to float when any of the points is evaluated in float."""
    return f32(x) if SINGLE.intersection(points) else x


def div(a, b):
    """IEEE double division, without Python's ZeroDivisionError."""
    if b != 0 or math.isnan(b):
        return a / b
    if math.isnan(a):
        return a
    if a == 0:
        return DEFAULT_NAN
    return math.copysign(math.inf, a) * math.copysign(1.0, b)


def logf(x):
    return _libm.logf(x)


def expf(x):
    return _libm.expf(x)


def powf(x, y):
    return _libm.powf(x, y)


def strtof(text):
    return _libc.strtof(text.encode(), None)


def fmt(x):
    """The general format with six significant digits, glibc's spelling."""
    if math.isnan(x):
        return "-nan" if math.copysign(1, x) < 0 else "nan"
    if math.isinf(x):
        return "-inf" if x < 0 else "inf"
    return "%g" % x


# ---- the fits, on coded time ----

def linear(y, X):
    n = len(y)
    SX = SXX = SY = SXY = 0.0
    for Xi, yi in zip(X, y):
        SX = f32(SX + Xi)
        SXX = f32(SXX + ev("line SXX", Xi * Xi))
        SY = f32(SY + yi)
        SXY = f32(SXY + ev("line SXY", Xi * yi))
    p = "line den"
    den = ev(p, ev(p, n * SXX) - evs((p, "line SX*SX"), SX * SX))
    p = "line a"
    a = f32(div(ev(p, ev(p, SXX * SY) - evs((p, "line SX*SXY"), SX * SXY)), den))
    p = "line b"
    b = f32(div(ev(p, ev(p, n * SXY) - evs((p, "line SX*SY"), SX * SY)), den))
    p = "line F"
    return [a, b], [f32(ev(p, Xi * b) + a) for Xi in X]


def quadratic(y, X):
    n = len(y)
    S2 = S4 = SY = SXY = SX2Y = 0.0
    for Xi, yi in zip(X, y):
        X2 = f32(Xi * Xi)
        X4 = f32(X2 * X2)
        S2 = f32(S2 + X2)
        S4 = f32(S4 + X4)
        SY = f32(SY + yi)
        SXY = f32(SXY + ev("parabola SXY", Xi * yi))
        SX2Y = f32(SX2Y + ev("parabola SX2Y", X2 * yi))
    p = "parabola D"
    D = f32(ev(p, ev(p, ev(p, n * S2) * S4) - ev(p, ev(p, S2 * S2) * S2)))
    p = "parabola a"
    a = f32(div(ev(p, ev(p, ev(p, SY * S2) * S4) - ev(p, ev(p, S2 * S2) * SX2Y)), D))
    p = "parabola b"
    b = f32(div(ev(p, ev(p, ev(p, n * SXY) * S4) - ev(p, ev(p, SXY * S2) * S2)), D))
    p = "parabola c"
    c = f32(div(ev(p, ev(p, ev(p, n * S2) * SX2Y) - ev(p, ev(p, SY * S2) * S2)), D))
    p = "parabola F"
    q = (p, "parabola X*c*X")
    return [a, b, c], [f32(ev(p, ev(p, ev(p, Xi * b) + a) + evs(q, evs(q, Xi * c) * Xi)))
                       for Xi in X]


def exponential(y, X):
    n = len(y)
    L = [logf(yi) for yi in y]
    SL = SXL = SXX = 0.0
    for Xi, Li in zip(X, L):
        SL = f32(SL + Li)
        SXL = f32(SXL + ev("curve SXL", Xi * Li))
        SXX = f32(SXX + ev("curve SXX", Xi * Xi))
    alpha = f32(div(SL, n))
    beta = f32(div(SXL, SXX))
    A, B = expf(alpha), expf(beta)
    return [A, B], [f32(powf(B, Xi) * A) for Xi in X]


def calc(y, F):
    sad = 0.0
    for yi, Fi in zip(y, F):
        sad = f32(sad + abs(f32(yi - Fi)))
    return sad


# ---- the console ----

class Console:
    """Formatted extraction from the console text, as a C++ stream reads it."""

    def __init__(self, text):
        self.text, self.pos, self.failed = text, 0, False

    def skipws(self):
        while self.pos < len(self.text) and self.text[self.pos] in " \t\n\r\v\f":
            self.pos += 1
        return self.pos >= len(self.text)

    def char(self):
        if self.skipws():
            self.failed = True
            return None
        self.pos += 1
        return self.text[self.pos - 1]

    def token(self, pattern):
        m = re.compile(pattern).match(self.text, self.pos)
        if not m:
            return None
        self.pos = m.end()
        return m.group(0)

    def real(self):
        """The longest run of a sign, digits with one decimal point and, after
        a digit, an exponent; None unless it is a whole float in range."""
        m = re.compile(r"[+-]?[0-9]*(\.[0-9]*)?").match(self.text, self.pos)
        end = m.end()
        if re.search(r"[0-9]", m.group(0)):
            e = re.compile(r"[eE][+-]?[0-9]*").match(self.text, end)
            end = e.end() if e else end
        tok = self.text[self.pos:end]
        self.pos = end
        if not re.fullmatch(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?", tok):
            return None
        return tok if math.isfinite(strtof(tok)) else None

    def dropline(self):
        end = self.text.find("\n", self.pos)
        self.pos = len(self.text) if end < 0 else end + 1


class Run:
    def __init__(self, console):
        self.out = []
        self.con = console

    def line(self, *pieces):
        self.out.append("".join(pieces) + "\n")

    # -- trend --
    def trend(self, values, times, trendvalues):
        n = len(values)
        total = 0.0
        for t in times:
            total = f32(total + t)
        mean = f32(div(total, n))
        X = [f32(ev("coded time", ev("coded time", t - mean) * 12)) for t in times]
        fits = [linear(values, X), quadratic(values, X), exponential(values, X)]
        sad = [calc(values, F) for _, F in fits]
        low = sad[0]
        if low > sad[1]:
            low = sad[1]
        if low > sad[2]:
            low = sad[2]
        m = fmt(mean)
        for model in range(3):
            if sad[model] == low:
                k = [fmt(v) for v in fits[model][0]]
                if model == 0:
                    self.line("\n\nThe fitted trend equation is Y=", k[0], "+", k[1],
                              "*(t-", m, ")*12")
                elif model == 1:
                    self.line("\n\nThe fitted trend eqn is T=", k[0], " + ", k[1], "*(t-",
                              m, ")*12 + ", k[2], "*((t-", m, ")*12)^2")
                else:
                    self.line("\n\n The fitted trend equation is Y=(", k[0], ") * (", k[1],
                              ")^(t-", m, ")*12")
                self.line()
                trendvalues[:n] = fits[model][1]
                break
        self.line("The forecasted values are :-")
        for v in trendvalues[:n]:
            self.line(fmt(v))
        self.line("\nDo you want forecast trend value. Press  'y' for yes else any key for no")
        answer = self.con.char()
        if answer not in ("y", "Y"):
            return
        self.line("Enter the time for which you want the forecast")
        if self.con.skipws():
            self.con.failed = True
            return
        tok = self.con.real()
        if tok is None:
            self.line("The forecast time must be a number")
            self.con.dropline()
            return
        h = f32(ev("forecast h", ev("forecast h", strtof(tok) - mean) * 12))
        F = math.nan
        (a, b), _ = fits[0]
        if sad[0] == low:
            F = f32(ev("line forecast", ev("line forecast", b * h) + a))
        (a, b, c), _ = fits[1]
        if sad[1] == low:
            p = "parabola forecast"
            F = f32(ev(p, ev(p, ev(p, ev(p, c * h) * h) + evs((p, "parabola b*h"), b * h)) + a))
        (A, B), _ = fits[2]
        if sad[2] == low:
            self.line(fmt(A), "h3[0] a ", fmt(B), " h3[1] b ", fmt(h), " f ")
            F = f32(powf(B, h) * A)
        self.line("The forecasted value is ", fmt(F))

    # -- seasonal --
    def seasonal(self, values, seasonalavg, k, years):
        n = len(values)
        cma = [0.0] * n
        ma = []
        for i in range(n - k + 1):
            s = 0.0
            for v in values[i:i + k]:
                s = f32(s + v)
            ma.append(f32(div(s, k)))
        for i in range(n - k):
            cma[i + k // 2] = f32((ma[i] + ma[i + 1]) / 2)
        self.line("\n", str(k), " Month Moving Averages are as follows: ")
        for v in cma:
            self.line(fmt(v))
        total = 0.0
        for s in range(k):
            acc = 0.0
            for j in range(s, n, k):
                acc = f32(acc + cma[j])
            # The divisor years - 1, or with the years converted to float.
            d = f32(f32(years) - 1) if "years in float" in SINGLE else years - 1
            seasonalavg[s] = f32(div(acc, d))
            total = f32(total + seasonalavg[s])
        factor = f32(div(100 * k, total))
        self.line()
        self.line("\nThe computed seasonal indices are:")
        for s in range(k):
            index = seasonalavg[s] * factor
            self.line(fmt(index if "index unrounded" in SINGLE else f32(index)))

    def seasonalpart(self, values, seasonalavg, period, years):
        if period == 1:
            self.line("Seasonal component is not present in yearly data")
        else:
            self.seasonal(values, seasonalavg, period, years)

    def error(self, values, trendvalues, seasonalavg, k):
        self.line("\nThe error present in the given data is as follows:")
        p = 0
        for i, v in enumerate(values):
            q = "residual"
            self.line(fmt(f32(ev(q, v - ev(q, ev(q, trendvalues[i] + seasonalavg[p]) / 2)))))
            p = p + 1 if p < k - 1 else 0


def parse_data(text):
    """Header and observations of a well-formed Data.txt, read as "%d" and
    "%f" read them: each number ends where its grammar ends."""
    raw = text.encode()
    pos = 0
    ints = []
    for _ in range(3):
        m = re.compile(rb"\s*([+-]?[0-9]+)").match(raw, pos)
        ints.append(int(m.group(1)))
        pos = m.end()
    reals = []
    buf = ctypes.create_string_buffer(raw)
    end = ctypes.c_char_p()
    base = ctypes.addressof(buf)
    for _ in range(1 + ints[1]):
        v = _strtof_at(base + pos, ctypes.byref(end))
        stop = ctypes.cast(end, ctypes.c_void_p).value - base
        assert stop > pos, "not a number at byte %d" % pos
        reals.append(v)
        pos = stop
    period, count, years = ints
    assert 1 <= period <= 100 and 0 <= count <= 100
    return period, years, reals[0], reals[1:]


def run(data, console_text):
    period, years, start, values = parse_data(data)
    n = len(values)
    times = [f32(ev("series times", ev("series times", i / period) + start)) for i in range(n)]
    r = Run(Console(console_text))
    for v in values:
        r.line(fmt(logf(v)))
    r.line("\nThe observations are")
    for v in values:
        r.line(fmt(v), "        ")
    trendvalues = [0.0] * 100
    seasonalavg = [0.0] * 100
    con = r.con
    while True:
        r.line("1-To compute trend values\n 2To compute seasonal indices \n"
               "3-to get time series analysis of the given data")
        if con.skipws():
            break
        tok = con.token(r"[+-]?\d+")
        if tok is None or not -2**31 <= int(tok) < 2**31:
            choice = 0
            con.dropline()
        else:
            choice = int(tok)
        if choice == 1:
            r.trend(values, times, trendvalues)
        elif choice == 2:
            r.seasonalpart(values, seasonalavg, period, years)
        elif choice == 3:
            r.trend(values, times, trendvalues)
            if not con.failed:
                r.seasonalpart(values, seasonalavg, period, years)
                r.error(values, trendvalues, seasonalavg, period)
        else:
            r.line("Wrong choice")
        if con.failed:
            break
        r.line("Do you wish to continue . Press 'y' for Yes or 'n' for No")
        if con.char() != "y":
            break
    return "".join(r.out)


# ---- the reader of Data.txt ----

LONGEST = 128  # the longest item, in bytes
QUOTED = 40  # the longest text a message quotes
FIELDS = ["period", "count", "years", "start"]
RANGES = [(1, 100), (0, 100), (-2**31, 2**31 - 1)]
INTEGER = re.compile(rb"[+-]?[0-9]+")
DECIMAL = re.compile(rb"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?")
SPECIAL = re.compile(rb"[+-]?(inf|infinity|nan)", re.I)
COMMA = re.compile(rb"[+-]?([0-9]+),([0-9]+)")
THOUSANDS = re.compile(rb"[+-]?[0-9]{1,3}((,[0-9]{3}){2,}(\.[0-9]*)?|,[0-9]{3}\.[0-9]*)"
                       rb"([eE][+-]?[0-9]+)?")
# Bytes that are no white space to the reader, as spreadsheets and old
# editors write them: a message names them. A lone \xa0 is Latin-1's
# no-break space only where no other high byte stands before it.
NOTBLANK = ", not a blank: write a blank in its place or remove it"
SPREADSHEETS = "as spreadsheets write for thousands"
SPACES = [(rb"\xc2\xa0", "a no-break space", SPREADSHEETS),
          (rb"\xe2\x80\xaf", "a narrow no-break space", SPREADSHEETS),
          (rb"\xe2\x80\x89", "a thin space", "as typeset numbers have for thousands"),
          (rb"(?<![\x80-\xff])\xa0", "a no-break space in Latin-1", SPREADSHEETS)]
OTHERS = [(rb"\xef\xbb\xbf", "a byte-order mark",
           ", which belongs only at the start of a file: remove it"),
          (rb"\x1a", "the end-of-file mark of DOS editors", ": remove it")]
SPACE = b"(?:" + b"|".join(p for p, _, _ in SPACES) + b")"
SPACED = re.compile(SPACE + rb"*([+-]?[0-9]{1,3})((?:" + SPACE + rb"[0-9]{3})+)"
                    rb"(?:[.,]([0-9]+))?" + SPACE + b"*")
MARKS = [(b"\x00\x00\xfe\xff", "UTF-32BE"), (b"\xff\xfe\x00\x00", "UTF-32LE"),
         (b"\xfe\xff", "UTF-16BE"), (b"\xff\xfe", "UTF-16LE")]


def shown(item):
    """An item as a message quotes it, in C-string escapes: whole up to 40
    bytes; an item too long to read by its first 40 and "..."; any other
    longer one by its first 20 and its last 20 around "..."."""
    def escaped(part):
        out = ""
        for b in part:
            c = chr(b)
            out += "\\" + c if c in '"\\' else c if 32 < b < 127 else "\\x%02x" % b
        return out
    if len(item) > LONGEST:
        return escaped(item[:QUOTED]) + "..."
    if len(item) > QUOTED:
        return escaped(item[:QUOTED // 2]) + "..." + escaped(item[-(QUOTED // 2):])
    return escaped(item)


def numberlist(item, sep):
    """(parts, quotes, commas) of numbers joined by sep, or None."""
    parts, quotes, commas = item.split(sep), False, False
    for part in parts:
        if len(part) >= 2 and part[:1] == b'"' and part[-1:] == b'"':
            part, quotes = part[1:-1], True
        comma = sep == b";" and COMMA.fullmatch(part)
        if not comma and not DECIMAL.fullmatch(part):
            return None
        commas = commas or bool(comma)
    return (len(parts), quotes, commas) if len(parts) > 1 or quotes else None


def listhint(found, separators):
    parts, quotes, commas = found
    if parts == 1:
        return "; remove the quotes" + (" and write a decimal point" if commas else "")
    mend = {(True, True): ", remove the quotes and write decimal points, not commas",
            (True, False): ", and remove the quotes",
            (False, True): ", and write decimal points, not commas"}.get((quotes, commas), "")
    return "; separate the numbers with blanks, not %s%s" % (separators, mend)


def spelled(raw):
    return "".join("\\x%02x" % b for b in raw)


def markhint(item, real):
    """The hint for the first byte of SPACES or OTHERS in the item, or "";
    for spaces between thousands (1 to 3 digits, groups of 3, and in a real
    perhaps a decimal point or comma and digits) the number to write."""
    kinds = [(p, name, NOTBLANK) for p, name, _ in SPACES] + OTHERS
    found = [(m.start(), m.group(0), name, mend) for p, name, mend in kinds
             for m in [re.search(p, item)] if m]
    if not found:
        return ""
    _, raw, name, mend = min(found)
    m = SPACED.fullmatch(item)
    if mend == NOTBLANK and m and (real or m.group(3) is None):
        number = m.group(1) + re.sub(rb"[^0-9]", b"", m.group(2))
        number += b"." + m.group(3) if m.group(3) else b""
        for p, space, thousands in SPACES:
            separator = re.match(p, m.group(2))
            if separator:
                return "; %s is %s, %s: write %s" % (spelled(separator.group(0)), space,
                                                     thousands, number.decode())
    return "; %s is %s%s" % (spelled(raw), name, mend)


def hint(k, item, line, before):
    """The certain hint for item k on its line, which is not a number, or "";
    before is the item before it and its line. Only an item quoted whole and
    without a NUL byte gets one."""
    if len(item) > QUOTED or b"\0" in item:
        return ""
    marked = markhint(item, k >= 3)
    if marked:
        return marked
    found = numberlist(item, b";")
    if found:
        return listhint(found, "semicolons")
    if k < 3:
        found = numberlist(item, b",")
        if found:
            return listhint(found, "commas")
        title = item[:1].isalpha() and not SPECIAL.fullmatch(item) and \
            not re.fullmatch(rb"[eE][+-]?[0-9]+", item)  # a word, not nan, Inf or e5
        return "; the file must start with the header, not a title" if k == 0 and title else ""
    if THOUSANDS.fullmatch(item):
        return "; write %s without thousands separators" % item.replace(b",", b"").decode()
    m = COMMA.fullmatch(item)
    if not m:
        return ""
    whole, part = len(m.group(1)), len(m.group(2))
    btext, bline = before
    split = bline == line and re.fullmatch(rb"[+-]?[0-9]{1,3}", btext)
    if (whole <= 3 and part == 3) or (whole == 3 and split):
        return ""
    return "; write %s with a decimal point" % item.replace(b",", b".").decode()


class Refused(Exception):
    pass


def firstpart(raw):
    """The bytes of the first line that the encoding is told from: up to its
    CR or LF, as every line ends, or up to the white space that ends its
    fifth item (the first observation), or its first 4096 bytes; and whether
    they are complete in raw, a file that may go on."""
    first, items = raw[:4096], 0
    for n, c in enumerate(first):
        ends = c in b" \t\n\v\f\r" and n > 0 and first[n - 1] not in b" \t\n\v\f\r"
        items += ends
        if c in b"\r\n" or items == 5:
            return first[:n + 1], True
    return first, len(first) == 4096


def encoding(raw):
    """Refuses UTF-16 and UTF-32 text, told by its mark or by the NUL bytes
    of the first line's part that firstpart gives."""
    first = firstpart(raw)[0]
    for mark, name in MARKS:
        if first.startswith(mark):
            raise Refused("", "1: the file is %s text; save it as UTF-8 or plain text" % name)
    if b"\0" in first:
        raise Refused("", "1: the first line holds NUL bytes, as UTF-16 and UTF-32 text does; "
                      "save the file as UTF-8 or plain text")


def readdata(raw):
    """The header and observations of Data.txt's bytes as the reader takes
    them, with the echo of each observation: (the header's and the
    observations' items, the echo), or Refused with the echo so far and the
    message."""
    ends = [m.end() for m in re.finditer(rb"\r\n|\r|\n", raw)]

    def lineof(at):
        return 1 + bisect.bisect_right(ends, at)

    encoding(raw)
    skip = 3 if raw.startswith(b"\xef\xbb\xbf") else 0
    items = [(m.group(0), lineof(skip + m.start()))
             for m in re.finditer(rb"[^ \t\n\v\f\r]+", raw[skip:])]
    last = lineof(len(raw) - 1) if len(raw) > skip else 1
    echo = []
    header, values = [], []

    def name(k, count):
        return "the header's " + FIELDS[k] if k < 4 else "observation %d of %d" % (k - 3, count)

    def refuse(message, line):
        raise Refused("".join(echo), "%d: %s" % (line, message))

    count = 0
    for k in range(4 + 100):
        if k >= 4 and k - 4 >= count:
            break
        if k >= len(items):
            if k < 4:
                refuse("the file ends before " + name(k, 0), last)
            refuse("%s is missing: the file ends after %s" %
                   (name(k, count), "the header" if k == 4 else name(k - 1, count)), last)
        text, line = items[k]
        if len(text) > LONGEST:
            refuse('%s is longer than %d characters: "%s"' % (name(k, count), LONGEST, shown(text)),
                   line)
        if k < 3:
            if not INTEGER.fullmatch(text):
                refuse('%s is not an integer: "%s"%s' % (name(k, 0), shown(text),
                                                         hint(k, text, line, None)), line)
            v = int(text)
            low, high = RANGES[k]
            if not low <= v <= high:
                refuse("the header's %s, %s, is not from %d to %d" %
                       (FIELDS[k], shown(text), low, high), line)
            header.append(v)
            count = header[1] if k >= 1 else 0
            continue
        if not (DECIMAL.fullmatch(text) or SPECIAL.fullmatch(text)):
            refuse('%s is not a number: "%s"%s' % (name(k, count), shown(text),
                                                   hint(k, text, line, items[k - 1])), line)
        v = strtof(text.decode())
        if k == 3:
            header.append(v)
        else:
            values.append(v)
            echo.append(fmt(logf(v)) + "\n")
    return [t.decode() for t, _ in items[:4 + count]], "".join(echo)


def echoed(raw):
    """The echo that the bytes of Data.txt read so far, of a file that has
    not ended, certainly give: the observations whose items have ended (at
    white space), once the part of the first line that tells the encoding is
    whole."""
    cut = max(raw.rfind(c) for c in b" \t\n\v\f\r") + 1
    if not firstpart(raw)[1]:
        return ""
    try:
        encoding(raw)
        return readdata(raw[:cut])[1]
    except Refused as r:
        return r.args[0]


# ---- the warnings about a layout read otherwise than meant ----

LOOK = 4096  # the bytes looked at after the last observation, in a regular file
BLANK = b" \t\n\v\f\r"
ITEM = re.compile(rb"[^ \t\n\v\f\r]+")


def isnumber(item):
    return len(item) <= LONGEST and bool(DECIMAL.fullmatch(item) or SPECIAL.fullmatch(item))


def yearcolumn(period, start, obs):
    """Whether the observations, (text, line) each, are a column of years
    beside the values: the lines hold two each, and their firsts are whole
    years that start at the start's and then stay (at most period lines) or
    go up by one. Returns (first year, last year) or None."""
    count = len(obs)
    lines = [line for _, line in obs]
    if count < 4 or count % 2:
        return None
    if any(lines[i] != lines[i + 1] for i in range(0, count, 2)) or \
            any(lines[i + 1] == lines[i + 2] for i in range(0, count - 2, 2)):
        return None
    if not math.isfinite(start) or abs(math.floor(start)) >= 2**24:
        return None
    firsts = [strtof(text.decode()) for text, _ in obs[::2]]
    runs = [list(group) for _, group in itertools.groupby(firsts)]  # lines of one year each
    if runs[0][0] != math.floor(start) or any(len(r) > period for r in runs) or \
            any(b[0] != a[0] + 1 for a, b in zip(runs, runs[1:])):
        return None
    return int(firsts[0]), int(firsts[-1])


def warning(raw, regular):
    """The warning line that a Data.txt which loads gets, or "": by the
    first rule that holds of a column of years, a header whose count and
    years look swapped and numbers after the count, the last two only in a
    regular file, by its bytes after the last observation (at most LOOK)."""
    ends = [m.end() for m in re.finditer(rb"\r\n|\r|\n", raw)]

    def lineof(at):
        return 1 + bisect.bisect_right(ends, at)

    skip = 3 if raw.startswith(b"\xef\xbb\xbf") else 0
    found = [(m.group(0), lineof(m.start()), m.end()) for m in ITEM.finditer(raw, skip)]
    period, count, years = (int(t) for t, _, _ in found[:3])
    start = strtof(found[3][0].decode())
    obs = [(t, line) for t, line, _ in found[4:4 + count]]
    say = "timeseries: Data.txt:%d: warning: %s\n"
    years_seen = yearcolumn(period, start, obs) if obs and obs[0][1] != found[3][1] else None
    if years_seen:
        first, last = years_seen
        span = "%d" % first if first == last else "%d to %d" % (first, last)
        return say % (obs[0][1], "each line starts with a year, %s, that is read as an "
                      "observation too; write the values alone" % span)
    if not regular:
        return ""
    after = found[3 + count][2] + 1  # past the white space that ended the last item
    part = raw[after:after + LOOK]
    rest = [(m.group(0), lineof(after + m.start())) for m in ITEM.finditer(part)]
    more = len(raw) > after + LOOK
    if not rest or not isnumber(rest[0][0]):
        return ""
    numbers = all(isnumber(t) for t, _ in rest)
    if not more and numbers and count < years <= 100 and count + len(rest) == years and \
            (count - 2) * period < years <= count * period:
        return say % (found[1][1], "the header's count, %d, and years, %d, look swapped: %d "
                      "numbers follow the header, %d years at %d a year; only the first %d are "
                      "read" % (count, years, years, count, period, count))
    lines = len(set(line for _, line in rest))
    last = "observation %d of %d, the last that the header counts" % (count, count) if count \
        else "the header, whose count is 0"
    return say % (rest[0][1], "numbers follow %s, on %s%d line%s; they are not read" % (
        last, "at least " if more else "", lines, "" if lines == 1 else "s"))


def program():
    """Plays the program in the working directory: exits with its status.
    Data.txt is read as its data come (a named pipe), each observation
    echoed as soon as its item has ended; a pipe is read no further once the
    observations are whole, a regular file to its end."""
    def fail(message):
        sys.stdout.flush()
        sys.stderr.write("timeseries: Data.txt%s\n" % message)
        sys.exit(1)

    def whole(raw):
        cut = max(raw.rfind(c) for c in BLANK) + 1
        try:
            readdata(raw[:cut])
        except Refused:
            return False
        return firstpart(raw)[1]

    raw, written = b"", 0
    try:
        fd = os.open("Data.txt", os.O_RDONLY)
        regular = stat.S_ISREG(os.fstat(fd).st_mode)
        while len(raw) < 1 << 20:  # enough for any run the cases make
            chunk = os.read(fd, 1 << 16)
            if not chunk:
                break
            raw += chunk
            echo = echoed(raw)
            sys.stdout.write(echo[written:])
            sys.stdout.flush()
            written = len(echo)
            if not regular and whole(raw):
                break
    except OSError as e:
        fail(": " + os.strerror(e.errno))
    try:
        items, echo = readdata(raw)
    except Refused as r:
        echo, message = r.args
        sys.stdout.write(echo[written:])
        fail(":" + message)
    sys.stdout.write(echo[written:])
    sys.stdout.flush()
    sys.stderr.write(warning(raw, regular))
    console = sys.stdin.buffer.read().decode("latin-1")
    sys.stdout.write(run(" ".join(items) + "\n", console)[len(echo):])


def sections(text):
    out, name = {}, None
    for line in text.splitlines(keepends=True):
        if line.startswith("=== "):
            name = line[4:].rstrip("\n")
            out[name] = ""
        elif name is not None:
            out[name] += line
    return out


def play(s):
    """Runs a case in a scratch directory with the model as its program, as
    tests/transcripts_test.cpp runs it: (stdout, stderr, status)."""
    work = tempfile.mkdtemp(prefix="timeseries-model-")
    try:
        if "Data.txt" in s:
            with open(os.path.join(work, "Data.txt"), "wb") as f:
                f.write(s["Data.txt"].encode("latin-1"))
        if "Data.txt dir" in s:
            os.mkdir(os.path.join(work, "Data.txt"))
        console = s["input -n"][:-1] if "input -n" in s else s.get("input", "")
        with open(os.path.join(work, "input"), "wb") as f:
            f.write(console.encode("latin-1"))
        script = 'program() { "%s" "%s" program "$@"; }\n' % (sys.executable,
                                                            os.path.abspath(__file__))
        with open(os.path.join(work, "run.sh"), "w") as f:
            f.write(script + s.get("run", "program <input >stdout 2>stderr\n"))
        status = subprocess.run(["sh", "run.sh"], cwd=work, timeout=120).returncode
        out = []
        for name in ("stdout", "stderr"):
            path = os.path.join(work, name)
            out.append(open(path, encoding="latin-1").read() if os.path.exists(path) else "")
        return out[0], out[1], "%d\n" % status
    finally:
        subprocess.run(["rm", "-rf", work])


def check(paths):
    """Compares every case that the model plays with it; returns the number
    that differ. The model plays the dialogue of a well-formed file in
    process, with the warning its layout gets, and runs the cases about
    Data.txt (load-*, number-*, and every case with a Data.txt that fails)
    with its reader as the program; it plays no console failures, nor other
    platforms' expectations."""
    bad = 0
    for path in paths:
        with open(path, encoding="latin-1") as f:
            s = sections(f.read())
        name = os.path.basename(path)
        status = s.get("status", "0\n")
        if name.startswith(("load-", "number-")) or ("Data.txt" in s and "run" not in s and
                                                     status != "0\n"):
            got = play(s)
            want = (s.get("stdout", ""), s.get("stderr", ""), status)
        elif "Data.txt" in s and "run" not in s:
            console = s["input -n"][:-1] if "input -n" in s else s.get("input", "")
            got = run(s["Data.txt"], console), warning(s["Data.txt"].encode("latin-1"), True)
            want = s.get("stdout", ""), s.get("stderr", "")
        else:
            continue
        if got != want:
            print("differs from the model:", path)
            bad += 1
    return bad


def makecase(path, comment, data, console):
    with open(path, "w") as f:
        f.write("".join("# %s\n" % c for c in comment.splitlines()))
        f.write("=== Data.txt\n" + data)
        if console.endswith("\n") or not console:
            f.write("=== input\n" + console)
        else:
            f.write("=== input -n\n" + console + "\n")
        f.write("=== stdout\n" + run(data, console))


if __name__ == "__main__":
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "run":
        with open(args[0]) as d, open(args[1]) as i:
            sys.stdout.write(run(d.read(), i.read()))
    elif cmd == "check":
        sys.exit(1 if check(args) else 0)
    elif cmd == "program":
        program()
    else:
        sys.exit("usage: oracle.py run DATA INPUT | check CASE... | program")
