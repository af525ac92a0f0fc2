#!/usr/bin/python3
"""What FreeType itself draws for a line of text, the oracle of our TextOut.

    freetype_reference.py <family> <fallback family> <em> <text as UTF-8 hex> <width> <height> <x> <y>

finds both families' files with fc-match, reads the win ascent and descent
from the face's own OS/2 table, renders each character monochrome with
FreeType's own hinting and embedded bitmaps (the load flags of a default
LOGFONT), takes a character the family lacks from the fallback family, and
lays the glyphs on a white canvas with the cell's top-left at (x, y). Prints
one line of metrics as JSON, then the canvas, a row a line, "#" for a pixel
that a glyph covers.
"""
import json
import struct
import subprocess
import sys

import freetype


def font_file(family):
    out = subprocess.check_output(["fc-match", "-f", "%{family}\n%{file}\n%{index}", family]).decode()
    names, path, index = out.split("\n")
    if family.lower() not in [n.lower() for n in names.split(",")]:
        sys.exit("family not installed: " + family)
    return path, int(index)


def sfnt_tables(path, index):
    data = open(path, "rb").read()
    offset = 0
    if data[:4] == b"ttcf":
        offset = struct.unpack(">I", data[12 + 4 * index:16 + 4 * index])[0]
    count = struct.unpack(">H", data[offset + 4:offset + 6])[0]
    tables = {}
    for k in range(count):
        tag, _, start, length = struct.unpack(">4sIII", data[offset + 12 + 16 * k:offset + 28 + 16 * k])
        tables[tag.decode("latin1")] = data[start:start + length]
    return tables


def face_metrics(path, index, em):
    t = sfnt_tables(path, index)
    upem = struct.unpack(">H", t["head"][18:20])[0]
    x_min, _, x_max, _ = struct.unpack(">hhhh", t["head"][36:44])
    avg = struct.unpack(">h", t["OS/2"][2:4])[0]
    win_ascent, win_descent = struct.unpack(">HH", t["OS/2"][74:78])
    h_ascender, h_descender, line_gap = struct.unpack(">hhh", t["hhea"][4:10])

    def scaled(v):
        return int(v * em / upem + 0.5) if v >= 0 else -int(-v * em / upem + 0.5)

    ascent, descent = scaled(win_ascent), scaled(win_descent)
    gap = line_gap - ((win_ascent + win_descent) - (h_ascender - h_descender))
    return {
        "ascent": ascent,
        "descent": descent,
        "height": ascent + descent,
        "internal_leading": ascent + descent - em,
        "external_leading": max(0, scaled(gap)),
        "ave_char_width": scaled(avg),
        "max_char_width": scaled(x_max - x_min),
    }


def main():
    family, fallback, em, text = sys.argv[1], sys.argv[2], int(sys.argv[3]), bytes.fromhex(sys.argv[4]).decode()
    width, height, x0, y0 = (int(v) for v in sys.argv[5:9])
    path, index = font_file(family)
    faces = []
    for p, i in ((path, index), font_file(fallback)):
        face = freetype.Face(p, i)
        face.set_pixel_sizes(0, em)
        faces.append(face)
    metrics = face_metrics(path, index, em)
    canvas = [["."] * width for _ in range(height)]
    baseline = y0 + metrics["ascent"]
    pen = x0
    flags = freetype.FT_LOAD_DEFAULT | freetype.FT_LOAD_TARGET_MONO
    for ch in text:
        face = faces[0]
        glyph_index = face.get_char_index(ch)
        if glyph_index == 0 and faces[1].get_char_index(ch) != 0:
            face = faces[1]
            glyph_index = face.get_char_index(ch)
        face.load_glyph(glyph_index, flags)
        slot = face.glyph
        if slot.format != freetype.FT_GLYPH_FORMAT_BITMAP:
            slot.render(freetype.FT_RENDER_MODE_MONO)
        bitmap = slot.bitmap
        buffer = bitmap.buffer
        for r in range(bitmap.rows):
            for c in range(bitmap.width):
                if bitmap.pixel_mode == freetype.FT_PIXEL_MODE_MONO:
                    on = (buffer[r * bitmap.pitch + (c >> 3)] >> (7 - (c & 7))) & 1
                else:
                    on = buffer[r * bitmap.pitch + c] >= 128
                px, py = pen + slot.bitmap_left + c, baseline - slot.bitmap_top + r
                if on and 0 <= px < width and 0 <= py < height:
                    canvas[py][px] = "#"
        pen += (slot.advance.x + 32) >> 6
    metrics["width"] = pen - x0
    print(json.dumps(metrics, sort_keys=True))
    for row in canvas:
        print("".join(row))


main()
