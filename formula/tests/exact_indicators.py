#!/usr/bin/python3
# The error of the library's indicator outputs against exact arithmetic.
#
# Reads a file of input series and of the outputs the library computed over
# them (accuracy_test.cpp writes it: "IN name values..." and "OUT name
# values...", "x" for an invalid value), computes each output twice more over
# the same inputs: exactly, in rational numbers (the square roots of STD and
# BOLL to 80 digits), and in doubles as the built-ins' stated arithmetic goes
# (running sums, divisions in the order written, SMA's single-precision seed,
# SAR in single precision). Prints one line per output:
#   name ours_error stated_error verdict
# where an error is the largest absolute difference from the exact value over
# the bars, and verdict is "ok" when the library's error is no larger than the
# stated arithmetic's and both leave the same bars invalid, else the reason.
import math
import struct
import sys
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 80
NONE = 1.7976931348623157e308


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def first_valid(x):
    return next((i for i, v in enumerate(x) if v is not None), len(x))


def ema(x, n, exact):
    out = [None] * len(x)
    d = first_valid(x)
    if d == len(x):
        return out
    y = x[d]
    out[d] = y
    for i in range(d + 1, len(x)):
        y = (2 * x[i] + (n - 1) * y) / (n + 1)
        out[i] = y
    return out


def sma(x, n, m, exact):
    out = [None] * len(x)
    d = first_valid(x)
    if d == len(x):
        return out
    y = Fraction(f32(float(x[d]))) if exact else f32(x[d])
    out[d] = Fraction(0) if exact else 0.0
    for i in range(d + 1, len(x)):
        y = (m * x[i] + (n - m) * y) / n
        out[i] = y
    return out


def window_sum(x, lo, hi, zero):
    s = zero
    for j in range(lo, hi + 1):
        s += x[j]
    return s


def ma(x, n, zero):
    # MA(X, N) from the first valid bar; N = 0: the mean from that bar.
    out = [None] * len(x)
    a = first_valid(x)
    for i in range(a, len(x)):
        lo = a if n == 0 else i - n + 1
        if lo < a:
            continue
        out[i] = window_sum(x, lo, i, zero) / (i + 1 - lo)
    return out


def extreme(x, n, pick):
    a = first_valid(x)
    return [None if i < a else pick(x[max(a, i - n + 1):i + 1]) for i in range(len(x))]


def binary(a, b, op):
    start = max(first_valid(a), first_valid(b))
    return [None if i < start else op(a[i], b[i]) for i in range(len(a))]


def to_decimal(v):
    if isinstance(v, Decimal):
        return v
    if isinstance(v, Fraction):
        return Decimal(v.numerator) / Decimal(v.denominator)
    return Decimal(v)


def mixed(op):
    # An operation of a rational and a root: both as 80-digit decimals.
    def apply(a, b):
        if isinstance(a, Decimal) or isinstance(b, Decimal):
            return op(to_decimal(a), to_decimal(b))
        return op(a, b)
    return apply


def scalar(c, n):
    return [c] * n


def div(a, b, exact):
    limit = Fraction(6e-08) if exact else 6e-08
    return binary(a, b, lambda p, q: (Fraction(0) if exact else 0.0) if abs(q) < limit else p / q)


def variance_sums(x, lo, hi, zero):
    s = sq = zero
    for j in range(lo, hi + 1):
        s += x[j]
        sq += x[j] * x[j]
    return s, sq


def std(x, n, exact):
    # The sample deviation from the sums of the window and of its squares.
    out = [None] * len(x)
    start = first_valid(x)
    zero = Fraction(0) if exact else 0.0
    for i in range(start + n - 1, len(x)):
        s, sq = variance_sums(x, i - n + 1, i, zero)
        v = abs(n * sq - s * s) / (n * (n - 1))
        out[i] = sqrt_exact(v) if exact else math.sqrt(v)
    return out


def sqrt_exact(v):
    return (Decimal(v.numerator) / Decimal(v.denominator)).sqrt()


def slope(x, n, exact):
    out = [None] * len(x)
    start = first_valid(x)
    zero = Fraction(0) if exact else 0.0
    t_mean = Fraction(n - 1, 2) if exact else (n - 1) / 2.0
    for i in range(start + n - 1, len(x)):
        w = x[i - n + 1:i + 1]
        mean = window_sum(w, 0, n - 1, zero) / n
        s_tx = s_tt = zero
        for k, v in enumerate(w):
            s_tx += (k - t_mean) * (v - mean)
            s_tt += (k - t_mean) * (k - t_mean)
        out[i] = s_tx / s_tt
    return out


def sar(high, low, n, s, m, exact):
    # In single precision as stated; exactly, the same recursion in rationals.
    out = [None] * len(high)
    cnt = len(high)
    if cnt < 2:
        return out
    rnd = (lambda v: v) if exact else f32
    conv = Fraction if exact else (lambda v: v)
    h = [conv(v) for v in high]
    l = [conv(v) for v in low]
    up = not (h[1] + l[1] < h[0] + l[0])
    sar_v = conv(0.0)
    af = conv(float(s))
    pending = True
    for j in range(n, cnt):
        hh, ll = conv(0.0), conv(f32(1e11))
        for k in range(j - 1, j - n - 1, -1):
            if h[k] > hh:
                hh = rnd(h[k])
            if l[k] < ll:
                ll = rnd(l[k])
        if pending:
            af = conv(float(s))
            up = not up
            sar_v = ll if up else hh
            pending = False
        elif up:
            if h[j] > hh:
                af = rnd(af + s)
                if not af < m:
                    af = conv(float(m))
            sar_v = rnd(sar_v + rnd(rnd(af * rnd(hh - sar_v)) / 100))
            pending = l[j] < sar_v
        else:
            if l[j] < ll:
                af = rnd(af + s)
                if not af < m:
                    af = conv(float(m))
            sar_v = rnd(sar_v + rnd(rnd(af * rnd(ll - sar_v)) / 100))
            pending = h[j] > sar_v
        out[j] = sar_v
    return out


def indicators(inputs, exact):
    conv = (lambda v: None if v is None else Fraction(v)) if exact else (lambda v: v)
    c = [conv(v) for v in inputs['CLOSE']]
    h = [conv(v) for v in inputs['HIGH']]
    l = [conv(v) for v in inputs['LOW']]
    zero = Fraction(0) if exact else 0.0
    num = (lambda v: Fraction(v)) if exact else float
    n = len(c)
    out = {}
    dif = binary(ema(c, 12, exact), ema(c, 26, exact), lambda a, b: a - b)
    dea = ema(dif, 9, exact)
    out['DIF'], out['DEA'] = dif, dea
    out['MACD'] = binary(binary(dif, dea, lambda a, b: a - b), scalar(num(2), n), lambda a, b: a * b)
    lo9 = extreme(l, 9, min)
    rsv = binary(div(binary(c, lo9, lambda a, b: a - b), binary(extreme(h, 9, max), lo9, lambda a, b: a - b),
                     exact), scalar(num(100), n), lambda a, b: a * b)
    k = sma(rsv, 3, 1, exact)
    d = sma(k, 3, 1, exact)
    out['K'], out['D'] = k, d
    out['J'] = binary(binary(scalar(num(3), n), k, lambda a, b: a * b),
                      binary(scalar(num(2), n), d, lambda a, b: a * b), lambda a, b: a - b)
    mid = ma(c, 20, zero)
    twice = binary(scalar(num(2), n), std(c, 20, exact), mixed(lambda a, b: a * b))
    out['MID'] = mid
    out['UPPER'] = binary(mid, twice, mixed(lambda a, b: a + b))
    out['LOWER'] = binary(mid, twice, mixed(lambda a, b: a - b))
    out['S'] = sar(inputs['SARHIGH'], inputs['SARLOW'], 4, 2, 20, exact)
    out['SD'] = std(c, 10, exact)
    out['SM'] = sma(c, 5, 2, exact)
    out['SL'] = slope(c, 10, exact)
    out['M0'] = ma(c, 0, zero)
    return out


def read(path):
    inputs, outputs = {}, {}
    for line in open(path):
        words = line.split()
        if len(words) < 2:
            continue
        values = [None if w == 'x' else float(w) for w in words[2:]]
        (inputs if words[0] == 'IN' else outputs)[words[1]] = values
    return inputs, outputs




def largest_error(values, exact):
    worst = Decimal(0)
    for v, e in zip(values, exact):
        if v is None or e is None:
            continue
        if not math.isfinite(v):
            return Decimal('Infinity')
        worst = max(worst, abs(Decimal(v) - to_decimal(e)))
    return worst


def main():
    inputs, outputs = read(sys.argv[1])
    exact = indicators(inputs, True)
    stated = indicators(inputs, False)
    for name, ours in outputs.items():
        if name not in exact:
            print(name, 'x', 'x', 'unknown-output')
            continue
        mask = [v is None for v in stated[name]]
        verdict = 'ok'
        if len(ours) != len(mask) or [v is None for v in ours] != mask:
            verdict = 'invalid-bars-differ'
        ours_error = largest_error(ours, exact[name])
        stated_error = largest_error(stated[name], exact[name])
        if verdict == 'ok' and ours_error > stated_error:
            verdict = 'less-accurate'
        same = all(a == b for a, b in zip(ours, stated[name]))
        print(name, '%.6g' % ours_error, '%.6g' % stated_error, verdict, 'same' if same else 'changed')


main()
