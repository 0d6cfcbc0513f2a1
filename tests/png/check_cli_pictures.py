#!/usr/bin/env python3
"""Runs cartolux-cli on the PNG tests' fixture quest and reads every PNG it
writes with Pillow: its pixels must equal the bitmap's for the same request
(8-bit: the colour-table colour of each index; 16-bit: every component a
6-bit value times 4 whose top five bits are the bitmap's), whatever the
PNG's form (a palette of the colours used, at the fewest bits, or RGB), at
scales 1 to 8, with --optimize too, and for
a batch over every DMap. With --compare-cli, a second program (the Windows
build under Wine, say) must write the same PNG bytes.
Everything is written into a folder of this run's own under --work, removed
when all is right and kept for a look otherwise."""

import io
import re
import struct
import sys
from pathlib import Path

from PIL import Image, ImageChops

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from program_runs import Program, own_folder, parse_options, report  # noqa: E402

# (options, scales); scale 8 only on one screen, to keep the pictures small.
REQUESTS = [
    (["--dmap", "0A", "--layers", "all"], [1, 2]),
    (["--dmap", "0", "--screens", "1"], [3, 8]),
    (["--map", "1", "--screens", "0-4,6,10-14,16"], [1, 2]),
    (["--map", "1", "--screens", "1"], [4, 5, 6, 7, 8]),
    (["--map", "2", "--palette", "main"], [1]),
    (["--map", "1", "--palette", "2", "--screens", "0-3"], [1]),
    # Compressed with the most effort, paletted and RGB: the same pixels.
    (["--dmap", "0A", "--layers", "all", "--optimize"], [1]),
    (["--map", "1", "--screens", "0-4,6,10-14,16", "--optimize"], [2]),
]


class Bmp:
    """A bitmap read straight from its bytes."""

    def __init__(self, path):
        data = Path(path).read_bytes()
        assert data[:2] == b"BM", f"{path}: not a bitmap"
        self.offset = struct.unpack_from("<I", data, 10)[0]
        self.width, self.height = struct.unpack_from("<ii", data, 18)
        self.bits = struct.unpack_from("<H", data, 28)[0]
        self.data = data

    def pixel(self, x, y):
        index = (self.height - 1 - y) * self.width + x
        if self.bits == 8:
            return self.data[self.offset + index]
        return struct.unpack_from("<H", self.data, self.offset + 2 * index)[0]

    def palette(self):
        table = []
        for i in range(256):
            b, g, r, _ = self.data[54 + 4 * i: 58 + 4 * i]
            table += [r, g, b]
        return table


def fewest_colours(data, image):
    """Why the PNG is not in the fewest colours' form, or None: a palette of
    the colours shown (transparency told apart) at 1, 2, 4 or 8 bits, RGB
    only beyond 256 colours."""
    depth, colour_type = data[24], data[25]
    colours = len(image.convert("RGBA").getcolors(1 << 24) or [])
    if colours > 256:
        return None if colour_type == 2 else f"{colours} colours in colour type {colour_type}"
    wanted = next(bits for bits in (1, 2, 4, 8) if colours <= 1 << bits)
    if colour_type != 3 or depth != wanted:
        return f"{colours} colours as colour type {colour_type} at {depth} bits"
    return None


# Each byte of a 5-5-5 word's high and low byte, as the top of an 8-bit
# component (its five bits times 8): red from the high byte, blue from the
# low one, green from both (their parts never overlap).
RED_OF_HIGH = bytes(((b >> 2) & 31) * 8 for b in range(256))
GREEN_OF_HIGH = bytes((b & 3) * 64 for b in range(256))
GREEN_OF_LOW = bytes((b >> 5) * 8 for b in range(256))
BLUE_OF_LOW = bytes((b & 31) * 8 for b in range(256))


def bitmap_image(bmp, scale):
    """The bitmap's picture at the scale, top row first: 8-bit, its colours;
    16-bit, each component's five bits times 8 (the least a PNG may show)."""
    size = (bmp.width, bmp.height)
    if bmp.bits == 8:
        picture = Image.frombytes("P", size, bmp.data[bmp.offset:bmp.offset + bmp.width * bmp.height])
        picture.putpalette(bmp.palette())
        picture = picture.convert("RGB")
    else:
        words = bmp.data[bmp.offset:bmp.offset + 2 * bmp.width * bmp.height]
        high, low = words[1::2], words[0::2]
        green = ImageChops.add(Image.frombytes("L", size, high.translate(GREEN_OF_HIGH)),
                               Image.frombytes("L", size, low.translate(GREEN_OF_LOW)))
        picture = Image.merge("RGB", (Image.frombytes("L", size, high.translate(RED_OF_HIGH)), green,
                                      Image.frombytes("L", size, low.translate(BLUE_OF_LOW))))
    picture = picture.transpose(Image.Transpose.FLIP_TOP_BOTTOM)
    return picture.resize((bmp.width * scale, bmp.height * scale), Image.Resampling.NEAREST)


def same_pixels(image, bmp, scale):
    """Whether every pixel is the bitmap's, as compare's loop checks them one
    by one: 8-bit, the colour; 16-bit, every component the bitmap's five bits
    times 8, plus 0 or 4."""
    shown = image.convert("RGB")
    expected = bitmap_image(bmp, scale)
    if bmp.bits == 8:
        return shown.tobytes() == expected.tobytes()
    if ImageChops.subtract(expected, shown).getbbox() is not None:
        return False  # a component below the least
    above = ImageChops.subtract(shown, expected)
    # The histogram of each band in turn, 256 counts each.
    return all(count == 0 or value % 256 in (0, 4) for value, count in enumerate(above.histogram()))


def compare(png_path, bmp, scale):
    """The first difference between the PNG and the bitmap, or None."""
    data = Path(png_path).read_bytes()
    with Image.open(io.BytesIO(data)) as image:
        image.load()
        if image.format != "PNG":
            return "not a PNG"
        if image.size != (bmp.width * scale, bmp.height * scale):
            return f"size {image.size}"
        if image.mode not in ("P", "RGB", "RGBA"):  # RGBA: a transparent background
            return f"mode {image.mode}, expected P or RGB"
        form = fewest_colours(data, image)
        if form:
            return form
        if same_pixels(image, bmp, scale):
            return None
        # Where the first difference is.
        pixels = image.convert("RGB").load()
        table = bmp.palette() if bmp.bits == 8 else None
        for y in range(image.size[1]):
            for x in range(image.size[0]):
                stored = bmp.pixel(x // scale, y // scale)
                value = pixels[x, y]
                if bmp.bits == 8:
                    if list(value) != table[3 * stored:3 * stored + 3]:
                        return f"pixel {x},{y} is {value}, the bitmap's index {stored}"
                    continue
                fields = (stored >> 10 & 31, stored >> 5 & 31, stored & 31)
                if any(c % 4 or c >> 3 != f for c, f in zip(value, fields)):
                    return f"pixel {x},{y} is {value}, the bitmap's word {stored:#06x}"
    return None


def main():
    args = parse_options(["--cli", "--fixture-writer", "--work"],
                         ["--cli-emulator", "--fixture-emulator", "--compare-cli", "--compare-emulator"])
    work = own_folder(args.work, "run-")
    cli = Program(args.cli, args.cli_emulator)
    writer = Program(args.fixture_writer, args.fixture_emulator)
    quest = work / "fixture.qsu"
    made = writer.run(writer.path(quest))
    if made.returncode != 0:
        print(f"the fixture was not written: {made.stderr}")
        print(f"kept for a look: {work}")
        return 1

    problems = []
    checked = 0

    def render(program, options, output, scale=1):
        result = program.run("render", program.path(quest), *options, "--scale", str(scale),
                             "-o", program.path(output))
        if result.returncode != 0:
            problems.append(f"{' '.join(options)} -> {output.name}: exit {result.returncode} "
                            f"{result.stderr.strip()}")
            return False
        return True

    pngs = []
    for number, (options, scales) in enumerate(REQUESTS):
        bmp_path = work / f"request-{number}.bmp"
        if not render(cli, [o for o in options if o != "--optimize"], bmp_path):
            continue
        bmp = Bmp(bmp_path)
        for scale in scales:
            png_path = work / f"request-{number}-x{scale}.png"
            if not render(cli, options, png_path, scale):
                continue
            checked += 1
            pngs.append((options, scale, png_path))
            difference = compare(png_path, bmp, scale)
            if difference:
                problems.append(f"{' '.join(options)} at scale {scale}: {difference}")

    # -o -: the PNG read from the pipe, against the bitmap of the same request.
    options, _ = REQUESTS[0]
    piped = cli.run_binary("render", cli.path(quest), *options, "-o", "-")
    piped_path = work / "piped.png"
    piped_path.write_bytes(piped.stdout)
    if piped.returncode != 0:
        problems.append(f"-o -: exit {piped.returncode} {piped.stderr.decode(errors='replace')}")
    else:
        checked += 1
        difference = compare(piped_path, Bmp(work / "request-0.bmp"), 1)
        if difference:
            problems.append(f"-o -: {difference}")

    # --background transparent: exactly the bitmap's background pixels are
    # transparent, in a paletted and in an RGB picture.
    clear_requests = [(["--map", "1", "--palette", "main", "--screens", "0,11"], 0xFC),
                      (["--map", "1", "--screens", "0,11"], 0x7C7C)]
    for number, (options, background) in enumerate(clear_requests):
        clear_path = work / f"clear-{number}.png"
        bmp_path = work / f"clear-{number}.bmp"
        if not render(cli, options, bmp_path) or \
                not render(cli, options + ["--background", "transparent"], clear_path):
            continue
        checked += 1
        pngs.append((options + ["--background", "transparent"], 1, clear_path))
        bmp = Bmp(bmp_path)
        difference = compare(clear_path, bmp, 1)
        with Image.open(clear_path) as image:
            alpha = image.convert("RGBA").getchannel("A").load()
            for y in range(bmp.height):
                for x in range(bmp.width):
                    wanted = 0 if bmp.pixel(x, y) == background else 255
                    if not difference and alpha[x, y] != wanted:
                        difference = f"pixel {x},{y} has alpha {alpha[x, y]}, expected {wanted}"
        if difference:
            problems.append(f"{' '.join(options)} --background transparent: {difference}")

    # The batch: each picture against the single bitmap of its DMap.
    batch = work / "batch"
    result = cli.run("render", cli.path(quest), "--all-dmaps", "--output-dir", cli.path(batch),
                     "--format", "png", "--layers", "1,2")
    if result.returncode != 0:
        problems.append(f"--all-dmaps: exit {result.returncode} {result.stderr.strip()}")
    written = [line[:-len(" written")] for line in result.stdout.splitlines()
               if line.endswith(" written")]
    names = sorted(re.split(r"[\\/]", path)[-1] for path in written)
    expected = ["00-Overworld.png", "03-Cave_1_ _big_ __.png", "07-Second map.png", "0A-Grotto.png"]
    if names != expected:
        problems.append(f"--all-dmaps wrote {names}, expected {expected}")
    for name in names:
        dmap = name[:2]
        bmp_path = work / f"dmap-{dmap}.bmp"
        if render(cli, ["--dmap", dmap, "--layers", "1,2"], bmp_path):
            checked += 1
            difference = compare(batch / name, Bmp(bmp_path), 1)
            if difference:
                problems.append(f"batch picture {name}: {difference}")

    if args.compare_cli:
        other = Program(args.compare_cli, args.compare_emulator)
        other_batch = work / "other-batch"
        result = other.run("render", other.path(quest), "--all-dmaps", "--output-dir",
                           other.path(other_batch), "--format", "png", "--layers", "1,2")
        if result.returncode != 0:
            problems.append(f"other --all-dmaps: exit {result.returncode} {result.stderr.strip()}")
        for name in names:
            checked += 1
            if not (other_batch / name).is_file() or \
                    (other_batch / name).read_bytes() != (batch / name).read_bytes():
                problems.append(f"batch picture {name}: the two programs' PNGs differ")
        for options, scale, png_path in pngs:
            other_path = png_path.with_name("other-" + png_path.name)
            if render(other, options, other_path, scale):
                checked += 1
                if other_path.read_bytes() != png_path.read_bytes():
                    problems.append(f"{' '.join(options)} at scale {scale}: the two programs' "
                                    "PNGs differ")

    return report(problems, checked, "pictures", work)


if __name__ == "__main__":
    sys.exit(main())
