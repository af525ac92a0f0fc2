#!/usr/bin/python3
# An independent computation of the test indicators over the test bars: the
# same bar formulas as builtins_lua_test.cpp, the windows and averages in
# plain Python. Prints one line per output: its name, then its values from the
# first bar after the look-back, "x" for an invalid value.
import struct
import sys

BARS = 300


def bars():
    close = [10 + ((i * 37) % 101) / 10.0 + i / 20.0 for i in range(BARS)]
    high = [c + 1 + (i % 5) / 10.0 for i, c in enumerate(close)]
    low = [c - 1 - (i % 3) / 10.0 for i, c in enumerate(close)]
    open_ = [c + ((i % 7) - 3) / 10.0 for i, c in enumerate(close)]
    return open_, high, low, close


def ma(x, n):
    out = [None] * len(x)
    for i in range(n - 1, len(x)):
        out[i] = sum(x[i - n + 1:i + 1]) / n
    return out


def ema(x, n):
    out, y = [None] * len(x), None
    for i, v in enumerate(x):
        y = v if y is None else (2 * v + (n - 1) * y) / (n + 1)
        out[i] = y
    return out


def sma(x, n, m):
    first = next(i for i, v in enumerate(x) if v is not None)
    out = [None] * len(x)
    y = struct.unpack('f', struct.pack('f', x[first]))[0]
    out[first] = 0.0
    for i in range(first + 1, len(x)):
        y = (m * x[i] + (n - m) * y) / n
        out[i] = y
    return out


def window(x, n, pick):
    return [pick(x[max(0, i - n + 1):i + 1]) for i in range(len(x))]


def div(a, b):
    return 0.0 if abs(b) < 6e-08 else a / b


def main():
    open_, high, low, close = bars()
    which = sys.argv[1]
    lookback = 0
    if which == 'averages':
        out = {'MA5': ma(close, 5), 'E12': ema(close, 12), 'S': sma(close, 3, 1)}
    elif which == 'macd':
        dif = [a - b for a, b in zip(ema(close, 12), ema(close, 26))]
        dea = ema(dif, 9)
        out = {'DIF': dif, 'DEA': dea, 'MACD': [(a - b) * 2 for a, b in zip(dif, dea)]}
    elif which == 'kdj':
        hh, ll = window(high, 9, max), window(low, 9, min)
        rsv = [div(c - l, h - l) * 100 for c, h, l in zip(close, hh, ll)]
        k = sma(rsv, 3, 1)
        d = sma(k, 3, 1)
        out = {'K': k, 'D': d, 'J': [3 * a - 2 * b for a, b in zip(k, d)]}
    else:  # signals: the look-back of MA(.., 10) cuts the outputs and the drawings
        lookback = 9 + 1
        ma5, ma10 = ma(close, 5), ma(close, 10)
        up = [None if m is None else (1.0 if c > m else 0.0) for c, m in zip(close, ma10)]
        cross = [None] * BARS
        first = 9
        cross[first] = 0.0
        for i in range(first + 1, BARS):
            cross[i] = 1.0 if ma5[i] == ma10[i] or (ma5[i] > ma10[i] and ma5[i - 1] < ma10[i - 1]) else 0.0
        out = {'UP': up, 'X': cross}
        text = ['%d %r' % (i - lookback, low[i]) for i in range(lookback, BARS) if cross[i] not in (None, 0.0)]
        print('TEXT ' + ' '.join(text))
        sticks = ['%d %r %r' % (i - lookback, close[i], open_[i]) for i in range(lookback, BARS) if close[i] > open_[i]]
        print('STICK ' + ' '.join(sticks))
    for name, values in out.items():
        print(name + ' ' + ' '.join('x' if v is None else repr(v) for v in values[lookback:]))


main()
