#!/usr/bin/python3
"""What GDI's stretch modes make of a stretched picture, the oracle of StretchBlt.

    stretch_reference.py <source.txt> <cases.txt>

source.txt: "width height", then one row of the picture a line, each pixel a
hexadecimal 0xRRGGBB word.
cases.txt: one case a line, "mode width height sx sy sw sh": the stretch mode
(1 BLACKONWHITE, 2 WHITEONBLACK, 3 COLORONCOLOR, 4 HALFTONE), the destination's
size and the source rectangle; a negative size mirrors that axis.

Prints, for each case, its destination rows left to right, each pixel as a hex
word, or "-" where the pixel it samples lies outside the source.

Along each axis, destination offset i of d samples source offset i*s//d of s.
Shrunk (s > d on either axis) in the two Boolean modes, each destination pixel
merges every source pixel from the one it samples up to the one its next
neighbour samples: by AND in BLACKONWHITE, by OR in WHITEONBLACK. Otherwise,
and in COLORONCOLOR and HALFTONE, it takes the pixel it samples.
"""
import sys
from functools import reduce


def axis(d, pos, s):
    """For each destination offset: (sampled source coordinate, merged coordinates)."""
    flip = (d < 0) != (s < 0)
    d, s = abs(d), abs(s)
    out = []
    for i in range(d):
        lo, hi = i * s // d, (i + 1) * s // d
        group = list(range(lo, max(hi, lo + 1)))
        sample = lo
        if flip:
            sample = s - 1 - sample
            group = [s - 1 - j for j in group]
        out.append((pos + sample, [pos + j for j in group]))
    return out


def main():
    with open(sys.argv[1]) as f:
        width, height = map(int, f.readline().split())
        source = [[int(w, 16) for w in f.readline().split()] for _ in range(height)]
    with open(sys.argv[2]) as f:
        cases = [list(map(int, line.split())) for line in f if line.strip()]
    for mode, w, h, sx, sy, sw, sh in cases:
        # A negative source size counts from the far edge, as GDI normalises it.
        if sw < 0:
            sx += sw
        if sh < 0:
            sy += sh
        xs, ys = axis(w, sx, sw), axis(h, sy, sh)
        shrunk = abs(sw) > abs(w) or abs(sh) > abs(h)
        inside = lambda x, y: 0 <= x < width and 0 <= y < height
        for y_sample, y_group in ys:
            row = []
            for x_sample, x_group in xs:
                if not inside(x_sample, y_sample):
                    row.append("-")
                    continue
                if shrunk and mode in (1, 2):
                    words = [source[y][x] for y in y_group for x in x_group if inside(x, y)]
                    op = (lambda a, b: a & b) if mode == 1 else (lambda a, b: a | b)
                    row.append("%06x" % reduce(op, words))
                else:
                    row.append("%06x" % source[y_sample][x_sample])
            print(" ".join(row))


if __name__ == "__main__":
    main()
