#!/usr/bin/env python3
"""The atlas of a big generated quest as a user meets it: written by the
command line (at --scale 8 where the atlas takes it, else at 1, which gives
the same tiles), served from its folder over localhost and opened in headless
Chromium at 1280 x 800. Measures, and prints as a table against the targets:

  - the time until the first map is drawn (every tile in view loaded);
  - the whole browser's memory (the proportional sets of every Chromium
    process under the driver, by kind of process) on a blank page, after
    opening and after five map switches, and the page's script heap;
  - the bytes fetched for the first view against that view as one PNG;
  - the time of a switch between maps (until every tile in view is loaded);
and checks: the deepest zoom draws each export pixel as a crisp block of the
native tiles' colour; the widest shows the whole map; items, doors and
overlays switched off take their pixels away (and give them back); the view
is kept between DMaps of one map; one key press is one zoom step.

A benchmark, run by hand (not a test), best on cores of its own; exits 1
when a target is missed:
  taskset -c 0,1 python3 bench/atlas-view-bench.py --build build/release [--work DIR]
Needs a build with the benchmarks (cartolux_write_bench_quest), Python with
Selenium and Pillow, Chromium and its driver (tools/setup-debian.sh)."""

import argparse
import functools
import http.server
import io
import json
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WINDOW = (1280, 800)
SWITCHES = 5
# The page's passes, bottom to top (atlas/web/tiles.js).
PASSES = ["base", "layer1", "layer2", "doors", "layer3", "layer4", "layer5", "layer6", "items"]
GROUND = (0x59, 0x61, 0x6A)
DESCRIPTION_START = "window.cartoluxAtlas = "

# Before any page script: the time each image finished loading, by address.
RECORD_LOADS = """
window.__loads = {};
document.addEventListener('load', function (event) {
  if (event.target.tagName === 'IMG') window.__loads[event.target.src] = performance.now();
}, true);
"""

# The tiles of the shown picture that are in the map's box, and whether all have loaded.
TILES_IN_VIEW = """
const map = document.getElementById('map').getBoundingClientRect();
const tiles = [...document.querySelectorAll('.leaflet-atlas-new-pane img')].filter(i => {
  const r = i.getBoundingClientRect();
  return r.right > map.left && r.left < map.right && r.bottom > map.top && r.top < map.bottom; });
return {count: tiles.length, loaded: tiles.every(i => i.complete && i.naturalWidth > 0),
        last: Math.max(0, ...tiles.map(i => window.__loads[i.src] || 0)),
        folders: [...new Set(tiles.map(i => /tiles\\/[0-9a-f]+/.exec(decodeURIComponent(i.src))[0]))]};
"""


def fail(message):
    raise SystemExit(f"atlas-view-bench: {message}")


class Server:
    """The atlas folder over http on a port the system chooses, counting the
    bytes of each file it sends."""

    def __init__(self, folder):
        self.sent = []
        sent = self.sent

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def copyfile(self, source, destination):
                start = source.tell()
                super().copyfile(source, destination)
                sent.append((self.path, source.tell() - start))

        handler = functools.partial(Handler, directory=str(folder))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/index.html"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def take(self):
        """What was sent since the last call: [(path, bytes)]."""
        taken = list(self.sent)
        del self.sent[:len(taken)]
        return taken

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def run(command):
    return subprocess.run(command, capture_output=True, text=True)


def read_description(folder):
    """quest.js's object, each DMap's and map's picture put in its place."""
    text = (folder / "quest.js").read_text(encoding="utf-8")
    start = text.index(DESCRIPTION_START) + len(DESCRIPTION_START)
    description = json.loads(text[start:].rstrip().rstrip(";"))
    for entry in description["dmaps"] + description["maps"]:
        if entry["picture"] is not None:
            entry["picture"] = description["pictures"][entry["picture"]]
    return description


def write_atlas(args, work):
    """The big quest and its atlas: (folder, scale, seconds, note)."""
    quests = work / "quests"
    quests.mkdir(parents=True, exist_ok=True)
    writer = Path(args.build) / "bench" / "cartolux_write_bench_quest"
    done = run([str(writer), str(quests)])
    if done.returncode != 0:
        fail(f"{writer}: {done.stderr}")
    cli = str(Path(args.build) / "cli" / "cartolux-cli")
    folder = work / "atlas"
    note = ""
    for scale in ([args.scale, 1] if args.scale != 1 else [1]):
        start = time.monotonic()
        done = run([cli, "atlas", str(quests / "big-tiles.qsu"), "--output-dir", str(folder), "--quiet",
                    "--scale", str(scale)])
        seconds = time.monotonic() - start
        if done.returncode == 0:
            return folder, scale, seconds, note
        note = f"--scale {scale} refused" + (f": {done.stderr.strip()[:70]}..." if done.stderr else "")
    fail(f"atlas: {done.stderr}")


def folder_bytes(folder):
    return sum(f.stat().st_size for f in folder.rglob("*") if f.is_file())


def start_browser(chromedriver, profile):
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", f"--user-data-dir={profile}",
                     f"--window-size={WINDOW[0]},{WINDOW[1]}", "--force-device-scale-factor=1"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(chromedriver)
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORD_LOADS})
    return driver, service.process.pid


def descendants(root):
    """The processes under `root`, from /proc."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry.name))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def proportional_mib(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def process_kind(pid):
    """A Chromium process's kind, from its command line (which it rewrites
    into one string of its flags)."""
    try:
        line = Path(f"/proc/{pid}/cmdline").read_text().replace("\0", " ")
    except OSError:
        return "other"
    for flag, kind in (("--renderer-client-id", "renderer"), ("--gpu-preferences", "gpu"),
                       ("--type=renderer", "renderer"), ("--type=gpu", "gpu"), ("--type=utility", "utility"),
                       ("--type=zygote", "zygote"), ("--type=", "other")):
        if flag in line:
            return kind
    return "browser" if "chrom" in line.split(" ")[0] else "other"


def browser_memory(driver_pid):
    """Every Chromium process's proportional set summed, in MiB: the whole,
    and by kind of process (the renderers hold the pages, the GPU process
    their drawn layers)."""
    pids = descendants(driver_pid)
    by_kind = {}
    for pid in pids:
        kind = process_kind(pid)
        by_kind[kind] = by_kind.get(kind, 0.0) + proportional_mib(pid)
    return {"pss": sum(by_kind.values()), "kinds": by_kind}


def memory_text(memory, blank=None):
    kinds = ", ".join(f"{kind} {mib:.0f}" for kind, mib in sorted(memory["kinds"].items(), key=lambda k: -k[1]))
    more = f"; {memory['pss'] - blank['pss']:.0f} over a blank page" if blank else ""
    return f"{memory['pss']:.0f} MiB ({kinds}{more})"


def settle(driver, seconds=20):
    """Until every tile in view has loaded; the state of them then."""
    state = {}

    def done(d):
        state.update(d.execute_script(TILES_IN_VIEW))
        return state["count"] > 0 and state["loaded"]

    WebDriverWait(driver, seconds, poll_frequency=0.02).until(done)
    return state


def map_shot(driver):
    with Image.open(io.BytesIO(driver.find_element(By.ID, "map").screenshot_as_png)) as shot:
        return shot.convert("RGB")


def png_bytes(image):
    out = io.BytesIO()
    image.save(out, "PNG", optimize=True)
    return out.tell()


def js(driver, script, *arguments):
    return driver.execute_script(script, *arguments)


def fragment(driver):
    return dict(part.split("=", 1) for part in js(driver, "return location.hash;").lstrip("#").split("&") if "=" in part)


def open_view(driver, url, hash_=""):
    driver.get("about:blank")
    driver.get(url + hash_)
    return settle(driver)


def switch_to(driver, entry_id):
    """Chooses an entry in the list as a user does; the milliseconds until
    every tile in view has loaded."""
    start = js(driver, "const list = document.getElementById('pictures'); const t = performance.now();"
                       "list.value = arguments[0]; list.dispatchEvent(new Event('change')); return t;", entry_id)
    state = settle(driver)
    # Tiles loaded before (a tile set seen already) count from when all are there.
    end = state["last"] if state["last"] > start else js(driver, "return performance.now();")
    return end - start


def click_box(driver, box_id):
    driver.find_element(By.ID, box_id).click()


class Table:
    def __init__(self):
        self.rows = []

    def add(self, what, figure, target="", ok=None):
        self.rows.append((what, figure, target, "" if ok is None else ("ok" if ok else "MISSED")))

    def print(self):
        widths = [max(len(str(row[i])) for row in self.rows + [("what", "figure", "target", "")]) for i in range(4)]
        line = lambda row: "  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip()
        print(line(("what", "figure", "target", "")))
        print(line(tuple("-" * w for w in widths)))
        for row in self.rows:
            print(line(row))


def entries_of(description):
    return [e for e in description["dmaps"] + description["maps"] if e["picture"]]


def switch_plan(description):
    """Five switches, each to a picture of another tile set than the one before."""
    shown = entries_of(description)
    plan, last = [], shown[0]["picture"]["tiles"]["folder"]
    for entry in shown[1:] * 3:
        if entry["picture"]["tiles"]["folder"] != last and len(plan) < SWITCHES:
            plan.append(entry)
            last = entry["picture"]["tiles"]["folder"]
    return plan


def native_colours(folder, picture, x, y, side):
    """The native tiles' colours, stacked over the ground, of picture pixels
    (x .. x + side, y .. y + side) (one tile's worth at most)."""
    tiles = picture["tiles"]
    size, level = tiles["tileSize"], tiles["nativeLevel"]
    column, row = x // size, y // size
    stacked = Image.new("RGBA", (size, size), GROUND + (255,))
    for name in PASSES:
        own = f"{name}/{level}/{column}_{row}"
        path = folder / tiles["links"].get(own, f"{tiles['folder']}/{own}.png")
        if path.is_file():
            with Image.open(path) as tile:
                layer = Image.new("RGBA", (size, size))
                layer.paste(tile.convert("RGBA"), (0, 0))
                stacked = Image.alpha_composite(stacked, layer)
    return stacked.crop((x - column * size, y - row * size, x - column * size + side, y - row * size + side))


def check_deepest(driver, url, folder, entry, table):
    """At 16 x: each picture pixel a block of 16 x 16 of one colour, the native tiles' own."""
    picture = entry["picture"]
    size = picture["tiles"]["tileSize"]
    # The middle of a tile near the picture's centre, so that the view is within one tile.
    x = (picture["width"] // 2 // size) * size + size // 2
    y = min(picture["height"] - 30, (picture["height"] // 2 // size) * size + size // 2)
    open_view(driver, url, f"#view={entry['id']}&zoom=16&x={x}&y={y}")
    time.sleep(0.2)
    shot = map_shot(driver)
    # Where picture pixel (0, 0) is in the map's box, from a native tile's place.
    origin = js(driver, """
const map = document.getElementById('map').getBoundingClientRect();
const tile = [...document.querySelectorAll('.leaflet-atlas-new-pane img')].find(i =>
  decodeURIComponent(i.src).includes('/' + arguments[0] + '/'));
const at = /(\\d+)_(\\d+)\\.png/.exec(tile.src).slice(1).map(Number);
const r = tile.getBoundingClientRect();
return [r.left - map.left - at[0] * r.width, r.top - map.top - at[1] * r.height, r.width];""",
                str(picture["tiles"]["nativeLevel"]))
    columns, rows = 20, 14
    first = (x - columns // 2, y - rows // 2)
    native = native_colours(folder, picture, first[0], first[1], max(columns, rows))
    blocks = same = 0
    for bx in range(columns):
        for by in range(rows):
            x0 = round(origin[0] + (first[0] + bx) * 16)
            y0 = round(origin[1] + (first[1] + by) * 16)
            colours = {shot.getpixel((x0 + dx, y0 + dy)) for dx in range(1, 15) for dy in range(1, 15)}
            blocks += 1
            if len(colours) == 1 and colours.pop() == native.getpixel((bx, by))[:3]:
                same += 1
    table.add("deepest zoom: picture pixels drawn as crisp 16 x 16 blocks of the tile's colour",
              f"{same} of {blocks} (tile {origin[2]:g} px)", "all", same == blocks and origin[2] == 16 * size)


def check_widest(driver, url, entry, table):
    """As far out as the keys go: the whole picture in the map, every tile of that level loaded."""
    open_view(driver, url, f"#view={entry['id']}")
    box = driver.find_element(By.ID, "map")
    box.click()
    for _ in range(12):
        box.send_keys("-")
    time.sleep(0.6)
    settle(driver)
    shown = js(driver, """
const map = document.getElementById('map').getBoundingClientRect();
const tiles = [...document.querySelectorAll('.leaflet-atlas-new-pane img')].filter(i => i.complete && i.naturalWidth);
const rects = tiles.map(i => i.getBoundingClientRect());
return {map: [map.left, map.top, map.right, map.bottom], zoom: location.hash,
        box: [Math.min(...rects.map(r => r.left)), Math.min(...rects.map(r => r.top)),
              Math.max(...rects.map(r => r.right)), Math.max(...rects.map(r => r.bottom))]};""")
    inside = (shown["box"][0] >= shown["map"][0] - 1 and shown["box"][1] >= shown["map"][1] - 1
              and shown["box"][2] <= shown["map"][2] + 1 and shown["box"][3] <= shown["map"][3] + 1)
    zoom = fragment(driver).get("zoom")
    table.add("widest zoom: the whole picture's tiles inside the map", f"zoom {zoom}", "inside", inside)


def check_switched_off(driver, url, description, table):
    """Items, doors and overlays off, each on the first picture that draws
    them: their tiles gone and pixels changed; back on, the picture as it was."""
    for label, box_id, names in (("items", "items-drawn", ["items"]), ("doors", "doors-drawn", ["doors"]),
                                 ("overlays (layers 1 to 6)", "layers-1-6",
                                  [f"layer{n}" for n in range(1, 7)])):
        entry = next((e for e in entries_of(description) if set(names) & set(e["picture"]["tiles"]["layers"])), None)
        if not entry:
            table.add(f"{label} off", "no picture draws them", "", None)
            continue
        picture = entry["picture"]
        present = [n for n in names if n in picture["tiles"]["layers"]]
        open_view(driver, url, f"#view={entry['id']}&zoom=1&x={picture['width'] // 2}&y={picture['height'] // 2}")
        before = map_shot(driver)
        click_box(driver, box_id)
        time.sleep(0.2)
        gone = js(driver, "return arguments[0].every(n => !document.querySelector('.atlas-layer-' + n + ' img'));",
                  present)
        after = map_shot(driver)
        changed = sum(1 for a, b in zip(before.getdata(), after.getdata()) if a != b)
        click_box(driver, box_id)
        settle(driver)
        time.sleep(0.2)
        back = map_shot(driver) == before
        table.add(f"{label} off: tiles gone, pixels changed; on: back", f"{entry['id']}: {changed} px changed",
                  "gone, >0, back", gone and changed > 0 and back)


def cell_at_centre(driver, entry):
    view = fragment(driver)
    picture = entry["picture"]
    width, height = 256 * picture["scale"], 176 * picture["scale"]
    x, y = float(view["x"]), float(view["y"])
    return (picture["firstRow"] + int(y // height), picture["firstColumn"] + int(x // width),
            round(x % width), round(y % height), view["zoom"])


def check_view_kept(driver, url, description, table):
    """Two DMaps of one map: the same screen at the map's centre, the same zoom."""
    by_map = {}
    for entry in description["dmaps"]:
        if entry["picture"]:
            by_map.setdefault(entry["map"], []).append(entry)
    pair = next((group[:2] for group in by_map.values() if len(group) > 1), None)
    if not pair:
        table.add("view kept between DMaps of one map", "no two DMaps share a map", "", None)
        return
    first, second = pair
    screen = first["picture"]["screens"][len(first["picture"]["screens"]) // 2]
    open_view(driver, url, f"#view={first['id']}&zoom=2&screen={screen['hex']}")
    was = cell_at_centre(driver, first)
    switch_to(driver, second["id"])
    now = cell_at_centre(driver, second)
    table.add(f"view kept from {first['id']} to {second['id']}", f"{was} -> {now}", "the same", was == now)


def check_key_zoom(driver, url, entry, table):
    """+ once: the zoom twice as large; - once: back."""
    open_view(driver, url, f"#view={entry['id']}&zoom=1")
    box = driver.find_element(By.ID, "map")
    box.click()
    zooms = [float(fragment(driver)["zoom"])]
    for key in ("+", "-"):
        box.send_keys(key)
        time.sleep(0.6)
        zooms.append(float(fragment(driver)["zoom"]))
    ok = zooms[1] == 2 * zooms[0] and zooms[2] == zooms[0]
    table.add("one key press one zoom step (+ then -)", " -> ".join(f"{z:g}" for z in zooms), "1 -> 2 -> 1", ok)


def measure(args, folder, description, table):
    server = Server(folder)
    profile = Path(tempfile.mkdtemp(prefix="atlas-view-bench-profile-"))
    driver, driver_pid = start_browser(args.chromedriver, profile)
    try:
        first = entries_of(description)[0]
        driver.get("about:blank")
        time.sleep(1.0)
        blank = browser_memory(driver_pid)
        table.add("browser memory on a blank page (PSS)", memory_text(blank))
        # The first view, from an empty cache.
        server.take()
        driver.get(server.url)
        state = settle(driver)
        drawn = state["last"]
        time.sleep(1.0)
        sent = server.take()
        tiles = sum(b for path, b in sent if "/tiles/" in path)
        page = sum(b for path, b in sent if "/tiles/" not in path)
        tile_files = sum(1 for path, _ in sent if "/tiles/" in path)
        view_png = png_bytes(map_shot(driver))
        table.add("first map drawn (every tile in view loaded)", f"{drawn / 1000:.2f} s", "<= 1.5 s",
                  drawn <= 1500)
        table.add("first view: tiles fetched / the view as one PNG",
                  f"{tiles / 1024:.0f} KiB ({tile_files} tiles) / {view_png / 1024:.0f} KiB = "
                  f"{tiles / view_png:.1f} x", "<= about 4 x", tiles <= 4.5 * view_png)
        table.add("first view: the page's other files", f"{page / 1024:.0f} KiB")
        opened = browser_memory(driver_pid)
        heap = js(driver, "return performance.memory.usedJSHeapSize;") / 2 ** 20
        table.add("browser memory after opening (PSS)", memory_text(opened, blank), "<= 400 MB",
                  opened["pss"] * 2 ** 20 <= 400e6)
        table.add("page script heap after opening", f"{heap:.0f} MiB")
        times = []
        for entry in switch_plan(description):
            times.append(switch_to(driver, entry["id"]))
        time.sleep(1.0)
        switched = browser_memory(driver_pid)
        heap = js(driver, "return performance.memory.usedJSHeapSize;") / 2 ** 20
        table.add(f"map switch, {len(times)} times (every tile in view loaded)",
                  f"{min(times) / 1000:.2f} to {max(times) / 1000:.2f} s", "<= 1 s", max(times) <= 1000)
        table.add(f"browser memory after {len(times)} switches (PSS)", memory_text(switched, blank), "<= 400 MB",
                  switched["pss"] * 2 ** 20 <= 400e6)
        table.add(f"page script heap after {len(times)} switches", f"{heap:.0f} MiB")
        # What of that is the browser's caches (decoded pictures above all), given back when memory is short.
        driver.execute_cdp_cmd("Memory.simulatePressureNotification", {"level": "critical"})
        time.sleep(2.0)
        table.add("the same, the browser told that memory is short", memory_text(browser_memory(driver_pid), blank))

        check_deepest(driver, server.url, folder, first, table)
        check_widest(driver, server.url, first, table)
        check_switched_off(driver, server.url, description, table)
        check_view_kept(driver, server.url, description, table)
        check_key_zoom(driver, server.url, first, table)
        errors = [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        table.add("console errors", str(len(errors)), "0", not errors)
        for error in errors[:5]:
            print("console:", error, file=sys.stderr)
    finally:
        driver.quit()
        server.stop()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build/release", help="the build folder (with its benchmarks)")
    parser.add_argument("--scale", type=int, default=8, help="the atlas's --scale, where it takes one")
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    parser.add_argument("--work", help="where the quest and the atlas go (kept); a temporary folder by default")
    args = parser.parse_args()
    work = Path(args.work) if args.work else Path(tempfile.mkdtemp(prefix="atlas-view-bench-"))
    try:
        folder, scale, seconds, note = write_atlas(args, work)
        description = read_description(folder)
        table = Table()
        shown = entries_of(description)
        largest = max(shown, key=lambda e: e["picture"]["width"] * e["picture"]["height"])["picture"]
        table.add("atlas written", f"--scale {scale} in {seconds:.1f} s, {folder_bytes(folder) / 2 ** 20:.1f} MiB")
        if note:
            table.add("", note)
        table.add("pictures", f"{len(shown)}, the largest {largest['width']} x {largest['height']}")
        measure(args, folder, description, table)
        table.print()
        return 0 if all(row[3] != "MISSED" for row in table.rows) else 1
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
