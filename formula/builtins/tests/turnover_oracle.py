#!/usr/bin/python3
# An independent computation of the trend and turnover indicators over the
# bars of market_indicators_test.cpp, as plain formulas over whole lists.
# LON and SHO take their weight tables on the command line (the long line's
# count, its weights, then the short line's). Prints one line per indicator:
# its name, then one value per bar.
import math
import sys

BARS = 240
CAPITAL = 10000.0


def bars():
    x = 777
    close, high, low, open_, volume = [], [], [], [], []
    c = 30.0
    for i in range(BARS):
        x = (x * 1103515245 + 12345) % 2147483648
        c = c + ((x >> 8) % 161 - 80) / 32.0
        if c < 5:
            c = 5 + (x % 5)
        close.append(c)
        high.append(c + (i % 4) / 8.0)
        low.append(c - (i % 3) / 8.0)
        open_.append(c + ((i % 5) - 2) / 4.0)
        volume.append(20000.0 if i == 50 else float(100 + (x >> 4) % 3000))
    return open_, high, low, close, volume


def pvi(c, v, rising):
    out, index = [1.0], 1.0
    for j in range(1, len(c)):
        if (v[j] > v[j - 1]) if rising else (v[j] < v[j - 1]):
            index = index * (c[j] / c[j - 1])
        out.append(index)
    return out


def zlshort(c, v, h, l):
    z, out = v[0], [v[0]]
    for j in range(1, len(c)):
        span = (h[j] - l[j]) or 100.0
        z += v[j] / 100 * (2 * c[j] - h[j - 1] - l[j - 1]) / c[j] / span
        out.append(z)
    return out


def qian(c, o, h, l):
    q, out = 0.0, []
    for j in range(len(c)):
        v = 0.5 if h[j] == l[j] else ((c[j] - o[j]) + (h[j] - l[j])) / (h[j] - l[j]) * 0.5
        q = q + (v - q) * 2 / 7
        out.append(q)
    return out


def flow_sum(c, v, h, l, w):
    d = [0.0] * len(c)
    out = [0.0]
    for j in range(1, len(c)):
        p = c[j - 1]
        if p < l[j]:
            num, den = 2 * c[j] - l[j] - p, 2 * h[j] - l[j] - p
        elif p > h[j]:
            num, den = 2 * c[j] - h[j] - p, p + h[j] - 2 * l[j]
        else:
            num, den = c[j] - p, h[j] - l[j]
        d[j] = num / den * v[j] / 2000 if den else 0.0
        out.append(sum(w[back] * d[j - back] for back in range(len(w)) if j - back >= 1))
    return out


def kvtr(x):
    moves = [x[i] - x[i - 3] for i in range(4, len(x))]
    big = max(abs(m) for m in moves)
    squeeze = 2 < big < 30
    out = [0.0] * 4
    for k in range(4, len(x)):
        d = x[k] - x[k - 3]
        if squeeze and abs(d) > 2:
            d = math.copysign(math.log10(abs(d)) * 6.643856189774, d)
        out.append(d)
    return out


def rate(vol, fixed):
    return vol / CAPITAL if vol < CAPITAL else fixed


FIXED = 0.009999999776482582


def cost(c, o, v, f):
    out, w, value = [], 0.0, 0.0
    for j in range(len(c)):
        r, p = rate(v[j], FIXED), (o[j] + c[j]) / 2
        if j == 0 or w == 0:
            w, value = r, p
        else:
            # Weighted average: the new bar weighs r, the old mass decays.
            old = w * (1 - r) * f
            value = (r * p + old * value) / (old + r)
            w = old + r
        out.append(value)
    return out


def cyw(c, v, h, l):
    a = b = d = e = f = 0.0
    k = 20 / 21
    out = []
    for j in range(len(c)):
        r = rate(v[j], FIXED)
        d, e = (57 * d + a) / 58, (57 * e + b) / 58
        rng = h[j] - l[j]
        if rng > 0:
            a, b = r * (c[j] - l[j]) / rng + k * (1 - r) * a, r * (h[j] - c[j]) / rng + k * (1 - r) * b
        else:
            a, b = r + k * (1 - r) * a, k * (1 - r) * b
        if d != 0:
            f = 1.0 if e > d else e / d
        out.append(100 * (f * a - b))
    return out


def lfs(v):
    x = y = value = 0.0
    out = []
    for j in range(len(v)):
        r = rate(v[j], 0.0)
        x, y = r + 0.8 * (1 - r) * x, r + 12 / 13 * (1 - r) * y
        if y != 0:
            value = 100 * (1 - x / y)
        out.append(value)
    return out


def main():
    o, h, l, c, v = bars()
    lines = {
        'PVI': pvi(c, v, True), 'NVI': pvi(c, v, False), 'ZLSHORT': zlshort(c, v, h, l),
        'QIAN': qian(c, o, h, l), 'KVTR': kvtr(c), 'MAXCYC': cost(c, o, v, 1.0),
        'CYC': cost(c, o, v, 4 / 5), 'CYW': cyw(c, v, h, l), 'LFS': lfs(v),
    }
    weights = [float(w) for w in sys.argv[1:]]
    if weights:
        n = int(weights[0])
        lines['LON'] = flow_sum(c, v, h, l, weights[1:1 + n])
        lines['SHO'] = flow_sum(c, v, h, l, weights[1 + n:])
    for name, values in lines.items():
        print(name, ' '.join(repr(x) for x in values))


main()
