#!/usr/bin/env python3
"""Writes the bitmap strips of the shipped style into a folder.

  make_style_bitmaps.py <out-dir>

Cell layouts are those the drawing routines read:
  mark.bmp        monochrome, 24 columns a mark kind: a 12 x 12 mask cell (0 on
                  the mark) and a 12 x 12 shape cell (1 on the mark); kinds 0
                  left, 1 right, 2 down, 3 up, 9 a small box, others empty.
  icons.bmp       28 toolbar icons in 23-pixel cells, the 19 x 19 icon 2 pixels
                  in, on white (read so at every scale); iconrev.bmp and
                  iconrevblack.bmp their monochrome masks (1 on the icon), the
                  dark one without the icons' light rims.
  btn.bmp         a single bitmap of six 21 x 21 button faces, the scroll bars'
                  thumbs and arrow boxes: cells 0 to 2 the face of dark styles
                  (cell 1 read), 3 to 5 that of light ones (cell 5 read). A face
                  is stretched from its last row and column, so past its edge
                  (row and column 0, the colour of the closing line too) and
                  its bevel (row and column 1) it is flat.
  dot.bmp,
  frame.bmp       8 x 8 patterns of the dotted and framed lines.
  images.bmp,
  notselected.bmp,
  selected_dark.bmp
                  16 x 17 images on the transparent key RGB(0, 128, 128) (the
                  check box's fixed 0x00808000, and "IDB_IMAGES"'s mask for the
                  rich text's icons): a bullet, an empty and a ticked check box.
"""
import os
import struct
import sys

KEY = (0, 128, 128)  # COLORREF 0x00808000, the transparent key
WHITE = (255, 255, 255)
# Button faces: edge, bevel and flat fill of the dark and the light face.
DARK_FACE = ((96, 96, 96), (72, 72, 72), (48, 48, 48))
LIGHT_FACE = ((128, 128, 128), (255, 255, 255), (212, 208, 200))


def write_bmp(path, width, height, pixel, mono=False):
    """pixel(x, y) gives 0/1 for mono files, else an (r, g, b) tuple."""
    if mono:
        row = (width + 31) // 32 * 4
        palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    else:
        row = (width * 3 + 3) // 4 * 4
        palette = b""
    offset = 54 + len(palette)
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray(row)
        for x in range(width):
            v = pixel(x, y)
            if mono:
                if v:
                    line[x // 8] |= 0x80 >> (x % 8)
            else:
                r, g, b = v
                line[x * 3:x * 3 + 3] = bytes((b, g, r))
        data += line
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1 if mono else 24, 0, len(data), 2835, 2835,
                       2 if mono else 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + data)


def arrow(kind, i, j, size):
    """Whether cell pixel (i, j) lies on a filled triangle pointing as kind."""
    m = size // 2
    if kind == 0:
        return abs(j - m) <= i - 2 and i < size - 2
    if kind == 1:
        return abs(j - m) <= size - 3 - i and i > 1
    if kind == 2:
        return abs(i - m) <= size - 3 - j and j > 1
    if kind == 3:
        return abs(i - m) <= j - 2 and j < size - 2
    return False


def mark_pixel(x, y):
    kind, col = divmod(x, 24)
    i = col % 12
    if kind in (0, 1, 2, 3):
        on = arrow(kind, i, y, 12) and 2 <= i <= 10 and 2 <= y <= 10
    elif kind == 9:
        on = 1 <= i <= 5 and 1 <= y <= 5
    else:
        on = False
    return (0 if on else 1) if col < 12 else (1 if on else 0)


def icon_colour(icon):
    # A colour of its own for each icon, each channel 80..219 so that both
    # backgrounds show it.
    return ((icon * 67 + 100) % 140 + 80, (icon * 131 + 40) % 140 + 80, (icon * 29 + 10) % 140 + 80)


def in_icon(x, y):
    i, j = x % 23 - 2, y - 2
    return 0 <= i < 19 and 0 <= j < 19, i, j


def icon_pixel(x, y):
    inside, i, j = in_icon(x, y)
    if not inside:
        return WHITE
    # A rounded tile with a light rim and a dark glyph bar across.
    if (i in (0, 18) and j in (0, 18)):
        return WHITE
    if i in (0, 18) or j in (0, 18):
        return (230, 230, 230)
    if 8 <= j <= 10 and 4 <= i <= 14:
        return (20, 20, 20)
    return icon_colour(x // 23)


def icon_mask(x, y, dark):
    inside, i, j = in_icon(x, y)
    if not inside or (i in (0, 18) and j in (0, 18)):
        return 0
    if dark and (i in (0, 18) or j in (0, 18)):
        return 0
    return 1


def button_pixel(x, y):
    cell, i = divmod(x, 21)
    edge, bevel, fill = DARK_FACE if cell < 3 else LIGHT_FACE
    if i == 0 or y == 0:
        return edge
    if i == 1 or y == 1:
        return bevel
    return fill


def check_pixel(ticked):
    def pixel(x, y):
        if x < 1 or x > 14 or y < 2 or y > 15:
            return KEY
        if x in (1, 14) or y in (2, 15):
            return (160, 160, 160)
        if ticked and ((x - 3 == y - 8 and 3 <= x <= 6) or (x + y == 16 and 6 <= x <= 12)):
            return (255, 255, 255)
        return (40, 40, 40) if not ticked else (200, 60, 60)
    return pixel


def bullet_pixel(x, y):
    return (255, 200, 0) if (x - 7.5) ** 2 + (y - 8) ** 2 <= 25 else KEY


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_bmp(os.path.join(out, "mark.bmp"), 240, 12, mark_pixel, mono=True)
    write_bmp(os.path.join(out, "icons.bmp"), 23 * 28, 23, icon_pixel)
    write_bmp(os.path.join(out, "iconrev.bmp"), 23 * 28, 23, lambda x, y: icon_mask(x, y, False), mono=True)
    write_bmp(os.path.join(out, "iconrevblack.bmp"), 23 * 28, 23, lambda x, y: icon_mask(x, y, True), mono=True)
    write_bmp(os.path.join(out, "btn.bmp"), 21 * 6, 21, button_pixel)
    write_bmp(os.path.join(out, "dot.bmp"), 8, 8, lambda x, y: (0 if (x + y) % 2 else 1), mono=True)
    write_bmp(os.path.join(out, "frame.bmp"), 8, 8, lambda x, y: (0 if (x + y) % 4 < 2 else 1), mono=True)
    write_bmp(os.path.join(out, "images.bmp"), 16, 17, bullet_pixel)
    write_bmp(os.path.join(out, "notselected.bmp"), 16, 17, check_pixel(False))
    write_bmp(os.path.join(out, "selected_dark.bmp"), 16, 17, check_pixel(True))


if __name__ == "__main__":
    main()
