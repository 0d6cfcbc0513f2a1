#!/usr/bin/env python3
"""Reads the sample PNGs with Pillow and checks mode, palette and every pixel
against the formulas of SampleImages.h."""

import sys
from pathlib import Path

from PIL import Image

SAMPLES = [
    ("indexed-257x9.png", 257, 9, "P"),
    ("indexed-1x1.png", 1, 1, "P"),
    ("rgb-259x6.png", 259, 6, "RGB"),
    ("rgb-1x3.png", 1, 3, "RGB"),
    ("rgb-300x582.png", 300, 582, "RGB"),
    ("indexed-1000x700.png", 1000, 700, "P"),
]


def expected_pixel(mode, x, y):
    if mode == "P":
        return (x * 7 + y * 31) % 256
    return (x % 256, y * 40 % 256, (x + 3 * y) % 256)


def expected_palette():
    flat = []
    for i in range(256):
        flat += [i, 255 - i, i * 37 % 256]
    return flat


def check(folder):
    problems = []
    for name, width, height, mode in SAMPLES:
        with Image.open(folder / name) as image:
            image.load()
            if image.format != "PNG" or image.mode != mode or image.size != (width, height):
                problems.append(f"{name}: {image.format} {image.mode} {image.size}")
                continue
            if mode == "P" and image.getpalette()[:768] != expected_palette():
                problems.append(f"{name}: palette differs")
            pixels = image.load()
            for y in range(height):
                for x in range(width):
                    if pixels[x, y] != expected_pixel(mode, x, y):
                        problems.append(f"{name}: pixel {x},{y} is {pixels[x, y]}")
                        break
    return problems


def main():
    if len(sys.argv) != 2:
        print("usage: check_png_samples.py FOLDER", file=sys.stderr)
        return 2
    problems = check(Path(sys.argv[1]))
    for problem in problems:
        print(problem)
    print(f"{len(SAMPLES)} samples checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
