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
    oracle.py check CASE...    compares each successful case file with the
                               model; exits 1 when one differs.
"""
import ctypes
import math
import re
import sys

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


def sections(text):
    out, name = {}, None
    for line in text.splitlines(keepends=True):
        if line.startswith("=== "):
            name = line[4:].rstrip("\n")
            out[name] = ""
        elif name is not None:
            out[name] += line
    return out


def check(paths):
    """Compares every successful case with the model; returns the mismatches.
    A case whose run is shell commands of its own is left out: the model
    plays only the plain dialogue."""
    bad = 0
    for path in paths:
        with open(path) as f:
            s = sections(f.read())
        if "Data.txt" not in s or "run" in s or s.get("status", "0\n") != "0\n":
            continue
        console = s["input -n"][:-1] if "input -n" in s else s.get("input", "")
        if run(s["Data.txt"], console) != s.get("stdout", ""):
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
    else:
        sys.exit("usage: oracle.py run DATA INPUT | check CASE...")
