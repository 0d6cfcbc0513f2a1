#!/usr/bin/env python3
"""Opens atlases written by cartolux-cli from file:// in headless Chromium
(Selenium and Debian's chromedriver) and uses the viewer as a person would, in
one browser at 1280 x 800 and one in a phone's emulation (390 x 844, touch,
twice the pixel density): the first DMap's picture fitted to the map,
another DMap or map chosen, the grid with its labels, a screen's details on
hover and tap, fragment links, every action by keyboard, the view's place
after each switch (scale 8 too), the whole map on the first press, the focus
ring on every control, labels that never overlap nor hide under a control,
the phone's layout and details sheet, the list's filter, the printed sheet,
and axe-core (npm's copy) finding no violation in four states on each size;
the item markers and legend showing each item's picture from the sprite
sheet (pixel for pixel on the desktop), or its badge where it has none;
a quest.js of another version, or none, refused with a message. The browser's
console must stay free of errors. Keeps a screenshot of each
size as an artefact (--screenshot-dir)."""

import argparse
import base64
import io
import shutil
import sys
import tempfile
import time
from pathlib import Path

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

from atlas_support import Program, control, find_controls, make_quests, write_atlas

DESKTOP = (1280, 800)
# The controls, by their role and accessible name, as a screen reader finds them.
GRID = ("checkbox", "Screen grid G")
WHOLE_MAP = ("button", "Whole map")
PICTURES = ("combobox", "Map")
PHONE = (390, 844)
AXE = Path(__file__).resolve().parents[2] / "web" / "node_modules" / "axe-core" / "axe.min.js"


def start_browser(chromedriver, profile, phone):
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", f"--user-data-dir={profile}"):
        options.add_argument(argument)
    if phone:
        options.add_experimental_option("mobileEmulation", {"deviceMetrics": {
            "width": PHONE[0], "height": PHONE[1], "pixelRatio": 2.0, "touch": True}})
    else:
        options.add_argument(f"--window-size={DESKTOP[0]},{DESKTOP[1]}")
        options.add_argument("--force-device-scale-factor=1")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(chromedriver), options=options)


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def wait_until(check, message, seconds=5):
    end = time.time() + seconds
    while time.time() < end:
        if check():
            return
        time.sleep(0.05)
    raise AssertionError(message)


# From a tile of the level shown: its place in the picture from its name
# (FOLDER/LAYER/Z/X_Y, whichever file it shows), its size on the screen from its box.
PICTURE_PLACE = """
const pane = document.querySelector('.leaflet-atlas-new-pane');
const tiles = pane ? [...pane.querySelectorAll('img')].filter(i => i.complete && i.naturalWidth > 0) : [];
if (!tiles.length) return null;
const level = i => Number(i.parentElement.style.zIndex);
const tile = tiles.reduce((a, b) => level(b) > level(a) ? b : a);
const m = /^(tiles\/[0-9a-f]{16})\/[a-z0-9]+\/(\d+)\/(\d+)_(\d+)$/.exec(tile.dataset.tile);
const atlas = window.cartoluxAtlas;
const described = atlas.dmaps.concat(atlas.maps).map(e => e.picture).find(p => p && p.tiles.folder === m[1]);
const r = tile.getBoundingClientRect();
const scale = r.width / described.tiles.tileSize * Math.pow(2, Number(m[2]) - described.tiles.nativeLevel);
return {src: m[1], stamped: tile.src.includes('?g='), natural: [described.width, described.height], scale: scale,
        drawn: [described.width * scale, described.height * scale],
        left: r.left - Number(m[3]) * r.width, top: r.top - Number(m[4]) * r.height};
"""


class Viewer:
    def __init__(self, driver, folder):
        self.driver = driver
        self.folder = Path(folder)
        self.url = (folder / "index.html").resolve().as_uri()
        self.controls = {}

    def open(self, fragment=""):
        # A blank page first, so that a fragment alone still loads the page anew.
        self.driver.get("about:blank")
        self.driver.get(self.url + fragment)
        self.wait_for_picture()

    def control(self, role, name):
        """The control, looked up once per page load: the browser builds its
        whole accessibility tree for each look."""
        key = (self.js("return performance.timeOrigin;"), role, name)
        if key not in self.controls:
            self.controls[key] = control(self.driver, role, name)
        return self.controls[key]

    def shown(self, role, name):
        """Whether a control of `role` named `name` is there for the user."""
        return bool(find_controls(self.driver, role, name))

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def wait_for_picture(self):
        """Until every tile asked for has loaded (none fails: each is in the index)."""
        WebDriverWait(self.driver, 10).until(lambda d: d.execute_script(
            "const tiles = [...document.querySelectorAll('.leaflet-atlas-new-pane img')];"
            "return !document.querySelector('.atlas-ground') ||"
            " tiles.length > 0 && tiles.every(i => i.complete && i.naturalWidth > 0);"))

    def wait_for_zoom(self):
        """Until a zoom's animation has ended."""
        WebDriverWait(self.driver, 10).until(lambda d: d.execute_script(
            "return !document.querySelector('.leaflet-zoom-anim');"))

    def picture(self):
        """The shown picture as its tiles place it: its tiles' folder, its
        natural and drawn size, and its place, read from a loaded tile of the
        level shown (the one whose container is on top)."""
        self.wait_for_picture()
        return self.js(PICTURE_PLACE)

    def map_rect(self):
        return self.js("const r = document.getElementById('map').getBoundingClientRect();"
                       "return {left: r.left, top: r.top, width: r.width, height: r.height};")

    def labels(self):
        """The grid labels shown: their text and place."""
        return self.js(
            "return [...document.querySelectorAll('.screen-label')]"
            ".filter(e => e.offsetParent && getComputedStyle(e).display !== 'none').map(e => {"
            " const r = e.getBoundingClientRect();"
            " return {text: e.textContent, left: r.left, top: r.top, right: r.right, bottom: r.bottom}; });")

    def label_texts(self):
        return [label["text"] for label in self.labels()]

    def rects(self, selector):
        return self.js(
            "return [...document.querySelectorAll(arguments[0])].map(e => {"
            " const r = e.getBoundingClientRect();"
            " return {left: r.left, top: r.top, right: r.right, bottom: r.bottom}; });", selector)

    def details(self):
        return self.driver.find_element(By.ID, "details-body").text

    def fragment(self):
        return self.js("return location.hash;")

    def choose(self, entry_id):
        Select(self.control(*PICTURES)).select_by_value(entry_id)
        self.wait_for_picture()

    def point_of(self, description_picture, row, column):
        """The window point at the middle of grid cell (row, column)."""
        shown = self.picture()
        scale = shown["drawn"][0] / description_picture["width"] * description_picture["scale"]
        x = shown["left"] + ((column - description_picture["firstColumn"]) + 0.5) * 256 * scale
        y = shown["top"] + ((row - description_picture["firstRow"]) + 0.5) * 176 * scale
        return x, y

    def hover_screen(self, description_picture, row, column):
        x, y = self.point_of(description_picture, row, column)
        body = self.driver.find_element(By.TAG_NAME, "body")
        size = body.size
        ActionChains(self.driver).move_to_element_with_offset(
            body, int(x - size["width"] / 2), int(y - size["height"] / 2)).perform()

    def tap(self, x, y):
        """A finger's tap, as the touch screen sends it."""
        point = [{"x": x, "y": y}]
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def key(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def console_errors(self):
        return [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]

    def axe_violations(self):
        if not self.js("return !!window.axe;"):
            self.js(AXE.read_text(encoding="utf-8"))
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            # No preload: it would fetch the stylesheets, which a file:// page may not.
            "axe.run(document, {resultTypes: ['violations'], preload: false})"
            ".then(r => done(r.violations.map(v => v.id + ': ' + v.nodes.map(n => n.target).join(' '))))"
            ".catch(e => done(['axe failed: ' + e]));")


def check_axe(viewer, state):
    violations = viewer.axe_violations()
    expect(not violations, f"axe-core, {state}: {violations}")


def expect_whole(viewer, entry, what):
    """The whole picture in the map, centred, as large as the zoom's steps allow."""
    shown, area = viewer.picture(), viewer.map_rect()
    expect(shown["src"] == entry["picture"]["tiles"]["folder"], f"{what}: shows {shown['src']}")
    width, height = shown["drawn"]
    expect(width <= area["width"] + 1 and height <= area["height"] + 1,
           f"{what}: {shown['drawn']} does not fit {area}")
    expect(width >= area["width"] / 1.2 - 1 or height >= area["height"] / 1.2 - 1,
           f"{what}: {shown['drawn']} is far smaller than {area}")
    centre = (shown["left"] + width / 2, shown["top"] + height / 2)
    expected = (area["left"] + area["width"] / 2, area["top"] + area["height"] / 2)
    expect(abs(centre[0] - expected[0]) <= 1 and abs(centre[1] - expected[1]) <= 1,
           f"{what}: centred at {centre}, not {expected}")


def press_whole_map(viewer, phone):
    if phone:
        open_menu(viewer)
    viewer.control(*WHOLE_MAP).click()
    if phone:
        close_menu(viewer)


def open_menu(viewer):
    if not viewer.shown(*WHOLE_MAP):
        viewer.control("button", "Menu").click()
    wait_until(lambda: viewer.shown(*WHOLE_MAP), "the menu does not open")


def close_menu(viewer):
    if viewer.shown(*WHOLE_MAP):
        viewer.control("button", "Menu").click()


def map_of(entry):
    return entry["map"] if entry["id"].startswith("dmap-") else entry["number"]


def centre_cell(viewer, entry):
    """The grid pixel (x, y over the whole grid of the map) at the map's centre, and the zoom."""
    shown, area = viewer.picture(), viewer.map_rect()
    picture = entry["picture"]
    x = (area["left"] + area["width"] / 2 - shown["left"]) / shown["scale"] + picture["firstColumn"] * 256
    y = (area["top"] + area["height"] / 2 - shown["top"]) / shown["scale"] + picture["firstRow"] * 176
    return x, y, shown["scale"]


def kept_centre(viewer, entry, was):
    """Where a view kept from `was` (a centre_cell) lands on `entry`'s picture:
    the same grid pixel, but for the pan's limits (the picture and half of it
    around), which hold the view in."""
    area, picture, scale = viewer.map_rect(), entry["picture"], was[2]
    kept = []
    for centre, first, size, view in ((was[0], picture["firstColumn"] * 256, picture["width"], area["width"]),
                                      (was[1], picture["firstRow"] * 176, picture["height"], area["height"])):
        low, high, half = first - size / 2, first + size * 1.5, view / 2 / scale
        kept.append((low + high) / 2 if 2 * half >= high - low else min(max(centre, low + half), high - half))
    return kept


def check_landing(atlases, viewer_of, phone):
    """The view's place after each switch: another DMap of the same map at the
    same place and zoom, another map whole; and on the first press of "Whole
    map", Home and 1."""
    sequences = [
        ("demo", ["dmap-02", "dmap-03", "dmap-02", "dmap-00", "dmap-02", "map-001", "map-003", "map-002"]),
        ("odd-names", ["dmap-02", "dmap-00", "dmap-01", "map-001"]),
        ("wide", ["dmap-00", "map-001"]),
    ]
    kept = 0
    for name, ids in sequences:
        description = atlases[name]
        by_id = {e["id"]: e for e in description["dmaps"] + description["maps"]}
        viewer = viewer_of(name)
        viewer.open(f"#view={ids[0]}")
        expect_whole(viewer, by_id[ids[0]], f"{name}: opening {ids[0]}")
        for before, after in zip(ids, ids[1:]):
            was = centre_cell(viewer, by_id[before])
            viewer.choose(after)
            what = f"{name}: {before} to {after}"
            if map_of(by_id[before]) == map_of(by_id[after]):
                now = centre_cell(viewer, by_id[after])
                expected = kept_centre(viewer, by_id[after], was)
                # Within a picture pixel, or a screen pixel where the view is smaller.
                near = max(1, 1 / now[2])
                expect(all(abs(a - b) <= near for a, b in zip(expected, now[:2])) and abs(was[2] - now[2]) < 1e-6,
                       f"{what}: the view moved from {was} to {now}, not {expected}")
                kept += 1
            else:
                expect(viewer.picture()["src"] == by_id[after]["picture"]["tiles"]["folder"], what)
                expect_whole(viewer, by_id[after], what)
        for entry_id in ids[:2]:
            viewer.choose(entry_id)
            press_whole_map(viewer, phone)
            expect_whole(viewer, by_id[entry_id], f"{name} {entry_id}: Whole map, first press")
            viewer.choose(ids[-1])
            viewer.choose(entry_id)
            viewer.driver.find_element(By.ID, "map").send_keys(Keys.HOME)
            expect_whole(viewer, by_id[entry_id], f"{name} {entry_id}: Home, first press")
            viewer.driver.find_element(By.ID, "map").send_keys("1")
            shown = viewer.picture()
            expect(abs(shown["drawn"][0] - by_id[entry_id]["picture"]["width"]) < 1,
                   f"{name} {entry_id}: 1 gives {shown['drawn']}")
    expect(kept > 0, "no switch between DMaps of one map")
    # A link lands its picture pixel at the map's centre, at its zoom (where
    # the picture draws something: no tile shows what draws nothing).
    viewer = viewer_of("demo")
    viewer.open("#view=map-002&zoom=2&x=700&y=300")
    shown, area = viewer.picture(), viewer.map_rect()
    expect(abs(shown["drawn"][0] - 2 * 2304) < 1, f"link: drawn {shown['drawn']}")
    centre_x = (area["left"] + area["width"] / 2 - shown["left"]) / 2
    centre_y = (area["top"] + area["height"] / 2 - shown["top"]) / 2
    expect(abs(centre_x - 700) <= 1 and abs(centre_y - 300) <= 1, f"link: centre at {centre_x}, {centre_y}")


def map_shot(viewer):
    """The map's pixels on the screen, as RGB."""
    with Image.open(io.BytesIO(viewer.driver.find_element(By.ID, "map").screenshot_as_png)) as shot:
        return shot.convert("RGB")


def check_first_view(viewer, entry):
    """The first view (the whole picture) and one at natural size ask for the
    tiles in view alone, each of them there; at the deepest zoom each picture
    pixel is a crisp block of 16 x 16."""
    picture = entry["picture"]
    for zoom in ("", "&zoom=1"):
        viewer.open(f"#view={entry['id']}{zoom}")
        area = viewer.map_rect()
        tiles = viewer.js(
            "return [...document.querySelectorAll('.leaflet-atlas-new-pane img')].map(i => {"
            " const r = i.getBoundingClientRect(); return {src: i.src, ok: i.complete && i.naturalWidth > 0,"
            " left: r.left, top: r.top, right: r.right, bottom: r.bottom}; });")
        asked = viewer.js("return performance.getEntriesByType('resource').map(e => e.name)"
                          ".filter(n => n.includes('/tiles/'));")
        expect(tiles and all(t["ok"] for t in tiles), f"tiles not loaded: {[t['src'] for t in tiles if not t['ok']]}")
        outside = [t["src"] for t in tiles if t["right"] <= area["left"] or t["left"] >= area["left"] + area["width"]
                   or t["bottom"] <= area["top"] or t["top"] >= area["top"] + area["height"]]
        expect(not outside, f"tiles out of view{zoom}: {outside}")
        expect(set(asked) <= {t["src"] for t in tiles},
               f"asked for tiles not shown{zoom}: {set(asked) - {t['src'] for t in tiles}}")
        native = picture["tiles"]["levels"][picture["tiles"]["nativeLevel"]]
        if zoom and picture["width"] > area["width"]:
            every = sum(1 for name in picture["tiles"]["layers"] for _ in range(native["columns"] * native["rows"]))
            expect(len(tiles) < every, f"{len(tiles)} tiles for a part of the picture")
    # The deepest zoom: native tiles drawn 16 times larger, not smoothed.
    viewer.open(f"#view={entry['id']}&zoom=16&x=100&y=60")
    shown = viewer.picture()
    expect(abs(shown["scale"] - 16) < 1e-6, f"deepest zoom: {shown['scale']} screen pixels a picture pixel")
    smoothing = viewer.js("return getComputedStyle(document.querySelector('.atlas-tiles img')).imageRendering;")
    expect(smoothing == "pixelated", f"the tiles are drawn with {smoothing}")
    shot = map_shot(viewer)
    ratio = viewer.js("return devicePixelRatio;")
    left, top = (shown["left"] - area["left"]) * ratio, (shown["top"] - area["top"]) * ratio
    side = round(16 * ratio)
    blocks = 0
    # Around the centre, clear of the controls.
    first = (int((shot.width / 2 - left) // side) - 10, int((shot.height / 2 - top) // side) - 8)
    for bx in range(first[0], first[0] + 20):
        for by in range(first[1], first[1] + 16):
            x0, y0 = round(left + side * bx), round(top + side * by)
            if not (0 <= x0 and x0 + side <= shot.width and 0 <= y0 and y0 + side <= shot.height):
                continue
            colours = {shot.getpixel((x0 + dx, y0 + dy)) for dx in range(1, side - 1) for dy in range(1, side - 1)}
            expect(len(colours) == 1, f"deepest zoom: block {bx}, {by} holds {len(colours)} colours")
            blocks += 1
    expect(blocks > 50, f"only {blocks} blocks checked")


def check_switch_asks_its_view(viewer, description):
    """A switch to another map asks for the tiles of its own view alone, none
    of those the view before would show of it."""
    first = description["dmaps"][0]
    other = next(e for e in description["dmaps"] + description["maps"]
                 if e["picture"] and map_of(e) != map_of(first))
    # Far out, at a place where the other picture draws a screen: its tiles
    # there exist, at another level than its whole picture's.
    drawn = other["picture"]["screens"][0]
    x = (drawn["column"] - other["picture"]["firstColumn"]) * 256 + 128
    y = (drawn["row"] - other["picture"]["firstRow"]) * 176 + 88
    expect(x < first["picture"]["width"] and y < first["picture"]["height"], f"{x}, {y} is not on {first['id']}")
    viewer.open(f"#view={first['id']}&zoom=0.25&x={x}&y={y}")
    # Every tile put on the map, loaded or not (a page from the disk has no timings of its files).
    viewer.js("window.tilesMade = []; new MutationObserver(changes => changes.forEach(c => c.addedNodes.forEach(n => {"
              " if (n.nodeType === 1) tilesMade.push(...[n, ...n.querySelectorAll('img')]"
              ".filter(i => i.tagName === 'IMG').map(i => i.src)); })))"
              ".observe(document.getElementById('map'), {childList: true, subtree: true});")
    viewer.choose(other["id"])
    expect_whole(viewer, other, f"{first['id']} at 1/4 x to {other['id']}")
    shown = set(viewer.js("return [...document.querySelectorAll('.leaflet-atlas-new-pane img')].map(i => i.src);"))
    asked = set(viewer.js("return tilesMade;"))
    expect(asked and asked <= shown, f"{first['id']} to {other['id']}: {len(asked - shown)} tiles asked for unshown")


def check_layers(viewer, entry, phone):
    """Each drawn layer's box takes its tiles away and gives them back, as
    the address keeps; the item markers and the legend go with the items."""
    # At a whole pixel, which the address keeps as it is.
    viewer.open(f"#view={entry['id']}&items=1&zoom=1&x=560&y=300")
    before = map_shot(viewer)
    for label, name, address in (("Layer 1", "layer1", "&l1=0"), ("Items drawn", "items", "&id=0"),
                                 ("Layer 0", "base", "&l0=0")):
        if phone:
            open_menu(viewer)
        box = viewer.control("checkbox", label)
        expect(box.is_selected(), f"{label} starts off")
        expect(count(viewer, f".atlas-layer-{name} img") > 0, f"{label}: no tiles shown")
        box.click()
        if phone:
            close_menu(viewer)
        wait_until(lambda: count(viewer, f".atlas-layer-{name} img") == 0, f"{label} off: its tiles stay")
        expect(address in viewer.fragment(), f"{label} off: {viewer.fragment()}")
        expect(map_shot(viewer) != before, f"{label} off: the map looks the same")
        if name == "items":
            expect(count(viewer, ".item-marker") == 0, "items off: the markers stay")
            expect(not viewer.driver.find_element(By.ID, "legend").is_displayed(), "items off: the legend stays")
            check_axe(viewer, ("phone" if phone else "desktop") + ", the items' layer off")
        viewer.open(viewer.fragment())
        expect(count(viewer, f".atlas-layer-{name} img") == 0, f"{label} off is not kept by the address")
        if phone:
            open_menu(viewer)
        viewer.control("checkbox", label).click()
        if phone:
            close_menu(viewer)
        viewer.wait_for_picture()
        expect(address not in viewer.fragment(), f"{label} on again: {viewer.fragment()}")
    expect(map_shot(viewer) == before, "the layers on again do not give the picture back")
    expect(count(viewer, ".item-marker") > 0, "items on again: no markers")
    check_overlays_together(viewer, entry, phone, before)


OVERLAYS = ("checkbox", "Layers 1 to 6")


def checked_state(viewer, phone, role, name):
    """A control's checked state as a screen reader hears it: true, false or
    mixed (on a phone, in the menu opened for it)."""
    if phone:
        open_menu(viewer)
    nodes = viewer.driver.execute_cdp_cmd("Accessibility.queryAXTree", {
        "nodeId": viewer.driver.execute_cdp_cmd("DOM.getDocument", {"depth": 0})["root"]["nodeId"],
        "role": role, "accessibleName": name})["nodes"]
    states = [p["value"]["value"] for n in nodes for p in n.get("properties", []) if p["name"] == "checked"]
    if phone:
        close_menu(viewer)
    expect(len(states) == 1, f"{name}: checked states {states}")
    return states[0]


def click_box(viewer, phone, role, name):
    if phone:
        open_menu(viewer)
    viewer.control(role, name).click()
    if phone:
        close_menu(viewer)


def check_overlays_together(viewer, entry, phone, before):
    """One box turns layers 1 to 6 off and on at once, as the address keeps:
    off, the map is exactly the atlas written with --layers none (beside this
    one as demo-no-overlays) in the same view; a single layer's box makes it
    mixed."""
    fragment = viewer.fragment()
    overlays = [f"layer{n}" for n in range(1, 7)]
    shown = lambda: {name for name in overlays if count(viewer, f".atlas-layer-{name} img") > 0}
    expect(checked_state(viewer, phone, *OVERLAYS) == "true", "layers 1 to 6 do not start on")
    in_view = shown()
    expect(in_view and count(viewer, ".atlas-layer-base img") > 0, f"{fragment}: no overlay tiles in view")
    names = lambda hash: set(hash.lstrip("#").split("&"))
    reference = Viewer(viewer.driver, viewer.folder.parent / "demo-no-overlays")
    reference.open(fragment)
    without = map_shot(reference)
    expect(without != before, "the view shows no overlay pixel")
    viewer.open(fragment)

    click_box(viewer, phone, "checkbox", "Layer 3")
    expect(checked_state(viewer, phone, *OVERLAYS) == "mixed", "one layer off: layers 1 to 6 are not mixed")
    click_box(viewer, phone, *OVERLAYS)
    viewer.wait_for_picture()
    expect(checked_state(viewer, phone, *OVERLAYS) == "true" and viewer.fragment() == fragment,
           f"mixed, pressed: not all on ({viewer.fragment()})")
    expect(map_shot(viewer) == before, "layers 1 to 6 on again do not give the picture back")

    click_box(viewer, phone, *OVERLAYS)
    wait_until(lambda: not shown(), f"layers 1 to 6 off: {shown()} stay")
    expect(checked_state(viewer, phone, *OVERLAYS) == "false", "layers 1 to 6 off: the box is not clear")
    expect(all(checked_state(viewer, phone, "checkbox", f"Layer {n}") == "false" for n in range(1, 7)),
           "layers 1 to 6 off: a single layer's box stays on")
    expect(names(viewer.fragment()) == names(fragment) | {"ov=0"}, f"layers 1 to 6 off: {viewer.fragment()}")
    expect(map_shot(viewer) == without, "layers 1 to 6 off: the map is not the atlas without overlays")
    viewer.open(viewer.fragment())
    expect(not shown() and checked_state(viewer, phone, *OVERLAYS) == "false", "layers 1 to 6 off is not kept by the address")
    expect(map_shot(viewer) == without, "layers 1 to 6 off, reopened: not the atlas without overlays")

    click_box(viewer, phone, "checkbox", "Layer 1")
    viewer.wait_for_picture()
    expect(checked_state(viewer, phone, *OVERLAYS) == "mixed", "one layer on: layers 1 to 6 are not mixed")
    expect(names(viewer.fragment()) == names(fragment) | {f"l{n}=0" for n in range(2, 7)},
           f"one layer on: {viewer.fragment()}")
    click_box(viewer, phone, *OVERLAYS)
    viewer.wait_for_picture()
    expect(shown() == in_view, f"layers 1 to 6 on: {shown()}, not {in_view}")
    expect(viewer.fragment() == fragment and map_shot(viewer) == before, "layers 1 to 6 on: not the picture")


def check_demo(viewer, description):
    first, second = description["dmaps"][0], description["dmaps"][1]
    viewer.open()
    expect_whole(viewer, first, "the first picture")
    check_first_view(viewer, first)
    check_switch_asks_its_view(viewer, description)
    check_axe(viewer, "desktop, at the start")

    viewer.choose(second["id"])
    expect(viewer.picture()["src"] == second["picture"]["tiles"]["folder"], "the DMap did not change")
    map_entry = description["maps"][1]
    viewer.choose(map_entry["id"])
    viewer.control(*GRID).click()
    wait_until(lambda: viewer.label_texts(), "no labels on a map's grid")
    expect(not viewer.rects(".screen-window"), "a map has no DMap window to mark")
    viewer.control(*GRID).click()

    # The grid on and off, with the label of a known screen.
    viewer.choose(first["id"])
    grid = viewer.control(*GRID)
    expect(not grid.is_selected() and viewer.label_texts() == [], "the grid starts off")
    grid.click()
    known = first["picture"]["screens"][0]
    wait_until(lambda: known["hex"] in viewer.label_texts(), f"no label {known['hex']} with the grid on")
    expect("grid=1" in viewer.fragment(), "the fragment does not hold the grid")
    grid.click()
    wait_until(lambda: viewer.label_texts() == [], "labels stay with the grid off")

    # Hovering a screen outlines it and shows its details, unannounced.
    pointed = first["picture"]["screens"][1]
    viewer.hover_screen(first["picture"], pointed["row"], pointed["column"])
    wait_until(lambda: viewer.details().startswith("Screen " + pointed["hex"]),
               f"hover: details {viewer.details()!r}")
    expect(f"Map\n{pointed['map']}" in viewer.details(), viewer.details())
    expect(len(viewer.rects(".screen-hover")) == 1, "the screen under the pointer is not outlined")
    expect(viewer.js("return document.getElementById('status').textContent;") == "",
           "a pointer's passing is announced")
    expect(viewer.js("return document.querySelectorAll('[aria-live]').length;") == 1,
           "more than the status is a live region")

    # A link to a screen of a DMap at 4 x reopens there.
    third = description["dmaps"][2]
    target = third["picture"]["screens"][0]
    viewer.open(f"#view={third['id']}&zoom=4&grid=1&screen={target['hex']}")
    shown = viewer.picture()
    expect(shown["src"] == third["picture"]["tiles"]["folder"], "the link did not open its DMap")
    expect(round(shown["drawn"][0]) == 4 * third["picture"]["width"], f"zoom: {shown['drawn']}")
    expect(viewer.control(*GRID).is_selected(), "the link's grid is off")
    expect(viewer.details().startswith("Screen " + target["hex"]), viewer.details())
    expect(viewer.js("return document.getElementById('status').textContent;").startswith(
        "Screen " + target["hex"]), "choosing a screen is not announced")
    check_axe(viewer, "desktop, a screen chosen at 4 x with the grid")
    recorded = viewer.fragment()
    before = viewer.picture()
    viewer.open(recorded)
    after = viewer.picture()
    expect(viewer.fragment() == recorded, f"{viewer.fragment()} after opening {recorded}")
    expect(abs(after["left"] - before["left"]) < 2 and abs(after["top"] - before["top"]) < 2,
           "the recorded view did not reopen at the same place")

    # A link to a screen the picture does not hold says so.
    viewer.open(f"#view={third['id']}&screen=7F")
    expect("Screen 7F is not on this picture" in viewer.details(), viewer.details())

    check_layers(viewer, first, False)
    check_details(viewer, description)
    check_keyboard(viewer, description)
    check_labels(viewer, description, DESKTOP)
    check_window(viewer, description)
    check_print(viewer, description)


def check_details(viewer, description):
    """Each door says whether it is drawn."""
    for entry in description["dmaps"] + description["maps"]:
        picture = entry["picture"]
        doors = [s for s in (picture["screens"] if picture else []) if s["doors"]]
        if not doors:
            continue
        screen = doors[0]
        viewer.open(f"#view={entry['id']}&screen={screen['hex']}")
        lines = viewer.js("return [...document.querySelectorAll('#details-body dd[data-row=doors] li')].map(l => l.textContent);")
        word = "drawn" if picture["doorsDrawn"] else "not drawn"
        expect(len(lines) == len(screen["doors"]) and all(line.endswith(", " + word) for line in lines),
               f"{entry['id']} {screen['hex']}: doors {lines}")
        return
    raise AssertionError("the demo has no screen with doors")


def focus_ring(viewer):
    return viewer.js(
        "const s = getComputedStyle(document.activeElement);"
        "return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2 || s.boxShadow !== 'none';")


def tab_round(viewer, most=200):
    """Tab from the page's start until the focus comes round to the first
    element it reached: each element focused, and whether it showed a ring."""
    viewer.js("document.activeElement.blur();")
    reached = []
    for _ in range(most):
        viewer.key(Keys.TAB)
        focused = viewer.driver.switch_to.active_element
        if reached and focused == reached[0][0]:
            return reached
        reached.append((focused, focus_ring(viewer)))
    raise AssertionError(f"Tab does not come round in {most} presses")


def check_keyboard(viewer, description):
    """Every action without a mouse, and a focus ring on every control."""
    driver = viewer.driver
    first = description["dmaps"][0]
    viewer.open()
    body = driver.find_element(By.TAG_NAME, "body")
    body.send_keys("g")
    wait_until(lambda: viewer.control(*GRID).is_selected(), "G does not turn the grid on")
    body.send_keys("g")
    wait_until(lambda: not viewer.control(*GRID).is_selected(), "G does not turn it off")

    # Tab through the page, once round: each control shows its ring, the map and its zoom buttons too.
    controls = {name: viewer.control(role, name) for role, name in (
        PICTURES, GRID, ("checkbox", "Only what is drawn"), WHOLE_MAP, ("button", "1 : 1"),
        ("textbox", "Screen"), ("searchbox", "Find /"), ("button", "Keys ?"),
        ("button", "Zoom in"), ("button", "Zoom out"))}
    controls["the map"] = driver.find_element(By.ID, "map")
    rings = tab_round(viewer)
    for name, element in controls.items():
        ring = next((ring for focused, ring in rings if focused == element), None)
        expect(ring is not None, f"Tab never reaches {name}")
        expect(ring, f"{name} shows no focus ring")

    listing = viewer.control(*PICTURES)
    listing.send_keys(Keys.ARROW_DOWN)
    wait_until(lambda: viewer.picture()["src"] != first["picture"]["tiles"]["folder"],
               "the arrow key on the list does not change the picture")
    viewer.wait_for_picture()

    known = description["dmaps"][1]["picture"]["screens"][0]
    field = viewer.control("textbox", "Screen")
    field.clear()
    field.send_keys(known["hex"], Keys.ENTER)
    wait_until(lambda: viewer.details().startswith("Screen " + known["hex"]),
               f"typing a screen: {viewer.details()!r}")
    expect("screen=" + known["hex"] in viewer.fragment(), viewer.fragment())

    # Arrows move the chosen screen; with none chosen they pan.
    the_map = driver.find_element(By.ID, "map")
    picture = description["dmaps"][1]["picture"]
    right = "%02X" % (known["screen"] + 1) if known["column"] < picture["lastColumn"] else None
    if right:
        the_map.send_keys(Keys.ARROW_RIGHT)
        wait_until(lambda: "screen=" + right in viewer.fragment(), f"arrow right: {viewer.fragment()}")
        expect(viewer.details().startswith("Screen " + right), viewer.details())
    the_map.send_keys(Keys.ESCAPE)
    wait_until(lambda: "screen=" not in viewer.fragment(), "Esc does not let the screen go")
    # "+" (Shift and "=" on most keyboards) is one step, as "=" and "-" are.
    zoom = lambda: float(viewer.fragment().split("zoom=")[1].split("&")[0])
    for key, factor in (("+", 2), ("-", 0.5), ("=", 2)):
        was = zoom()
        the_map.send_keys(key)
        viewer.wait_for_zoom()
        wait_until(lambda: zoom() != was, f"{key} does not zoom")
        expect(abs(zoom() / (was * factor) - 1) < 0.01, f"{key}: zoom {was} to {zoom()}, not one step")
    before = viewer.picture()
    recorded = viewer.fragment()
    the_map.send_keys(Keys.ARROW_RIGHT)
    # The fragment changes once the pan has ended.
    wait_until(lambda: viewer.fragment() != recorded, "an arrow does not pan")
    expect(viewer.picture()["left"] < before["left"] - 10, "an arrow pans the wrong way")

    width = viewer.picture()["drawn"][0]
    the_map.send_keys("=")
    wait_until(lambda: viewer.picture()["drawn"][0] > 1.5 * width, "+ does not zoom in")
    viewer.wait_for_zoom()
    the_map.send_keys(Keys.HOME)
    wait_until(lambda: viewer.picture()["drawn"][0] <= DESKTOP[0], "Home does not show the whole map")
    the_map.send_keys("1")
    wait_until(lambda: abs(viewer.picture()["drawn"][0] - viewer.picture()["natural"][0]) < 1,
               "1 does not give the natural size")

    # ? gives the keys, Esc closes them.
    the_map.send_keys("?")
    wait_until(lambda: driver.find_element(By.ID, "help").is_displayed(), "? does not show the keys")
    expect("Arrows" in driver.find_element(By.ID, "help").text, "the keys' help")
    check_axe(viewer, "desktop, the keys' help open")
    viewer.key(Keys.ESCAPE)
    wait_until(lambda: not driver.find_element(By.ID, "help").is_displayed(), "Esc does not close the keys")


def expect_labels_apart(viewer, what):
    labels = viewer.labels()
    expect(labels, f"{what}: no label shown")
    controls = viewer.rects(".leaflet-control")
    for i, a in enumerate(labels):
        for b in labels[i + 1:] + controls:
            expect(a["right"] <= b["left"] or b["right"] <= a["left"] or a["bottom"] <= b["top"]
                   or b["bottom"] <= a["top"], f"{what}: label {a} overlaps {b}")
    return labels


def check_labels(viewer, description, window):
    """Labels never overlap each other nor a control, at the whole map's zoom
    and below it; at 8 x the screen at the centre keeps its number."""
    overworld = next(d for d in description["dmaps"] if d["kind"] == "Overworld")
    viewer.open(f"#view={overworld['id']}&grid=1")
    viewer.driver.find_element(By.ID, "map").send_keys(Keys.HOME)
    expect_labels_apart(viewer, "whole map")
    viewer.driver.find_element(By.ID, "map").send_keys("-")
    viewer.wait_for_zoom()
    expect_labels_apart(viewer, "below the whole map")
    # The top-left screen's label is clear of the zoom buttons at 1 : 1 too.
    viewer.open(f"#view={overworld['id']}&grid=1")
    expect("00" in [label["text"] for label in expect_labels_apart(viewer, "natural size")] or
           overworld["picture"]["firstRow"] + overworld["picture"]["firstColumn"] > 0, "no label 00")
    screen = overworld["picture"]["screens"][0]
    viewer.open(f"#view={overworld['id']}&grid=1&zoom=8&screen={screen['hex']}")
    labels = expect_labels_apart(viewer, "8 x")
    expect(screen["hex"] in [label["text"] for label in labels], f"8 x: labels {labels}")


def check_window(viewer, description):
    """The DMap's window is outlined within the picture, in a colour of its own."""
    dungeon = next(d for d in description["dmaps"] if d["kind"] == "Dungeon")
    screen = dungeon["picture"]["screens"][0]
    viewer.open(f"#view={dungeon['id']}&grid=1&screen={screen['hex']}")
    viewer.driver.find_element(By.ID, "map").send_keys(Keys.HOME)
    shown = viewer.picture()
    outlines = viewer.rects(".screen-window")
    expect(len(outlines) == 1, f"window outlines: {outlines}")
    box = outlines[0]
    expect(box["left"] >= shown["left"] - 0.5 and box["top"] >= shown["top"] - 0.5 and
           box["right"] <= shown["left"] + shown["drawn"][0] + 0.5 and
           box["bottom"] <= shown["top"] + shown["drawn"][1] + 0.5, f"window {box} outside {shown}")
    colours = viewer.js("return ['.screen-window', '.screen-selected'].map("
                        "s => document.querySelector(s).getAttribute('stroke'));")
    expect(colours[0] != colours[1], f"the window and the chosen screen share {colours[0]}")


def check_print(viewer, description):
    """The printed page: the picture with grid and numbers, a title and a legend, no controls."""
    dungeon = next(d for d in description["dmaps"] if d["kind"] == "Dungeon")
    viewer.open(f"#view={dungeon['id']}")
    driver = viewer.driver
    # Made as printing starts: the whole picture's tiles are not fetched for each picture shown.
    sheet_images = "return document.querySelectorAll('#sheet-picture image').length;"
    expect(viewer.js(sheet_images) == 0, "the printed sheet is drawn before printing")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
    try:
        # The print media's change is told at the page's next rendering.
        wait_until(lambda: viewer.js(sheet_images) > 0, "printing does not draw the sheet")
        shown = viewer.js(
            "const shown = s => { const e = document.querySelector(s);"
            " return !!e && getComputedStyle(e).display !== 'none' && e.getClientRects().length > 0; };"
            "return {controls: ['#bar', '#pictures', '#fit', '.leaflet-control-zoom', '#map'].filter(shown),"
            " sheet: shown('#sheet-picture'), title: document.getElementById('sheet-title').textContent,"
            " legend: document.getElementById('sheet-legend').textContent,"
            " image: document.querySelector('#sheet-picture image').dataset.tile,"
            " labels: [...document.querySelectorAll('#sheet-picture text')].map(t => t.textContent)};")
    finally:
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
    expect(shown["controls"] == [], f"printed controls: {shown['controls']}")
    expect(shown["sheet"], "the printed page has no picture")
    expect(dungeon["label"].split(" - ")[-1] in shown["title"] or dungeon["hex"] in shown["title"], shown["title"])
    expect(shown["image"].startswith(dungeon["picture"]["tiles"]["folder"] + "/base/"), shown["image"])
    expect(all(s["hex"] in shown["labels"] for s in dungeon["picture"]["screens"]), shown["labels"])
    expect("grid" in shown["legend"], shown["legend"])
    pdf = base64.b64decode(driver.execute_cdp_cmd("Page.printToPDF", {"landscape": True})["data"])
    pages = pdf.count(b"/Type /Page") - pdf.count(b"/Type /Pages")
    expect(pdf.startswith(b"%PDF") and pages == 1, f"the print is {pages} pages")
    expect(b"/Subtype /Image" in pdf, "the print has no picture")
    expect(viewer.js(sheet_images) == 0, "the printed sheet stays drawn after printing")


def check_filter(viewer, description, phone):
    """The filter hides what draws nothing and the count says what is listed."""
    viewer.open()
    total = len(description["dmaps"]) + len(description["maps"])
    drawn = sum(1 for e in description["dmaps"] + description["maps"] if e["picture"])
    count = lambda: viewer.driver.find_element(By.ID, "count").get_attribute("textContent")
    options = lambda: viewer.js("return document.querySelectorAll('#pictures option').length;")
    expect(count() == f"{total} listed" and options() == total, f"{count()}, {options()} options")
    if phone:
        open_menu(viewer)
    viewer.control("checkbox", "Only what is drawn").click()
    wait_until(lambda: count() == f"{drawn} of {total} listed", f"filtered: {count()}")
    expect(options() == drawn, f"{options()} options, {drawn} drawn")
    check_axe(viewer, ("phone" if phone else "desktop") + ", the list filtered")
    if phone:
        close_menu(viewer)


def check_phone(viewer, description, many):
    """The map takes the width, the header one row, nothing scrolls sideways
    with the longest names; a tap opens the details' sheet, which closes."""
    driver = viewer.driver
    check_first_view(viewer, description["dmaps"][0])
    check_layers(viewer, description["dmaps"][0], True)
    viewer.open()
    check_axe(viewer, "phone, at the start")
    area = viewer.map_rect()
    expect(area["width"] == PHONE[0], f"the map is {area['width']} px wide")
    header = viewer.rects("#bar")[0]
    # One row of touch targets (44 px) and its padding.
    expect(header["bottom"] - header["top"] <= 60, f"the header is {header['bottom'] - header['top']} px high")
    expect(not driver.find_element(By.ID, "details").is_displayed(), "the details take room before a tap")

    first = description["dmaps"][0]
    screen = first["picture"]["screens"][0]
    viewer.tap(*viewer.point_of(first["picture"], screen["row"], screen["column"]))
    wait_until(lambda: driver.find_element(By.ID, "details").is_displayed(), "a tap opens no details")
    expect(viewer.details().startswith("Screen " + screen["hex"]), viewer.details())
    sheet = viewer.rects("#details")[0]
    expect(sheet["bottom"] <= PHONE[1] + 1 and sheet["left"] >= 0 and sheet["right"] <= PHONE[0], f"sheet {sheet}")
    check_axe(viewer, "phone, the details' sheet open")
    viewer.control("button", "Close").click()
    wait_until(lambda: not driver.find_element(By.ID, "details").is_displayed(), "the sheet does not close")

    open_menu(viewer)
    check_axe(viewer, "phone, the menu open")
    viewer.control(*GRID).click()
    close_menu(viewer)
    viewer.driver.find_element(By.ID, "map").send_keys(Keys.HOME)
    expect_labels_apart(viewer, "phone, whole map")

    # Two fingers apart zoom in.
    before = viewer.picture()["drawn"][0]
    driver.execute_cdp_cmd("Input.synthesizePinchGesture", {
        "x": PHONE[0] / 2, "y": area["top"] + area["height"] / 2, "scaleFactor": 2.0,
        "gestureSourceType": "touch"})
    wait_until(lambda: viewer.picture()["drawn"][0] > 1.3 * before, "a pinch does not zoom")

    many_viewer = Viewer(driver, many[0])
    many_viewer.open()
    width = many_viewer.js("return [document.documentElement.scrollWidth, screen.width,"
                           " document.getElementById('pictures').getBoundingClientRect().right];")
    expect(width[0] <= width[1] and width[2] <= width[1], f"sideways with long names: {width}")
    check_filter(many_viewer, many[1], True)


def check_odd_names(viewer, description):
    viewer.open()
    options = viewer.js("return [...document.querySelectorAll('#pictures option')].map(o => o.textContent);")
    for dmap in description["dmaps"]:
        expect(any(dmap["name"].strip() in o for o in options), f"{dmap['name']!r} not in {options}")
    expect(viewer.js("return document.querySelectorAll('img:not(#minimap-picture):not(.leaflet-tile)').length") == 0,
           "a DMap name became markup")
    for dmap in description["dmaps"]:
        viewer.choose(dmap["id"])
        shown = viewer.picture()
        expect(shown["natural"] == [dmap["picture"]["width"], dmap["picture"]["height"]],
               f"{dmap['picture']['tiles']['folder']} not shown: {shown}")


def check_no_dmaps(viewer, description):
    viewer.open()
    shown = viewer.picture()
    expect(shown and shown["src"] == description["maps"][0]["picture"]["tiles"]["folder"], f"no DMaps: {shown}")


def check_empty(viewer):
    viewer.open()
    expect(viewer.driver.find_element(By.ID, "empty").is_displayed(), "no message for no maps")


def check_refusals(viewer, folder, description):
    """A quest.js of another shape is refused with a message, not misread;
    so is a missing one. Run after the console's check: it reads the log."""
    script = folder / "quest.js"
    written = script.read_text(encoding="utf-8")
    version = description["schemaVersion"]
    script.write_text(written.replace(f'"schemaVersion":{version},', '"schemaVersion":999,', 1),
                      encoding="utf-8")
    try:
        viewer.open()
        message = viewer.driver.find_element(By.ID, "empty")
        expect(message.is_displayed(), "a description of another version is not refused")
        expect(f"description version 999, but this page reads version {version}" in message.text,
               f"refusal: {message.text!r}")
        expect(viewer.picture() is None, "a description of another version is shown")
        errors = viewer.console_errors()
        expect(not errors, f"refusal: console errors {errors}")
        script.unlink()
        viewer.open()
        message = viewer.driver.find_element(By.ID, "empty")
        expect(message.is_displayed() and "quest.js is missing" in message.text,
               f"missing quest.js: {message.text!r}")
        viewer.console_errors()  # the failed load of quest.js, expected here
    finally:
        script.write_text(written, encoding="utf-8")


def move_to(viewer, x, y):
    body = viewer.driver.find_element(By.TAG_NAME, "body")
    size = body.size
    ActionChains(viewer.driver).move_to_element_with_offset(
        body, int(x - size["width"] / 2), int(y - size["height"] / 2)).perform()


def count(viewer, selector):
    return viewer.js("return document.querySelectorAll(arguments[0]).length;", selector)


def check_what_where(viewer, description, phone):
    """The item and door layers on and off, find item across pictures, a door
    to its neighbour, a layer source's link, search, the readout, the minimap."""
    driver = viewer.driver
    dungeon = description["dmaps"][0]
    screens = dungeon["picture"]["screens"]
    viewer.open("#view=dmap-00&zoom=1&items=1&doors=1")
    expect(count(viewer, ".item-marker") == sum(1 for s in screens if s["item"]), "item markers")
    expect(count(viewer, ".door-marker") == sum(len(s["doors"]) for s in screens), "door markers")
    check_axe(viewer, ("phone" if phone else "desktop") + ", items and doors on")
    if phone:
        open_menu(viewer)
    viewer.control("checkbox", "Items").click()
    viewer.control("checkbox", "Doors").click()
    expect(count(viewer, ".item-marker") == 0 and count(viewer, ".door-marker") == 0, "layers stay on")
    expect("items=1" not in viewer.fragment() and "doors=1" not in viewer.fragment(), viewer.fragment())
    viewer.control("checkbox", "Items").click()
    expect("items=1" in viewer.fragment(), viewer.fragment())
    if phone:
        close_menu(viewer)
        return

    # Item 07's toggle hides its markers; find steps through every screen holding it.
    sevens = sum(1 for s in screens if s["item"] and s["item"]["number"] == 7)
    driver.find_element(By.CSS_SELECTOR, "#legend input[data-item='07']").click()
    expect(count(viewer, ".item-marker") == sum(1 for s in screens if s["item"]) - sevens, "item toggle")
    expect("hide=07" in viewer.fragment(), viewer.fragment())
    driver.find_element(By.CSS_SELECTOR, "#legend input[data-item='07']").click()
    hits = [(e["id"], s["hex"]) for e in description["dmaps"] + description["maps"] if e["picture"]
            for s in e["picture"]["screens"] if s["item"] and s["item"]["number"] == 7]
    expect(len({h[0] for h in hits}) >= 3, f"item 07 on too few pictures: {hits}")
    for entry_id, screen in hits + hits[:1]:
        driver.find_element(By.CSS_SELECTOR, "#legend button[data-find='07']").click()
        viewer.wait_for_picture()
        expect(f"view={entry_id}&" in viewer.fragment() and f"screen={screen}" in viewer.fragment(),
               f"find 07: {viewer.fragment()}, expected {entry_id} {screen}")
        on_picture = sum(1 for h in hits if h[0] == entry_id)
        expect(count(viewer, ".find-hit") == on_picture, f"find 07 on {entry_id}: {count(viewer, '.find-hit')}")

    # A door moves to its neighbour, by click and by Enter.
    viewer.open("#view=dmap-00&zoom=1&doors=1")
    door = next(d for d in screens[0]["doors"] if d["target"] is not None)
    driver.find_element(By.CSS_SELECTOR, f"[data-door='{screens[0]['hex']}-{door['side']}']").click()
    target = "%02X" % door["target"]
    wait_until(lambda: viewer.details().startswith("Screen " + target), f"door click: {viewer.details()!r}")
    back = next(s for s in screens if s["screen"] == door["target"])
    other = next(d for d in back["doors"] if d["target"] is not None)
    marker = driver.find_element(By.CSS_SELECTOR, f"[data-door='{back['hex']}-{other['side']}']")
    driver.execute_script("arguments[0].focus();", marker)
    viewer.key(Keys.ENTER)
    wait_until(lambda: viewer.details().startswith("Screen %02X" % other["target"]),
               f"door Enter: {viewer.details()!r}")

    # A layer source's link opens its screen on its map's picture.
    sourced = next(s for s in screens if any(src["map"] == 2 for src in s["sources"]))
    viewer.open(f"#view=dmap-00&screen={sourced['hex']}")
    source = next(src for src in sourced["sources"] if src["map"] == 2)
    driver.find_element(By.CSS_SELECTOR, "#details-body dd[data-row=sources] a[href*='map-002']").click()
    wait_until(lambda: "view=map-002" in viewer.fragment() and "screen=%02X" % source["screen"] in viewer.fragment(),
               f"source link: {viewer.fragment()}")
    viewer.wait_for_picture()
    viewer.open("#view=map-001&screen=00")
    links = viewer.js("return [...document.querySelectorAll('#details-body dd[data-row=\"shown by\"] a')]"
                      ".map(a => a.getAttribute('href'));")
    expect(links == ["#view=dmap-00&screen=00", "#view=dmap-01&screen=00"], f"shown by: {links}")

    # Search: by name, each spelling of a screen number (hex, 0x, 0n), an item; / focuses the box.
    viewer.open("#view=dmap-01")
    driver.find_element(By.ID, "map").send_keys("/")
    field = viewer.control("searchbox", "Find /")
    expect(driver.switch_to.active_element == field, "/ does not focus the search")
    results = lambda: viewer.js("return [...document.querySelectorAll('#search-results button')].map(b => b.textContent);")
    for query, expected in (("doors", "DMap 00"), ("11", "Screen 11 here"), ("0x11", "Screen 11 here"),
                            ("0n17", "Screen 11 here"), ("item c8", "Item C8:"), ("item 0n200", "Item C8:"),
                            ("overworld", "DMap 01")):
        field.clear()
        field.send_keys(query)
        expect(any(r.startswith(expected) for r in results()), f"search {query!r}: {results()}")
    field.send_keys(Keys.ENTER)
    wait_until(lambda: "view=dmap-01" in viewer.fragment(), f"search Enter: {viewer.fragment()}")

    # The readout at a known pixel of screen 01: layer 0, 1 (from 1:82) and 3 (from 2:05).
    viewer.open("#view=dmap-00&zoom=1&readout=1")
    shown = viewer.picture()
    move_to(viewer, shown["left"] + 256 + 20.5, shown["top"] + 40.5)
    wait_until(lambda: "combo L" in driver.find_element(By.ID, "readout").text,
               f"readout: {driver.find_element(By.ID, 'readout').text!r}")
    text = driver.find_element(By.ID, "readout").text
    # The pointer lands on a whole window pixel: the picture's x may be off by its half.
    expect(text in ["Screen 01 \u00b7 cell 1, 2 \u00b7 pixel %d, 40 \u00b7 combo L0 1, L1 1, L3 0" % x
                    for x in (20, 21)], text)

    # The minimap: a click at its right end moves the view right.
    viewer.open("#view=dmap-01&minimap=1&zoom=2")
    before = viewer.picture()["left"]
    wait_until(lambda: viewer.js("return document.getElementById('minimap-picture').clientWidth > 0;"),
               "the minimap shows no picture")
    box = viewer.rects("#minimap")[0]
    ActionChains(driver).move_to_element_with_offset(
        driver.find_element(By.ID, "minimap"), int((box["right"] - box["left"]) / 2 - 3), 0).click().perform()
    wait_until(lambda: viewer.picture()["left"] < before - 50, "the minimap does not move the view")
    expect(len(viewer.rects("#minimap-box")) == 1, "no view box on the minimap")
    check_axe(viewer, "desktop, readout and minimap on")


MARKER_BACKGROUND = (0xF2, 0xD2, 0x4B)


def sprite_state(viewer, selector):
    """Each picture cropped from the sheet under `selector`: its cell, text,
    whether it loaded at the sheet's size, its shift and its box's size (as
    set, so that a legend hidden on a phone shows it too)."""
    return viewer.js(
        "return [...document.querySelectorAll(arguments[0])].map(i => {"
        " const box = i.parentElement.style;"
        " return {cell: Number(i.dataset.cell), alt: i.alt, src: i.getAttribute('src'),"
        "  loaded: i.complete ? [i.naturalWidth, i.naturalHeight] : null,"
        "  shift: [parseFloat(i.style.left), parseFloat(i.style.top)],"
        "  box: [parseFloat(box.width), parseFloat(box.height)],"
        "  scale: i.width / i.naturalWidth}; });", selector)


def expect_cell(shown, sprites, cell, number, what):
    side = sprites["cellSize"] * shown["scale"]
    expect(shown["cell"] == cell and shown["alt"] == "Item %02X" % number, f"{what}: {shown}")
    expect(shown["src"] == sprites["file"] and shown["loaded"] == [sprites["width"], sprites["height"]],
           f"{what}: the sheet did not load: {shown}")
    expect(shown["shift"] == [-(cell % sprites["columns"]) * side, -(cell // sprites["columns"]) * side]
           and shown["box"] == [side, side], f"{what}: not cropped to cell {cell}: {shown}")


def expect_marker_pixels(viewer, folder, sprites, entry, s):
    """The marker's picture on the screen, pixel for pixel: the sheet's cell
    over the marker's own background."""
    picture = entry["picture"]
    x = (s["column"] - picture["firstColumn"]) * 256 + s["item"]["x"] + 8
    y = (s["row"] - picture["firstRow"]) * 176 + s["item"]["y"] + 8
    viewer.open(f"#view={entry['id']}&items=1&zoom=1&x={x}&y={y}")
    box = viewer.driver.find_element(By.CSS_SELECTOR, f".item-marker[data-screen='{s['hex']}'] .item-sprite")
    with Image.open(io.BytesIO(box.screenshot_as_png)) as shot:
        shown = shot.convert("RGB")
    with Image.open(folder / sprites["file"]) as sheet:
        cells = sheet.convert("RGBA")
    cell, size = s["item"]["cell"], sprites["cellSize"]
    left, top = cell % sprites["columns"] * size, cell // sprites["columns"] * size
    expect(shown.size == (size, size), f"marker on {s['hex']}: a box of {shown.size}")
    for py in range(size):
        for px in range(size):
            red, green, blue, alpha = cells.getpixel((left + px, top + py))
            expected = (red, green, blue) if alpha == 255 else MARKER_BACKGROUND
            expect(shown.getpixel((px, py)) == expected,
                   f"marker on {entry['id']} {s['hex']}, pixel {px}, {py}: {shown.getpixel((px, py))}, "
                   f"expected {expected}")


def check_item_sprites(viewer, folder, description, phone, pixel_checks=4):
    """The item markers and the legend show each item's picture from the sprite
    sheet, cropped to the cell quest.js names, its number as its text; an
    item without a picture keeps its numbered badge. axe-core stays clean."""
    sprites = description["itemSprites"]
    size = "phone" if phone else "desktop"
    legend_cells = {listed["number"]: listed["cell"] for listed in sprites["items"]}
    checked = 0
    for entry in description["dmaps"] + description["maps"]:
        if not entry["picture"]:
            continue
        viewer.open(f"#view={entry['id']}&zoom=1&items=1")
        for s in entry["picture"]["screens"]:
            if not s["item"]:
                continue
            item = s["item"]
            marker = f".item-marker[data-screen='{s['hex']}']"
            shown = sprite_state(viewer, marker + " img")
            what = f"{size}, {entry['id']} marker on {s['hex']}"
            if item["cell"] is None:
                text = viewer.js("return document.querySelector(arguments[0]).textContent;", marker)
                expect(not shown and text == "%02X" % item["number"], f"{what}: no badge ({text!r}, {shown})")
            else:
                expect(len(shown) == 1, f"{what}: {shown}")
                expect_cell(shown[0], sprites, item["cell"], item["number"], what)
        lines = viewer.js("return [...document.querySelectorAll('#legend li')].map(li => ({"
                          " item: li.querySelector('input').dataset.item, text: li.querySelector('label').textContent,"
                          " pictures: li.querySelectorAll('img').length}));")
        for line in lines:
            number = int(line["item"], 16)
            expect(line["text"].startswith(" " + line["item"] + ":"), f"{size}, legend: {line}")
            expect(line["pictures"] == (1 if number in legend_cells else 0), f"{size}, legend: {line}")
            if number in legend_cells:
                shown = sprite_state(viewer, f"#legend input[data-item='{line['item']}'] ~ .item-sprite img")
                expect_cell(shown[0], sprites, legend_cells[number], number, f"{size}, legend {line['item']}")
        if entry is description["dmaps"][0]:
            check_axe(viewer, f"{size}, {entry['id']} with the item layer on")
    if phone:
        return
    # The pixels themselves, for a few markers of different cells.
    seen = set()
    for entry in description["dmaps"] + description["maps"]:
        for s in (entry["picture"] or {}).get("screens", []):
            cell = s["item"] and s["item"]["cell"]
            if cell is None or cell in seen or checked >= pixel_checks:
                continue
            # The whole box on the screen's area, clear of the picture's edge.
            if s["item"]["x"] > 256 - 18 or s["item"]["y"] > 176 - 18:
                continue
            seen.add(cell)
            checked += 1
            expect_marker_pixels(viewer, folder, sprites, entry, s)
    expect(checked > 0, "no marker's pixels checked")


def screenshot(viewer, description, path, phone):
    """The artefact: the first dungeon whole, with its grid and a screen's details."""
    dungeon = next(d for d in description["dmaps"] if d["kind"] == "Dungeon")
    screen = dungeon["picture"]["screens"][len(dungeon["picture"]["screens"]) // 2]
    viewer.open(f"#view={dungeon['id']}&grid=1&screen={screen['hex']}")
    viewer.driver.find_element(By.ID, "map").send_keys(Keys.HOME)
    viewer.wait_for_zoom()
    if phone:
        viewer.tap(*viewer.point_of(dungeon["picture"], screen["row"], screen["column"]))
        wait_until(lambda: viewer.driver.find_element(By.ID, "details").is_displayed(), "no sheet")
    expect(viewer.details().startswith("Screen " + screen["hex"]), viewer.details())
    viewer.js("document.activeElement.blur();")
    time.sleep(0.3)
    viewer.driver.save_screenshot(str(path))


def run_size(args, work, atlases, phone):
    profile = Path(tempfile.mkdtemp(prefix="profile-", dir=work))
    driver = start_browser(args.chromedriver, profile, phone)
    try:
        viewer_of = lambda name: Viewer(driver, work / name)
        size = "phone" if phone else "desktop"
        if phone:
            check_phone(viewer_of("demo"), atlases["demo"], (work / "many-dmaps", atlases["many-dmaps"]))
        else:
            check_demo(viewer_of("demo"), atlases["demo"])
            check_odd_names(viewer_of("odd-names"), atlases["odd-names"])
            check_no_dmaps(viewer_of("no-dmaps"), atlases["no-dmaps"])
            check_empty(viewer_of("empty"))
            check_filter(viewer_of("many-dmaps"), atlases["many-dmaps"], False)
        check_what_where(viewer_of("what-where"), atlases["what-where"], phone)
        for name in ("what-where", "many-items"):
            check_item_sprites(viewer_of(name), work / name, atlases[name], phone)
        check_landing(atlases, viewer_of, phone)
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        expect(not errors, f"{size}: console errors {errors}")
        if not phone:
            check_refusals(viewer_of("no-dmaps"), work / "no-dmaps", atlases["no-dmaps"])
        screenshot(viewer_of("demo"), atlases["demo"], Path(args.screenshot_dir) / f"atlas-{size}.png", phone)
        print(f"{size}: passed")
    finally:
        driver.quit()


def browser_arguments():
    """The programs a browser check runs: the command line, the quests' writers, the driver."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--writer", required=True)
    parser.add_argument("--demo-maker", required=True)
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    return parser


def main():
    parser = browser_arguments()
    parser.add_argument("--screenshot-dir", required=True)
    parser.add_argument("--cli-emulator", default="")
    parser.add_argument("--debian-leaflet", action="store_true",
                        help="swap Debian's libjs-leaflet into every atlas: the page must work the same")
    args = parser.parse_args()
    expect(AXE.is_file(), f"{AXE} is missing: run tools/setup-debian.sh")
    Path(args.screenshot_dir).mkdir(parents=True, exist_ok=True)
    work = Path(tempfile.mkdtemp(prefix="atlas-browser-"))
    try:
        quests = make_quests(Program(args.writer), Program(args.demo_maker), work / "quests")
        cli = Program(args.cli)
        atlases = {name: write_atlas(cli, quests[name], work / name)
                   for name in ("demo", "odd-names", "no-dmaps", "empty", "many-dmaps", "what-where",
                                "many-items")}
        atlases["wide"] = write_atlas(cli, quests["wide"], work / "wide")
        write_atlas(cli, quests["demo"], work / "demo-no-overlays", "--layers", "none")
        if args.debian_leaflet:
            debian = Path("/usr/share/javascript/leaflet")
            for name in atlases:
                shutil.copy(debian / "leaflet.min.js", work / name / "leaflet" / "leaflet.js")
                shutil.copy(debian / "leaflet.css", work / name / "leaflet" / "leaflet.css")
        run_size(args, work, atlases, phone=False)
        run_size(args, work, atlases, phone=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
