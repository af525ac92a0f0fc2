#!/usr/bin/python3
"""Writes bitmap files of every depth with PIL and ImageMagick into a folder,
each with a ".rgb" file beside it: the pixels as PIL reads them back (rows
top to bottom, three bytes a pixel). Also reads PNG files named on the
command line after the folder into ".rgb" files the same way."""
import os
import subprocess
import sys

from PIL import Image

folder = sys.argv[1]

def dump(path):
    with Image.open(path) as im:
        data = im.convert("RGB").tobytes()
    with open(path + ".rgb", "wb") as f:
        f.write(data)

for png in sys.argv[2:]:
    dump(png)
if len(sys.argv) > 2:
    sys.exit(0)

# 13 x 7: odd widths test row padding at every depth.
w, h = 13, 7
src = Image.new("RGB", (w, h))
for y in range(h):
    for x in range(w):
        src.putpixel((x, y), ((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y * 13 + 40) % 256))
source = os.path.join(folder, "source.png")
src.save(source)

out = {}
out["pil_1.bmp"] = src.convert("1")
out["pil_8.bmp"] = src.convert("P", palette=Image.ADAPTIVE, colors=200)
out["pil_grey.bmp"] = src.convert("L")
out["pil_24.bmp"] = src
rgba = src.convert("RGBA")
out["pil_32.bmp"] = rgba
for name, im in out.items():
    im.save(os.path.join(folder, name))

magick = {
    "im_1.bmp": ["-monochrome", "BMP3:"],
    "im_4.bmp": ["-colors", "16", "-type", "Palette", "BMP3:"],
    "im_8.bmp": ["-colors", "200", "-type", "Palette", "BMP3:"],
    "im_16.bmp": ["-define", "bmp:subtype=RGB565", "BMP:"],
    "im_24.bmp": ["-type", "TrueColor", "BMP3:"],
    "im_32.bmp": ["-alpha", "on", "-type", "TrueColorAlpha", "BMP:"],
}
for name, args in magick.items():
    target = os.path.join(folder, name)
    subprocess.run(["convert", source, "-compress", "None"] + args[:-1] + [args[-1] + target], check=True)

for name in sorted(os.listdir(folder)):
    if name.endswith(".bmp"):
        dump(os.path.join(folder, name))
