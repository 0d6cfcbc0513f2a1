#!/usr/bin/env python3
"""Holds the atlas page against quest-schema.json, the one statement of
quest.js's shape (the program's side is held by check_atlas_folder.py, which
validates what the program writes): every field the page's scripts read
through the names the schema gives its objects is in the schema, those names
are still the page's, the page takes the screen and grid sizes from the
description, the page takes the version it accepts from the schema (through
the script the build makes) and states none of its own, and the validator
the checks use refuses what it should."""

import copy
import re
import sys
from pathlib import Path

from atlas_support import read_schema, resolve, schema_errors

PAGE_FOLDER = Path(__file__).resolve().parents[2] / "atlas" / "web"
PAGE = PAGE_FOLDER / "atlas.js"
# Every script of the page; the build makes schema-version.js from its template.
PAGE_SCRIPTS = sorted(PAGE_FOLDER.glob("*.js"))
VERSION_TEMPLATE = PAGE_FOLDER / "schema-version.js.in"
IDENTIFIER = r"[A-Za-z_$][\w$]*"


def code_of(script):
    """The script without its comments and string literals, which may hold
    words joined by dots that are no reads."""
    script = re.sub(r"'(?:\\.|[^'\\\n])*'|\"(?:\\.|[^\"\\\n])*\"", "''", script)
    script = re.sub(r"/\*.*?\*/", " ", script, flags=re.S)
    return re.sub(r"//[^\n]*", " ", script)


def page_names(root):
    """The names atlas.js gives each kind of object, from x-page-names."""
    names = {}
    schemas = [root] + list(root["$defs"].values())
    for schema in schemas:
        for name in schema.get("x-page-names", []):
            names.setdefault(name, []).append(schema)
    return names


def forms(schema, root):
    """The forms a value of `schema` may take, a null left out."""
    schema = resolve(schema, root)
    if "oneOf" in schema:
        return [f for s in schema["oneOf"] for f in forms(s, root) if f.get("type") != "null"]
    return [schema]


def unknown_reads(code, root):
    """Each chain name.field.field... rooted at a page name whose field is in
    no object of that name's shapes; a chain ends its check where it reaches
    an array, a string or a number (whose methods and length follow)."""
    names = page_names(root)
    faults = []
    for match in re.finditer(rf"(?<![\w$.])({IDENTIFIER})((?:\s*\.\s*{IDENTIFIER})+)", code):
        if match.group(1) not in names:
            continue
        candidates = [f for s in names[match.group(1)] for f in forms(s, root)]
        chain = match.group(1)
        for field in re.findall(IDENTIFIER, match.group(2)):
            objects = [c for c in candidates if c.get("type") == "object"]
            if not objects or len(objects) < len(candidates):
                break  # an array or a scalar: what follows is the language's own
            chain += "." + field
            found = [p for o in objects for p in [o.get("properties", {}).get(field)] if p]
            if not found:
                faults.append(chain)
                break
            candidates = [f for p in found for f in forms(p, root)]
    return sorted(set(faults))


def check_page(root):
    codes = {path.name: code_of(path.read_text(encoding="utf-8")) for path in PAGE_SCRIPTS}
    for name, code in codes.items():
        faults = unknown_reads(code, root)
        assert not faults, f"{name} reads fields quest-schema.json does not have: {faults}"
        # The sizes come from the description's geometry, not from the page.
        repeated = re.findall(r"\b(?:256|176)\b|\b(?:8|16)\s*\*\s*(?:row|size)|[/%]\s*16\b", code)
        assert not repeated, f"{name} repeats the program's sizes: {repeated}"
    for name in page_names(root):
        assert any(re.search(rf"(?<![\w$.]){re.escape(name)}\s*\.", code) for code in codes.values()), \
            f"the schema's page name {name} is read nowhere in the page: update x-page-names"
    # The version is the schema's, written into the page by the build: no
    # script states one, and the start refuses any other.
    for name, code in codes.items():
        stated = re.findall(r"SCHEMA_VERSION\s*=(?!=)", code)
        assert not stated, f"{name} states a schema version of its own"
    template = VERSION_TEMPLATE.read_text(encoding="utf-8")
    assert re.search(r"\.SCHEMA_VERSION = @CARTOLUX_ATLAS_SCHEMA_VERSION@;", template), \
        f"{VERSION_TEMPLATE.name} does not take the version from the build"
    assert re.search(r"atlas\.schemaVersion\s*!==\s*C\.SCHEMA_VERSION", codes[PAGE.name]), \
        "atlas.js does not refuse a description of another version"

def sample(root):
    """A small description of the schema's shape: one DMap with a picture."""
    screen = {"screen": 3, "hex": "03", "row": 0, "column": 3, "map": 1, "palette": -1,
              "layers": [1], "sources": [{"layer": 1, "map": 1, "screen": 130}],
              "doors": [{"side": "top", "value": 1, "kind": "Plain", "drawn": True, "target": None}],
              "item": {"number": 1, "x": 8, "y": 8, "cell": 0}}
    tiles = {"folder": "tiles/0123456789abcdef", "tileSize": 512, "nativeLevel": 1,
             "levels": [{"width": 128, "height": 88, "columns": 1, "rows": 1},
                        {"width": 256, "height": 176, "columns": 1, "rows": 1}],
             "layers": {"base": ["AQ==", "AQ=="], "items": ["AA==", "AA=="], "layer1": ["AQ==", "AQ=="]},
             "links": {"layer1/1/0_0": "tiles/0123456789abcdef/base/1/0_0.png"}}
    picture = {"tiles": tiles, "width": 256, "height": 176, "scale": 1, "depth": 8,
               "firstRow": 0, "lastRow": 0, "firstColumn": 3, "lastColumn": 3,
               "layersDrawn": [1, 2], "doorsDrawn": True, "itemsDrawn": False,
               "screens": [screen]}
    dmap = {"id": "dmap-00", "number": 0, "hex": "00", "name": "A", "label": "00 - Dungeon - A",
            "kind": "Dungeon", "map": 1, "level": 0, "palette": 0,
            "window": {"firstColumn": 0, "columns": 8}, "proposed": [3], "picture": 0}
    return {"schemaVersion": root["properties"]["schemaVersion"]["const"], "title": "a",
            "version": 402, "build": 183, "mapCount": 1,
            "geometry": {"screenWidth": 256, "screenHeight": 176, "gridRows": 8, "gridColumns": 16,
                         "cellSize": 16},
            "deepestZoom": 4, "pictures": [picture],
            "dmaps": [dmap, dict(dmap, id="dmap-01", number=1, hex="01")], "maps": [{"id": "map-001", "number": 1, "dmaps": [0], "cells": "pictures/cells-001.js",
                      "proposed": [], "picture": None}],
            "itemSprites": {"file": "pictures/items.png", "cellSize": 16, "columns": 16, "width": 16,
                            "height": 16, "items": [{"number": 1, "cell": 0}]},
            "compare": {"title": "a-1.2", "version": 402, "build": 183, "changes": [
                {"id": "dmap-00", "kind": "dmap", "number": 0, "name": "A", "presence": "both",
                 "old": {"tiles": dict(tiles, folder="old/tiles/fedcba9876543210"), "width": 256, "height": 176, "firstRow": 0,
                         "lastRow": 0, "firstColumn": 3, "lastColumn": 3},
                 "screens": [{"screen": 3, "hex": "03", "presence": "both", "pixels": 256,
                              "causes": [{"kind": "item", "text": "item: 1 at (8, 8) -> 2 at (8, 8)"}]}]},
                {"id": "map-002", "kind": "map", "number": 2, "name": "", "presence": "old", "old": None,
                 "screens": []}]}}


def check_validator(root):
    good = sample(root)
    assert schema_errors(good, root, root) == [], schema_errors(good, root, root)

    def spoilt(change):
        description = copy.deepcopy(good)
        change(description)
        return schema_errors(description, root, root)

    cases = {
        "another version": lambda d: d.update(schemaVersion=d["schemaVersion"] + 1),
        "a field missing": lambda d: d["pictures"][0].pop("scale"),
        "a field not in the schema": lambda d: d["pictures"][0]["screens"][0].update(extra=1),
        "a number as text": lambda d: d["geometry"].update(screenWidth="256"),
        "a flag as a number": lambda d: d["pictures"][0].update(doorsDrawn=1),
        "a picture that is neither null nor a picture": lambda d: d["maps"][0].update(picture=[]),
        "a screen outside the grid": lambda d: d["dmaps"][0]["proposed"].append(128),
        "an item without its cell": lambda d: d["pictures"][0]["screens"][0]["item"].pop("cell"),
        "a sheet elsewhere": lambda d: d["itemSprites"].update(file="items.png"),
        "no word on a comparison": lambda d: d.pop("compare"),
        "a cause of no known kind": lambda d: d["compare"]["changes"][0]["screens"][0]["causes"][0].update(kind="x"),
        "an old picture's tiles outside the tiles": lambda d: d["compare"]["changes"][0]["old"]["tiles"].update(
            folder="pictures/a"),
        "a picture as one file": lambda d: d["pictures"][0].update(file="pictures/00-A.png"),
        "a layer of no known name": lambda d: d["pictures"][0]["tiles"]["layers"].update(layer7=["AA=="]),
        "a tile index not in base64": lambda d: d["pictures"][0]["tiles"]["layers"]["base"].append("A-=="),
        "a scale other than 1": lambda d: d["pictures"][0].update(scale=8),
        "a picture described again in its DMap": lambda d: d["dmaps"][1].update(picture=copy.deepcopy(d["pictures"][0])),
        "a picture at a place before the list": lambda d: d["dmaps"][1].update(picture=-1),
        "no list of pictures": lambda d: d.pop("pictures"),
        "a link from no tile's name": lambda d: d["pictures"][0]["tiles"]["links"].update(
            {"layer1/1/0": "tiles/0123456789abcdef/base/1/0_0.png"}),
        "a link to a file outside the tiles": lambda d: d["pictures"][0]["tiles"]["links"].update(
            {"layer1/1/0_0": "pictures/items.png"}),
        "a link as a number": lambda d: d["pictures"][0]["tiles"]["links"].update({"layer1/1/0_0": 1}),
    }
    for name, change in cases.items():
        assert spoilt(change), f"the validator accepts {name}"


def main():
    root = read_schema()
    check_validator(root)
    check_page(root)
    print("the page's scripts and the validator agree with quest-schema.json")
    return 0


if __name__ == "__main__":
    sys.exit(main())
