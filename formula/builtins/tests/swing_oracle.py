#!/usr/bin/python3
# An independent computation of the swing indicators over the bars of
# swing_functions_test.cpp, bar by bar from the first bar (no sharing between
# bars), single precision emulated by rounding every float operation.
# Prints one line per case: its name, then one value per bar, "x" where the
# bar is not written. With a file argument ("open high low close" a line) it
# prints SAR(4, 2, 20) and ZIG(3, 5, 0) over those bars instead.
import struct
import sys

BARS = 240
NONE = None


def f32(x):
    try:
        return struct.unpack('f', struct.pack('f', x))[0]
    except OverflowError:
        return float('inf') if x > 0 else float('-inf')


def bars():
    x = 12345
    close, high, low, open_ = [], [], [], []
    c = 50.0
    for i in range(BARS):
        x = (x * 1103515245 + 12345) % 2147483648
        c = c + ((x >> 8) % 201 - 100) / 32.0
        if c < 5:
            c = 5 + (x % 7)
        close.append(c)
        high.append(c + 0.5 + (i % 4) / 8.0)
        low.append(c - 0.5 - (i % 3) / 8.0)
        open_.append(c + ((i % 5) - 2) / 4.0)
    return open_, high, low, close


def sar_bar(h, l, fv, cnt, i, n, s, m, turns):
    start = fv + n
    up = not (h[fv + 1] + l[fv + 1] < h[fv] + l[fv])
    sar, af, pending = 0.0, s, True
    out = NONE
    for j in range(start, i + 1):
        hh, ll = 0.0, f32(1e11)
        for k in range(j - 1, j - n - 1, -1):
            if h[k] > hh:
                hh = f32(h[k])
            if l[k] < ll:
                ll = f32(l[k])
        if pending:
            if turns and j == i:
                out = -1.0 if up else 1.0
            af = s
            up = not up
            sar = ll if up else hh
            pending = False
        elif up:
            if h[j] > hh:
                af = f32(af + s)
                if not af < m:
                    af = m
            sar = f32(sar + f32(f32(af * f32(hh - sar)) / 100))
            if l[j] < sar:
                pending = True
        else:
            if l[j] < ll:
                af = f32(af + s)
                if not af < m:
                    af = m
            sar = f32(sar + f32(f32(af * f32(ll - sar)) / 100))
            if h[j] > sar:
                pending = True
        if not turns and j == i:
            out = sar
    return out


def sar(h, l, ns, ss, ms, turns, size):
    cnt, fv = len(h), 0
    res = [NONE] * size
    for i in range(cnt):
        n, s, m = int(ns(i)), f32(ss(i)), f32(ms(i))
        start = fv + n
        end = min(i + 1, cnt, size)
        if n >= 2 and s >= 1 and m <= 100 and start <= i < end:
            v = sar_bar(h, l, fv, cnt, i, n, s, m, turns)
            if v is not NONE:
                res[i] = v
        w = max(start, i)
        if 0 < w < size and res[w] is NONE:
            res[w] = res[w - 1]
    return res


def zig_bar(prices, fv, cnt, s, k, thr, absolute, units):
    o, h, l, c = prices
    dir_, prev_ext, cur_ext, prev_pos, cur_pos = 0, 0.0, 0.0, fv, fv
    out = NONE
    last = cnt - 1
    for j in range(fv, cnt):
        if k < 4:
            a = b = f32(prices[k][j])
        elif dir_ == 0:
            a = b = f32(c[j])
        elif dir_ > 0:
            a, b = f32(h[j]), f32(l[j])
        else:
            a, b = f32(l[j]), f32(h[j])
        if k == 4 and b == 0:
            b = a
        if j == fv:
            prev_ext = cur_ext = a
            continue
        ref = cur_ext if dir_ != 0 else prev_ext
        if absolute:
            up, down = f32(b - ref) >= thr, f32(ref - b) >= thr
        else:
            up = f32(b / ref) >= f32(1 + thr)
            down = f32(b / ref) <= f32(1 / f32(1 + thr))
        close = False
        if j == last:
            if (dir_ > 0 and a > cur_ext) or (dir_ < 0 and a < cur_ext):
                cur_ext, cur_pos = a, j
            close = True
        elif dir_ == 0:
            if up:
                dir_, cur_ext, cur_pos = 1, a, j
            elif down:
                dir_, cur_ext, cur_pos = -1, a, j
        elif dir_ == 1:
            if down:
                close = True
            elif a > cur_ext:
                cur_ext, cur_pos = a, j
        else:
            if up:
                close = True
            elif a < cur_ext:
                cur_ext, cur_pos = a, j
        if not close:
            continue
        x = b
        if prev_pos <= s <= cur_pos and cur_pos > prev_pos:
            if units:
                fr, to = (0.0, 1.0) if dir_ > 0 else (1.0, 0.0)
            else:
                fr, to = prev_ext, cur_ext
            out = fr + (to - fr) * (s - prev_pos) / (cur_pos - prev_pos)
        if j == last and cur_pos != j and cur_pos <= s:
            if units:
                fr, to = (1.0, 0.0) if dir_ > 0 else (0.0, 1.0)
            else:
                fr, to = cur_ext, x
            out = fr + (to - fr) * (s - cur_pos) / (j - cur_pos)
        prev_ext, prev_pos, cur_ext, cur_pos, dir_ = cur_ext, cur_pos, x, j, -dir_
        if prev_pos > s + 1:
            break
    return out


def zig(prices, ks, ns, absolute, units, size):
    cnt, fv = len(prices[0]), 0
    res = [NONE] * size
    n = min(cnt, size)
    for s in range(fv, n):
        k = int(ks(s))
        thr = f32(ns(s)) if absolute else f32(f32(ns(s)) / 100)
        if k < 0 or k > 4 or thr <= 0:
            if s > fv and res[s - 1] is not NONE:
                res[s] = res[s - 1]
            continue
        v = zig_bar(prices, fv, cnt, s, k, thr, absolute, units)
        if v is not NONE:
            res[s] = v
    return res


def turning(p, thr, m, absolute, peaks, bars_kind, size):
    fv, cnt = 0, len(p)
    n = min(cnt, size)
    points = []
    dir_, prev_ext, cur_ext, cur_pos = 0, 0.0, 0.0, fv
    last = cnt - 1

    def test(x, ref):
        if absolute:
            return f32(x - ref) >= thr, f32(ref - x) >= thr
        return f32(x / ref) >= f32(1 + thr), f32(x / ref) <= f32(1 / f32(1 + thr))

    for j in range(fv, cnt):
        a = f32(p[j])
        if j == fv:
            prev_ext = cur_ext = a
            continue
        up, down = test(a, cur_ext if dir_ else prev_ext)
        close, rose, fell = False, False, False
        if j == last:
            if (dir_ > 0 and a > cur_ext) or (dir_ < 0 and a < cur_ext):
                cur_ext, cur_pos = a, j
            rose, fell = test(a, prev_ext)
            close = True
        elif dir_ == 0:
            if up:
                dir_, cur_ext, cur_pos = 1, a, j
            elif down:
                dir_, cur_ext, cur_pos = -1, a, j
        elif (dir_ == 1 and down) or (dir_ == -1 and up):
            close = True
        elif (dir_ == 1 and a > cur_ext) or (dir_ == -1 and a < cur_ext):
            cur_ext, cur_pos = a, j
        if not close:
            continue
        tail = j == last and cur_pos != j
        if (peaks and (dir_ > 0 or (tail and rose))) or (not peaks and (dir_ < 0 or (tail and fell))):
            points.append((cur_pos, cur_ext))
        prev_ext, cur_ext, cur_pos, dir_ = cur_ext, a, j, -dir_
    res = [NONE] * size
    if len(points) < m or points[m - 1][0] > n - 1:
        return res
    latest = max(i for i, pt in enumerate(points) if pt[0] <= n - 1)
    pos, value = points[latest - (m - 1)]
    res[n - 1] = float((n - 1) - pos) if bars_kind else value
    return res


def given_bars(path):
    rows = [[float(v) for v in line.split()] for line in open(path) if line.strip()]
    o, h, l, c = ([r[k] for r in rows] for k in range(4))
    n = len(rows)
    print('sar', ' '.join('x' if v is NONE else repr(v)
                          for v in sar(h, l, lambda i: 4, lambda i: 2, lambda i: 20, False, n)))
    print('zig', ' '.join('x' if v is NONE else repr(v)
                          for v in zig((o, h, l, c), lambda s: 3, lambda s: 5, False, False, n)))


def main():
    if len(sys.argv) > 1:
        given_bars(sys.argv[1])
        return
    o, h, l, c = bars()
    prices = (o, h, l, c)
    cases = {
        'sar': sar(h, l, lambda i: 4, lambda i: 2, lambda i: 20, False, BARS),
        'sarturn': sar(h, l, lambda i: 4, lambda i: 2, lambda i: 20, True, BARS),
        'sar_series': sar(h, l, lambda i: 2 + i % 3, lambda i: 1 + (i // 40) % 3,
                          lambda i: 100 if i % 50 == 7 else 20, False, BARS),
        'sarturn_series': sar(h, l, lambda i: 3 + (i // 30) % 2, lambda i: 2, lambda i: 20, True, BARS),
        'zig': zig(prices, lambda s: 3, lambda s: 5, False, False, BARS),
        'zig_abs': zig(prices, lambda s: 4, lambda s: 3, True, False, BARS),
        'flatzig': zig(prices, lambda s: 3, lambda s: 5, False, True, BARS),
        'zig_series': zig(prices, lambda s: (s // 20) % 6, lambda s: 4 + (s // 50) % 2, False, False, BARS),
        'flatzig_short': zig(prices, lambda s: 1, lambda s: 4, False, True, BARS - 60),
    }
    for m in (1, 2, 3):
        cases['peak%d' % m] = turning(c, f32(f32(5) / 100), m, False, True, False, BARS)
        cases['peakbars%d' % m] = turning(c, f32(f32(5) / 100), m, False, True, True, BARS)
        cases['trough%d' % m] = turning(l, f32(3), m, True, False, False, BARS)
        cases['troughbars%d' % m] = turning(l, f32(3), m, True, False, True, BARS)
    for name, values in cases.items():
        print(name, ' '.join('x' if v is NONE else repr(v) for v in values))


main()
