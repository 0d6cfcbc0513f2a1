#!/usr/bin/env python3
"""Has png_write_samples write the sample PNGs into a folder of this run's own
under --work, reads them with Pillow and checks mode, palette and every pixel
against the formulas of SampleImages.h. The folder is removed when every
sample is right and kept for a look otherwise."""

import sys
from pathlib import Path

from PIL import Image

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from program_runs import Program, own_folder, parse_options, report  # noqa: E402

SAMPLES = [
    ("indexed-257x9.png", 257, 9, "P"),
    ("indexed-1x1.png", 1, 1, "P"),
    ("rgb-259x6.png", 259, 6, "RGB"),
    ("rgb-1x3.png", 1, 3, "RGB"),
    ("rgb-300x582.png", 300, 582, "RGB"),
    ("indexed-1000x700.png", 1000, 700, "P"),
    ("rgb-3000x9-twice.png", 3000, 9, "RGB", 2),
    ("rgb-12000x10-four-times.png", 12000, 10, "RGB", 4),
    ("indexed-33000x7-three-times.png", 33000, 7, "P", 3),
    ("indexed-1000x700-optimized.png", 1000, 700, "P"),
    ("rgb-12000x10-four-times-optimized.png", 12000, 10, "RGB", 4),
    ("indexed-tiles-1600x400-optimized.png", 1600, 400, "P", 1, False, True),
    ("rgb-tiles-1200x300-optimized.png", 1200, 300, "RGB", 1, False, True),
    ("rgb-tiles-11000x16-four-times-optimized.png", 11000, 16, "RGB", 4, False, True),
    ("rgb-noise-700x500.png", 700, 500, "RGB", 1, True),
    ("rgb-noise-300x200-optimized.png", 300, 200, "RGB", 1, True),
]


def tile_pixel(mode, x, y):
    column, row = x // 16, y // 16
    h = ((((column % 23) * 73856093 & 0xFFFFFFFF) ^ ((row % 3) * 19349663 & 0xFFFFFFFF))
         * 2654435761) & 0xFFFFFFFF
    tile = 4 if (column * 7 + row * 3) % 11 == 0 else (h >> 28) % 5
    value = 3 if tile == 0 else (tile * 37 + x % 16 * (tile + 1) + y % 16 * 3 * tile) % 256
    if mode == "P":
        return value
    return (value, value * 3 % 256, (value + tile * 50) % 256)


def expected_pixel(mode, x, y, repeat=1, noise=False, tiles=False):
    y //= repeat
    if noise:
        h = ((((x * 73856093) ^ (y * 19349663)) & 0xFFFFFFFF) * 2654435761) & 0xFFFFFFFF
        return (h >> 24, h >> 16 & 255, h >> 8 & 255)
    if tiles:
        return tile_pixel(mode, x, y)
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
    for name, width, height, mode, *rows in SAMPLES:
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
                    if pixels[x, y] != expected_pixel(mode, x, y, *rows):
                        problems.append(f"{name}: pixel {x},{y} is {pixels[x, y]}")
                        break
    return problems


def main():
    args = parse_options(["--writer", "--work"], ["--writer-emulator"])
    folder = own_folder(args.work, "samples-")
    writer = Program(args.writer, args.writer_emulator)
    written = writer.run(writer.path(folder))
    if written.returncode != 0:
        print(f"the samples were not written: {written.stdout}{written.stderr}")
        print(f"kept for a look: {folder}")
        return 1
    return report(check(folder), len(SAMPLES), "samples", folder)


if __name__ == "__main__":
    sys.exit(main())
