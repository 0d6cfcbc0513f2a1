#!/usr/bin/env python3
"""Runs cartolux-cli atlas on the demo quest and the atlas test quests, and
checks the folder against the program's other commands: every listed DMap and
every map has its tiles, whose native level laid layer over layer shows the
same pixels (read by Pillow) as `render ... --format png` for the same
request, the tiles the description indexes are the files under tiles/, and
the description has the shape quest-schema.json gives and agrees with
`info --json` and `grid`."""

import base64
import json
import shutil
import struct
import sys
import zlib
from pathlib import Path

from PIL import Image

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from program_runs import Program, own_folder, parse_options  # noqa: E402

from atlas_support import make_quests, read_schema, read_written_description, schema_errors, write_atlas

# The atlas draws what render draws by default (all layers, the items, the
# doors where the grid enables them), with a transparent background.
RENDER_DEFAULTS = ["--background", "transparent"]


def grid_screens(cli, quest, *selection):
    done = cli.run("grid", cli.path(quest), *selection, "--json")
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)["proposal"]


def check_chunks(path):
    """Every chunk's CRC, read by hand: a browser refuses a chunk whose sum
    is wrong, where Pillow reads its pixels all the same."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG"
    at = 8
    while at < len(data):
        length, = struct.unpack_from(">I", data, at)
        kind = data[at + 4:at + 8]
        stored, = struct.unpack_from(">I", data, at + 8 + length)
        assert zlib.crc32(data[at + 4:at + 8 + length]) == stored, f"{path}: {kind} CRC"
        at += 12 + length
    assert kind == b"IEND", f"{path}: ends with {kind}"


def pixels(path):
    with Image.open(path) as image:
        return image.size, image.convert("RGBA").tobytes()


LAYERS = ["base", "layer1", "layer2", "doors", "layer3", "layer4", "layer5", "layer6", "items"]


def indexed_tiles(tiles):
    """Every tile the index names, with the file that holds it relative to
    the atlas (its own, or the earlier one of the same bytes its link
    names): (layer, z, x, y, file)."""
    found = []
    for layer, levels in tiles["layers"].items():
        for z, text in enumerate(levels):
            bits = base64.b64decode(text)
            columns, rows = tiles["levels"][z]["columns"], tiles["levels"][z]["rows"]
            for i in range(columns * rows):
                if i // 8 < len(bits) and bits[i // 8] >> (i % 8) & 1:
                    x, y = i % columns, i // columns
                    own = f"{layer}/{z}/{x}_{y}"
                    found.append((layer, z, x, y, tiles["links"].get(own, f"{tiles['folder']}/{own}.png")))
    return found


def stacked(folder, tiles):
    """The native level of every layer laid over each other, as RGBA bytes."""
    native = tiles["nativeLevel"]
    size = tiles["levels"][native]
    picture = Image.new("RGBA", (size["width"], size["height"]))
    side = tiles["tileSize"]
    for layer in LAYERS:
        for name, z, x, y, path in indexed_tiles(tiles):
            if name != layer or z != native:
                continue
            check_chunks(folder / path)
            with Image.open(folder / path) as tile:
                picture.alpha_composite(tile.convert("RGBA"), (x * side, y * side))
    return picture.size, picture.tobytes()


def same_pixels(stacked_pixels, rendered):
    """Equal, but where the render's PNG keys out the background's colour
    that layer 0 paints: its tile keeps that pixel opaque."""
    if stacked_pixels == rendered:
        return True
    for at in range(0, len(rendered), 4):
        a, b = stacked_pixels[at:at + 4], rendered[at:at + 4]
        if a == b or a[3] == b[3] == 0 or (b[3] == 0 and a[3] == 255 and a[:3] == b[:3]):
            continue
        return False
    return True


def check_picture(cli, quest, folder, entry, selection, scratch):
    picture = entry["picture"]
    single = scratch / "single.png"
    single.unlink(missing_ok=True)
    done = cli.run("render", cli.path(quest), *selection, *RENDER_DEFAULTS, "--format", "png",
                   "-o", cli.path(single))
    if picture is None:
        assert done.returncode == 1, f"{entry['id']}: no picture, but render gave {done.returncode}"
        return
    assert done.returncode == 0, done.stderr
    size, atlas_pixels = stacked(folder, picture["tiles"])
    assert size == (picture["width"], picture["height"]), f"{entry['id']}: {size}"
    render_size, rendered = pixels(single)
    assert size == render_size and same_pixels(atlas_pixels, rendered), \
        f"{picture['tiles']['folder']} differs from render {selection}"
    for screen in picture["screens"]:
        assert picture["firstRow"] <= screen["row"] <= picture["lastRow"], screen
        assert picture["firstColumn"] <= screen["column"] <= picture["lastColumn"], screen
        assert screen["screen"] in entry["proposed"], screen


def check_pictures_once(folder, written):
    """Each picture is described once, however many DMaps show it, and each
    one listed is some DMap's or map's."""
    texts = [json.dumps(picture, sort_keys=True) for picture in written["pictures"]]
    assert len(set(texts)) == len(texts), f"{folder}: a picture is described twice"
    named = {e["picture"] for e in written["dmaps"] + written["maps"] if e["picture"] is not None}
    assert named == set(range(len(texts))), f"{folder}: pictures {sorted(named)} of {len(texts)} named"


def check_quest(cli, quest, work):
    folder = work / ("atlas-" + quest.stem)
    shutil.rmtree(folder, ignore_errors=True)
    description = write_atlas(cli, quest, folder)
    schema = read_schema()
    written = read_written_description(folder)
    errors = schema_errors(written, schema, schema)
    assert not errors, f"{folder}/quest.js does not have the schema's shape:\n" + "\n".join(errors)
    check_pictures_once(folder, written)
    info_done = cli.run("info", cli.path(quest), "--json")
    assert info_done.returncode == 0, info_done.stderr
    info = json.loads(info_done.stdout)
    assert description["version"] == info["version"] and description["build"] == info["build"]
    assert [(d["number"], d["label"]) for d in description["dmaps"]] == \
        [(d["number"], d["label"]) for d in info["dmaps"]], "the DMaps differ from info --json"
    assert [m["number"] for m in description["maps"]] == list(range(1, info["mapCount"] + 1))
    for dmap in description["dmaps"]:
        selection = ["--dmap", f"{dmap['number']:02X}"]
        assert dmap["proposed"] == grid_screens(cli, quest, *selection), dmap["id"]
        check_picture(cli, quest, folder, dmap, selection, work)
    for entry in description["maps"]:
        selection = ["--map", str(entry["number"])]
        assert entry["proposed"] == grid_screens(cli, quest, *selection), entry["id"]
        check_picture(cli, quest, folder, entry, selection, work)
    check_tile_files(folder, description)
    pictures = sorted(p.name for p in (folder / "pictures").iterdir() if p.suffix == ".png")
    cells = sorted(p.name for p in (folder / "pictures").iterdir() if p.suffix != ".png")
    assert cells == sorted(Path(m["cells"]).name for m in description["maps"]), f"{folder}: {cells}"
    expected = []
    sprites = description["itemSprites"]
    if sprites:
        expected = sorted(expected + [Path(sprites["file"]).name])
        check_item_sheet(folder, description)
    assert pictures == expected, f"{folder}: {pictures}, expected {expected}"
    return description


def check_tile_files(folder, description):
    """The tiles the description indexes are the files under tiles/, and the
    marker lists each."""
    entries = description["dmaps"] + description["maps"]
    indexed = {path for e in entries if e["picture"] for *_, path in indexed_tiles(e["picture"]["tiles"])}
    # A picture's links are written beside its tiles too.
    indexed |= {e["picture"]["tiles"]["folder"] + "/links.txt" for e in entries
                if e["picture"] and e["picture"]["tiles"]["links"]}
    on_disk = {p.relative_to(folder).as_posix() for p in (folder / "tiles").rglob("*") if p.is_file()} \
        if (folder / "tiles").exists() else set()
    assert indexed == on_disk, f"{folder}: indexed but missing {sorted(indexed - on_disk)[:3]}, " \
        f"on disk but not indexed {sorted(on_disk - indexed)[:3]}"
    marker = set((folder / ".cartolux-atlas").read_text(encoding="utf-8").splitlines())
    assert indexed <= marker, f"{folder}: the marker leaves out {sorted(indexed - marker)[:3]}"


def check_item_sheet(folder, description):
    """The item sprite sheet: a PNG of the size described, whose cells every
    item marker and the legend name lie in it and are each used."""
    sprites = description["itemSprites"]
    path = folder / sprites["file"]
    check_chunks(path)
    size, _ = pixels(path)
    assert size == (sprites["width"], sprites["height"]), f"{path}: {size}"
    columns = sprites["columns"]
    cells = {s["item"]["cell"] for e in description["dmaps"] + description["maps"] if e["picture"]
             for s in e["picture"]["screens"] if s["item"] and s["item"]["cell"] is not None}
    legend = {item["cell"] for item in sprites["items"]}
    assert legend <= cells, f"{path}: the legend names cells no marker uses"
    assert cells == set(range(len(cells))), f"{path}: cells {sorted(cells)}"
    rows = (len(cells) + columns - 1) // columns
    assert sprites["height"] == rows * sprites["cellSize"], f"{path}: {rows} rows of cells"
    assert sprites["width"] == min(columns, len(cells)) * sprites["cellSize"], path


def check_compared(cli, work):
    """atlas --compare: its description of the schema's shape, with an old
    picture in the folder for each change that has one."""
    folder = work / "atlas-compared"
    description = write_atlas(cli, work / "compare-new.qsu", folder,
                              "--compare", cli.path(work / "compare-old.qsu"))
    schema = read_schema()
    errors = schema_errors(read_written_description(folder), schema, schema)
    assert not errors, f"{folder}/quest.js does not have the schema's shape:\n" + "\n".join(errors)
    old = [c["old"]["tiles"] for c in description["compare"]["changes"] if c["old"]]
    assert old and all((folder / path).is_file() for tiles in old for *_, path in indexed_tiles(tiles)), old
    assert all(tiles["folder"].startswith("old/tiles/") for tiles in old), old
    print(f"compared: {len(description['compare']['changes'])} changes agree with the schema")


def main():
    args = parse_options(["--cli", "--writer", "--demo-maker", "--work"], ["--cli-emulator"],
                         more=lambda parser: parser.add_argument(
                             "--quests", nargs="*",
                             default=["demo", "odd-names", "no-dmaps", "empty", "what-where", "many-items"],
                             help="the test quests to check (each run of a program under Wine is slow)"))
    cli = Program(args.cli, args.cli_emulator)
    work = own_folder(args.work, "atlas-folder-")
    try:
        quests = make_quests(Program(args.writer, args.cli_emulator),
                             Program(args.demo_maker, args.cli_emulator), work)
        for name in args.quests:
            description = check_quest(cli, quests[name], work)
            print(f"{name}: {len(description['dmaps'])} DMaps, {len(description['maps'])} maps agree")
            if name == "odd-names":
                names = [d["name"] for d in description["dmaps"]]
                assert names == ["<img src=x onerror=alert(1)> & \"quotes\"",
                                 "Caf\u00e9 / Nord\\S\u00fcd?", "   "], names
        check_compared(cli, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
