#!/usr/bin/python3
"""Checks the browser simulator's pictures against the surfaces they came from.

    check_snapshot.py MANIFEST.json

The manifest lists pictures: a PNG, its size, the colours some points must
have, and the layers it is made of in paint order (a raw 32-bit BGRX dump of
a window's surface, where its top-left corner lies, the clip rectangle
[left, top, right, bottom]). The picture is composed from the layers over
white and must equal the PNG, decoded by PIL, pixel for pixel.
"""
import json
import sys

from PIL import Image


def compose(picture):
    width, height = picture["size"]
    canvas = [[(255, 255, 255)] * width for _ in range(height)]
    for layer in picture["layers"]:
        with open(layer["raw"], "rb") as f:
            raw = f.read()
        w, h = layer["width"], layer["height"]
        x0, y0 = layer["at"]
        left, top, right, bottom = layer["clip"]
        assert len(raw) == w * h * 4, layer["raw"]
        for y in range(h):
            for x in range(w):
                cx, cy = x0 + x, y0 + y
                if left <= cx < right and top <= cy < bottom and 0 <= cx < width and 0 <= cy < height:
                    i = (y * w + x) * 4
                    canvas[cy][cx] = (raw[i + 2], raw[i + 1], raw[i])
    return canvas


def main():
    with open(sys.argv[1]) as f:
        manifest = json.load(f)
    failed = False
    for picture in manifest["pictures"]:
        image = Image.open(picture["png"]).convert("RGB")
        if list(image.size) != picture["size"]:
            print(f"{picture['png']}: size {image.size}, expected {picture['size']}")
            failed = True
            continue
        pixels = image.load()
        expected = compose(picture)
        width, height = picture["size"]
        wrong = [(x, y) for y in range(height) for x in range(width) if pixels[x, y] != expected[y][x]]
        if wrong:
            x, y = wrong[0]
            print(f"{picture['png']}: {len(wrong)} pixels differ from the surfaces, first at ({x}, {y}): "
                  f"{pixels[x, y]} instead of {expected[y][x]}")
            failed = True
        for x, y, rgb in picture.get("expect", []):
            if pixels[x, y] != tuple(rgb):
                print(f"{picture['png']}: ({x}, {y}) is {pixels[x, y]}, expected {tuple(rgb)}")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
