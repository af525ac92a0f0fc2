#!/usr/bin/python3
# An independent computation of the moving statistics and regressions with
# Python's statistics module, over two series with invalid values. Prints the
# series ("X ...", "Y ..."), then one line per function and period: the name,
# the period and a value per bar, "x" for a bar left invalid (before the first
# full window, or a window holding an invalid value).
import math
import statistics

BARS = 60
INVALID_X = {0, 1, 23}
INVALID_Y = {0, 1, 2, 3, 41}


def series():
    x = [None if i in INVALID_X else 20 + 7 * math.sin(i * 0.7) + i * 0.3 for i in range(BARS)]
    y = [None if i in INVALID_Y else 15 + 5 * math.cos(i * 0.45) + (i % 7) * 0.8 for i in range(BARS)]
    return x, y


def first_valid(s):
    return next(i for i, v in enumerate(s) if v is not None)


def moving(series_list, n, stat):
    start = max(first_valid(s) for s in series_list)
    out = [None] * BARS
    for i in range(start + n - 1, BARS):
        windows = [s[i - n + 1:i + 1] for s in series_list]
        if any(v is None for w in windows for v in w):
            continue
        out[i] = stat(*windows)
    return out


def avedev(w):
    m = statistics.fmean(w)
    return statistics.fmean(abs(v - m) for v in w)


def devsq(w):
    return statistics.pvariance(w) * len(w)


def slope(w):
    return statistics.linear_regression(range(len(w)), w).slope


def forcast(w):
    fit = statistics.linear_regression(range(len(w)), w)
    return fit.intercept + fit.slope * (len(w) - 1)


def covar(x, y):
    return statistics.covariance(x, y) * (len(x) - 1) / len(x)


def relate(x, y):
    if len(set(x)) == 1 or len(set(y)) == 1:
        return 0.0
    return statistics.correlation(x, y)


def beta2(x, y):
    return 0.0 if len(set(y)) == 1 else statistics.linear_regression(y, x).slope


ONE = {
    'STD': statistics.stdev,
    'STDP': statistics.pstdev,
    'STDDEV': statistics.pstdev,
    'VAR': statistics.variance,
    'VARP': statistics.pvariance,
    'AVEDEV': avedev,
    'DEVSQ': devsq,
    'FORCAST': forcast,
    'SLOPE': slope,
}
TWO = {'COVAR': covar, 'RELATE': relate, 'BETA2': beta2}


def line(name, values):
    print(name + ' ' + ' '.join('x' if v is None else repr(float(v)) for v in values))


def main():
    x, y = series()
    line('X', x)
    line('Y', y)
    for n in (2, 5, 17):
        for name, stat in ONE.items():
            line('%s %d' % (name, n), moving([x], n, stat))
        for name, stat in TWO.items():
            line('%s %d' % (name, n), moving([x, y], n, stat))


main()
