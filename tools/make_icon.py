#!/usr/bin/env python3
"""Draws the program's icon, a map sheet under a magnifier, and writes it as
resources/Cartolux.ico with a 32 x 32 and a 16 x 16 image of 16 colours each.

Standard library only. Run from anywhere: python3 tools/make_icon.py
"""

import math
import os
import struct

# The 16 colours of the classic 4-bit palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_RED, DARK_GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8, 16)
TRANSPARENT = None


def sheet_colour(u, v):
    """The map sheet at sheet coordinates u, v in [0, 1): land, sea, a road."""
    coast = 0.55 + 0.12 * math.sin(u * 7.0) - 0.25 * u
    if abs(v - (0.25 + 0.5 * u)) < 0.04 and v < coast:
        return DARK_RED  # a road across the land
    if v < coast:
        return GREEN if (u * 3 + v * 5) % 1.0 < 0.7 else DARK_GREEN
    return BLUE if (u * 4 + v * 2) % 1.0 < 0.8 else NAVY


def colour_at(x, y):
    """The picture at x, y in [0, 1) x [0, 1), y downward."""
    # The magnifier: a ring round a lens centred at (0.42, 0.42), a handle to
    # the bottom right.
    cx, cy, radius, ring = 0.42, 0.42, 0.27, 0.075
    dx, dy = x - cx, y - cy
    distance = math.hypot(dx, dy)
    along = (dx + dy) / math.sqrt(2)
    across = (dx - dy) / math.sqrt(2)
    if radius + ring * 0.3 < along < 0.80 and abs(across) < 0.075:
        return OLIVE if across < 0 else BLACK
    if radius - ring < distance < radius:
        return BLACK if distance > radius - ring * 0.35 else GREY
    in_sheet = 0.06 <= x < 0.80 and 0.12 <= y < 0.86
    if distance <= radius - ring:
        # Through the lens the sheet is seen twice as large, with a glint.
        if -0.17 < dx < -0.05 and -0.17 < dy < -0.09:
            return WHITE
        if not in_sheet:
            return CYAN
        return sheet_colour(((cx + dx / 2) - 0.06) / 0.74, ((cy + dy / 2) - 0.12) / 0.74)
    if in_sheet:
        if x < 0.09 or x >= 0.77 or y < 0.15 or y >= 0.83:
            return BLACK  # the sheet's edge
        return sheet_colour((x - 0.06) / 0.74, (y - 0.12) / 0.74)
    return TRANSPARENT


def draw(size):
    """Rows top to bottom of palette indexes or TRANSPARENT."""
    return [[colour_at((i + 0.5) / size, (j + 0.5) / size) for i in range(size)]
            for j in range(size)]


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def icon_image(pixels):
    """A BITMAPINFOHEADER, the colour table, the 4-bit XOR image and the AND mask."""
    size = len(pixels)
    xor_rows, and_rows = [], []
    for row in reversed(pixels):  # bottom-up
        nibbles = [0 if p is TRANSPARENT else p for p in row]
        xor_rows.append(padded(bytes((nibbles[i] << 4) | nibbles[i + 1]
                                     for i in range(0, size, 2))))
        mask = bytearray((size + 7) // 8)
        for i, p in enumerate(row):
            if p is TRANSPARENT:
                mask[i // 8] |= 0x80 >> (i % 8)
        and_rows.append(padded(bytes(mask)))
    xor_data, and_data = b"".join(xor_rows), b"".join(and_rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(xor_data) + len(and_data), 0, 0, 16, 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + colours + xor_data + and_data


def icon_file(sizes):
    images = [icon_image(draw(size)) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        directory += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return directory + b"".join(images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "resources", "Cartolux.ico")
    with open(path, "wb") as out:
        out.write(icon_file([32, 16]))


if __name__ == "__main__":
    main()
