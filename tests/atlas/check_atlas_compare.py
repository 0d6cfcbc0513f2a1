#!/usr/bin/env python3
"""atlas --compare and the reload in headless Chromium, from file://: the
changed screens marked on the picture and in the list, the list of changes
opening a screen, the screens of an added picture outlined, the old picture
by the blink (O) and the swipe, checked on the window's pixels against the
two PNGs, every control reached by Tab, axe-core clean, on a desktop and a
phone; and atlas --watch rewriting the
atlas under the open page when the export is saved, the page showing the new
picture in the same view."""

import io
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from PIL import Image
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from atlas_support import Program, make_quests, read_description, write_atlas
from check_atlas_folder import stacked
from check_atlas_browser import (AXE, PHONE, Viewer, browser_arguments, check_axe, expect,
                                 start_browser, tab_round, wait_until)

# The comparison's controls, by their role and accessible name.
CHANGES = re.compile(r"\d+ changes since ")
OLD_PICTURE = ("button", "Old picture O")
SWIPE_OPEN = ("button", "Swipe")
SWIPE = ("slider", "Swipe to the old")
# Generous: a loaded machine may take long for a run of the atlas.
WATCH_SECONDS = 60


def marks(viewer):
    return viewer.js("return [...document.querySelectorAll('.change-mark')].map(e => {"
                     " const r = e.getBoundingClientRect();"
                     " return {cls: e.getAttribute('class'), x: (r.left + r.right) / 2,"
                     " y: (r.top + r.bottom) / 2}; });")


def window_colour(viewer, x, y):
    """The colour the window shows at (x, y), in CSS pixels."""
    ratio = viewer.js("return window.devicePixelRatio;")
    shot = Image.open(io.BytesIO(viewer.driver.get_screenshot_as_png())).convert("RGB")
    return shot.getpixel((int(x * ratio), int(y * ratio)))


def tiles_colour(folder, tiles, x, y):
    """The colour of pixel (x, y) of a picture as its tiles give it, laid over each other."""
    (width, _), rgba = stacked(folder, tiles)
    at = (y * width + x) * 4
    return tuple(rgba[at:at + 3])


def opacities(viewer):
    """The old picture's and the new one's, each a pane of tiles."""
    return viewer.js("return ['old', 'new'].map(v => getComputedStyle("
                     "document.querySelector('.leaflet-atlas-' + v + '-pane')).opacity);")


def check_marks_and_list(viewer, description):
    keep = next(d for d in description["dmaps"] if d["id"] == "dmap-00")
    viewer.open("#view=dmap-00")
    viewer.driver.find_element(By.ID, "map").send_keys(Keys.HOME)
    viewer.wait_for_zoom()
    shown = {m["cls"].split()[-1]: 0 for m in marks(viewer)}
    for mark in marks(viewer):
        shown[mark["cls"].split()[-1]] += 1
    expect(shown == {"change-both": 3, "change-new": 1}, f"marks {shown}")
    # More than colour tells them apart: a word on each, and the outline's style.
    words = viewer.js("return [...document.querySelectorAll('.change-word')].map(e => e.textContent).sort();")
    expect(words == ["+ added"] + ["\u2260 changed"] * 3, f"the marks' words {words}")
    dashes = viewer.js("return Object.fromEntries([...document.querySelectorAll('.change-mark')]"
                       ".map(e => [e.getAttribute('class').split(' ').pop(), e.getAttribute('stroke-dasharray')]));")
    expect(dashes["change-both"] in (None, "none") and dashes["change-new"] not in (None, "none"),
           f"the outlines' styles {dashes}")
    for mark, screen in zip(sorted(marks(viewer), key=lambda m: m["x"]), (0, 1, 4, 6)):
        x, y = viewer.point_of(keep["picture"], 0, screen)
        expect(abs(mark["x"] - x) < 2 and abs(mark["y"] - y) < 2, f"screen {screen}'s mark at {mark}")
    options = viewer.js("return Object.fromEntries([...document.querySelectorAll('#pictures option')]"
                        ".map(o => [o.value, o.textContent]));")
    expect(options["dmap-00"].endswith("\u2013 4 screens changed"), options)
    expect(options["map-001"].endswith("\u2013 2 screens changed"), options)
    expect("changed" not in options["map-002"], options)


def check_added_picture(viewer, description):
    """A DMap only the new version has: each screen it draws outlined as added."""
    added = next(d for d in description["dmaps"] if d["id"] == "dmap-01")
    viewer.open("#view=dmap-01")
    viewer.driver.find_element(By.ID, "map").send_keys(Keys.HOME)
    viewer.wait_for_zoom()
    shown = sorted(marks(viewer), key=lambda m: m["x"])
    drawn = [s["screen"] for s in added["picture"]["screens"]]
    expect(len(shown) == len(drawn) == 6, f"{len(shown)} marks for the screens {drawn}")
    for mark, screen in zip(shown, drawn):
        expect(mark["cls"].split()[-1] == "change-new", f"screen {screen}'s mark {mark}")
        x, y = viewer.point_of(added["picture"], 0, screen)
        expect(abs(mark["x"] - x) < 2 and abs(mark["y"] - y) < 2, f"screen {screen}'s mark at {mark}")
    options = viewer.js("return document.querySelector('#pictures option[value=\"dmap-01\"]').textContent;")
    expect(options.endswith("\u2013 new"), options)


def check_change_list(viewer, phone):
    driver = viewer.driver
    viewer.open("#view=map-002")
    driver.find_element(By.ID, "map").send_keys("c")
    wait_until(lambda: viewer.js("return document.getElementById('changes').open;"), "C opens no list")
    text = driver.find_element(By.ID, "changes-list").text
    expect("Removed: only in the old version." in text and "DMap 01 \u2013 Field" in text, text)
    check_axe(viewer, f"{'phone' if phone else 'desktop'}, the list of changes")
    button = driver.find_element(By.CSS_SELECTOR, "[data-change='dmap-00'] button[data-screen='04']")
    expect("palette: cset 3 (level palette 03 cset 1) changed" in button.text, button.text)
    button.send_keys(Keys.ENTER)
    wait_until(lambda: "screen=04" in viewer.fragment(), f"the list opens {viewer.fragment()}")
    expect("view=dmap-00" in viewer.fragment(), viewer.fragment())
    expect(not viewer.js("return document.getElementById('changes').open;"), "the list stays open")
    details = viewer.js("return document.querySelector('#details-body [data-row=changed]').textContent;")
    expect("palette: cset 3" in details, details)


def check_blink_and_swipe(viewer, description, folder):
    """At the whole-map zoom, marks off: screen 04's colour is the new
    picture's, O shows the old one's and back; the swipe's line right of
    screen 04 shows the old there and the new at screen 06 (only new)."""
    driver = viewer.driver
    change = next(c for c in description["compare"]["changes"] if c["id"] == "dmap-00")
    picture = next(d for d in description["dmaps"] if d["id"] == "dmap-00")["picture"]
    viewer.open("#view=dmap-00")
    viewer.control("checkbox", "Changed screens").click()
    driver.find_element(By.ID, "map").send_keys(Keys.HOME)
    viewer.wait_for_zoom()
    wait_until(lambda: viewer.js("const o = [...document.querySelectorAll('.leaflet-atlas-old-pane img')];"
                                 "return o.length > 0 && o.every(i => i.complete && i.naturalWidth > 0);"),
               "the old picture does not load")
    new_tiles, old_tiles = picture["tiles"], change["old"]["tiles"]
    at4 = viewer.point_of(picture, 0, 4)
    at6 = viewer.point_of(picture, 0, 6)
    new4 = tiles_colour(folder, new_tiles, 4 * 256 + 128, 88)
    old4 = tiles_colour(folder, old_tiles, 4 * 256 + 128, 88)
    expect(new4 != old4, "screen 04 has the same colour in both")
    expect(window_colour(viewer, *at4) == new4, f"the new picture shows {window_colour(viewer, *at4)}")
    driver.find_element(By.ID, "map").send_keys("o")
    wait_until(lambda: opacities(viewer) == ["1", "0"], f"O: {opacities(viewer)}")
    expect(window_colour(viewer, *at4) == old4, f"O shows {window_colour(viewer, *at4)}, not {old4}")
    expect(viewer.control(*OLD_PICTURE).get_attribute("aria-pressed") == "true", "not pressed")
    driver.find_element(By.ID, "map").send_keys("o")
    wait_until(lambda: window_colour(viewer, *at4) == new4, "a second O does not show the new picture")
    # The swipe: a divider over the map, at its middle, focused; dragged
    # right of screen 04 it shows the old there, the new at screen 06.
    view = viewer.fragment()
    viewer.control(*SWIPE_OPEN).click()
    divider = viewer.control(*SWIPE)
    expect(driver.switch_to.active_element == divider, "the swipe's divider is not focused")
    area, line = viewer.map_rect(), viewer.rects("#swipe-divider")[0]
    expect(abs((line["left"] + line["right"]) / 2 - (area["left"] + area["width"] / 2)) <= 2
           and line["top"] <= area["top"] + 1 and line["bottom"] >= area["top"] + area["height"] - 1,
           f"the divider {line} is not over the map's middle {area}")
    target = (viewer.point_of(picture, 0, 4)[0] + viewer.point_of(picture, 0, 5)[0]) / 2 + 60
    ActionChains(driver).click_and_hold(divider).move_by_offset(
        int(target - (line["left"] + line["right"]) / 2), 0).release().perform()
    expect(window_colour(viewer, *at4) == old4, f"the swipe shows {window_colour(viewer, *at4)} at 04")
    expect(window_colour(viewer, *at6) == tiles_colour(folder, new_tiles, 6 * 256 + 128, 88), "the swipe hides 06")
    expect(viewer.fragment() == view, f"dragging the divider moved the view: {viewer.fragment()}")
    check_axe(viewer, "desktop, swiped")
    # The keyboard moves it too: each arrow a step, Home all the new.
    before = int(divider.get_attribute("aria-valuenow"))
    divider.send_keys(Keys.ARROW_RIGHT)
    expect(int(divider.get_attribute("aria-valuenow")) == before + 2, divider.get_attribute("aria-valuenow"))
    divider.send_keys(Keys.HOME)
    wait_until(lambda: window_colour(viewer, *at4) == new4, "Home on the swipe keeps the old picture")
    expect(viewer.fragment() == view, f"the divider's keys moved the view: {viewer.fragment()}")


def check_keyboard(viewer):
    """Tab from the page's start reaches every comparison control."""
    viewer.open("#view=dmap-00")
    controls = {name: viewer.control(role, name) for role, name in (
        ("button", CHANGES), ("checkbox", "Changed screens"), OLD_PICTURE, SWIPE_OPEN)}
    controls["the map"] = viewer.driver.find_element(By.ID, "map")
    reached = [focused for focused, _ in tab_round(viewer)]
    for name, element in controls.items():
        expect(element in reached, f"Tab never reaches {name}")


def check_phone_layout(viewer):
    viewer.open("#view=dmap-00")
    width = viewer.js("return [document.documentElement.scrollWidth, screen.width];")
    expect(width[0] <= width[1], f"sideways: {width}")
    bar = viewer.rects("#versions")[0]
    expect(bar["left"] >= 0 and bar["right"] <= PHONE[0] and bar["bottom"] <= PHONE[1], f"controls at {bar}")
    viewer.control(*OLD_PICTURE).click()
    wait_until(lambda: opacities(viewer) == ["1", "0"], f"the old picture's button: {opacities(viewer)}")
    check_axe(viewer, "phone, the old picture shown")


class WatchedAtlas:
    """cartolux-cli atlas --watch as a child process, its lines read as they come."""

    def __init__(self, cli, quest, folder):
        self.lines = queue.Queue()
        self.child = subprocess.Popen(cli.command + ["atlas", cli.path(quest), "--output-dir",
                                                     cli.path(folder), "--watch"],
                                      stdout=subprocess.PIPE, text=True, errors="replace")
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.child.stdout:
            self.lines.put(line.rstrip("\n"))

    def expect_run(self, what):
        try:
            line = self.lines.get(timeout=WATCH_SECONDS)
        except queue.Empty:
            raise AssertionError(f"atlas --watch writes nothing after {what}") from None
        # The time, the page's line, and after a save the pictures that changed.
        expect(re.match(r"\d\d:\d\d:\d\d .*index\.html written(: .*changed.*)?$", line),
               f"atlas --watch after {what}: {line}")

    def stop(self):
        self.child.send_signal(signal.SIGINT)
        code = self.child.wait(timeout=WATCH_SECONDS)
        expect(code == 0, f"atlas --watch ends with {code} after SIGINT")

    def kill(self):
        if self.child.poll() is None:
            self.child.kill()
            self.child.wait()


def files_in(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file())


COUNT_POLLS = (
    "window.__polls = 0; new MutationObserver(changes => changes.forEach(c => c.addedNodes.forEach(n => {"
    " if (n.src && n.src.includes('generation.js')) window.__polls += 1; })))"
    ".observe(document.head, {childList: true});")


def polls_in(viewer, seconds):
    """How many times the page asks for generation.js in `seconds`."""
    viewer.js(COUNT_POLLS)
    time.sleep(seconds)
    return viewer.js("return window.__polls;")


def legend_pictures(viewer):
    """The items legend's pictures: each one's address and whether it loaded."""
    return viewer.js("return [...document.querySelectorAll('#legend .item-sprite img')].map(i => ({"
                     " src: i.getAttribute('src'), loaded: i.complete && i.naturalWidth > 0}));")


def save_over(quest, source):
    """A new export saved over the watched one: written beside it, renamed over it."""
    saved = quest.parent / "quest.qsu.new"
    shutil.copyfile(source, saved)
    os.replace(saved, quest)


def check_reload(viewer, cli, quests, folder, unwatched):
    """An atlas written without --watch: its page never polls. atlas --watch
    under the open page: the page polls; a changed export saved over the
    watched one gives the new picture (one screen wider) at the same centre,
    zoom and chosen screen; another quest saved over it gives its items
    legend, each item pictured from the new sprite sheet loaded with the
    reload's stamp, as a fresh page shows it; SIGINT ends the watch with 0,
    tells the page (which polls no more) and leaves no stray file."""
    viewer_of = lambda f: Viewer(viewer.driver, f)
    viewer_of(unwatched).open()
    expect(polls_in(viewer, 2.5) == 0, "an atlas written without --watch is polled")
    watched = folder.parent / "watched"
    watched.mkdir(parents=True)
    quest = watched / "quest.qsu"
    shutil.copyfile(quests["compare-old"], quest)
    atlas = WatchedAtlas(cli, quest, folder)
    try:
        atlas.expect_run("the first run")
        expect("window.cartoluxWatched = true;" in (folder / "generation.js").read_text(encoding="utf-8"),
               "a watched atlas does not say so")
        view = "#view=dmap-00&zoom=2&x=700&y=90&grid=1&screen=04"
        viewer.open(view)
        expect(viewer.picture()["natural"][0] == 1536, viewer.picture())
        expect(polls_in(viewer, 2.5) >= 1, "a watched atlas is not polled")
        save_over(quest, quests["compare-new"])
        atlas.expect_run("the save")
        wait_until(lambda: (viewer.picture() or {}).get("natural", [0])[0] == 1792
                   and viewer.picture()["stamped"],
                   f"the page does not reload its picture: {viewer.picture()}", seconds=WATCH_SECONDS)
        viewer.wait_for_picture()
        expect(viewer.fragment() == view, f"the view became {viewer.fragment()}")
        shown, area = viewer.picture(), viewer.map_rect()
        centre_x = (area["left"] + area["width"] / 2 - shown["left"]) / 2
        centre_y = (area["top"] + area["height"] / 2 - shown["top"]) / 2
        expect(abs(centre_x - 700) <= 1 and abs(centre_y - 90) <= 1, f"centre at {centre_x}, {centre_y}")
        expect(viewer.details().startswith("Screen 04"), viewer.details())
        expect(read_description(folder)["compare"] is None, "not the plain atlas")

        # The items legend follows the new atlas, its sprite sheet included.
        save_over(quest, quests["many-items"])
        atlas.expect_run("the save of another quest")
        sprites = read_description(folder)["itemSprites"]
        wait_until(lambda: len(legend_pictures(viewer)) == len(sprites["items"]),
                   f"the legend pictures {len(legend_pictures(viewer))} items after the reload, "
                   f"not {len(sprites['items'])}", seconds=WATCH_SECONDS)
        wait_until(lambda: all(p["loaded"] for p in legend_pictures(viewer)), "the legend's pictures do not load")
        expect(all("?g=" in p["src"] for p in legend_pictures(viewer)),
               f"the sprite sheet is loaded without the reload's stamp: {legend_pictures(viewer)[:1]}")
        reloaded = len(legend_pictures(viewer))
        viewer.open(view)
        expect(len(legend_pictures(viewer)) == reloaded, f"a fresh page pictures {len(legend_pictures(viewer))}"
               f" items, the reloaded one {reloaded}")
        atlas.stop()
        expect("cartoluxWatched" not in (folder / "generation.js").read_text(encoding="utf-8"),
               "the watch's end is not told to the page")
        wait_until(lambda: viewer.js("return window.cartoluxWatched !== true;"),
                   "the page does not learn that the watch ended", seconds=15)
        expect(polls_in(viewer, 2.5) == 0, "the page polls after the watch ended")
    finally:
        atlas.kill()
    expect(files_in(watched) == ["quest.qsu"], f"left beside the export: {files_in(watched)}")
    fresh = folder.parent / "fresh"
    write_atlas(cli, quests["many-items"], fresh)
    expect(files_in(folder) == files_in(fresh), f"the watched atlas holds {files_in(folder)}, "
           f"a fresh one {files_in(fresh)}")


def run_size(args, work, quests, atlas, added, phone):
    driver = start_browser(args.chromedriver, Path(tempfile.mkdtemp(prefix="profile-", dir=work)), phone)
    try:
        viewer = Viewer(driver, work / "compared")
        check_marks_and_list(viewer, atlas)
        check_axe(viewer, "compared, at the start")
        check_change_list(viewer, phone)
        if phone:
            check_phone_layout(viewer)
        else:
            check_blink_and_swipe(viewer, atlas, work / "compared")
            check_keyboard(viewer)
            check_added_picture(Viewer(driver, work / "added"), added)
            check_reload(Viewer(driver, work / "reloaded" / "atlas"), Program(args.cli), quests,
                         work / "reloaded" / "atlas", work / "compared")
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        expect(not errors, f"console errors {errors}")
        print(f"{'phone' if phone else 'desktop'}: passed")
    finally:
        driver.quit()


def main():
    args = browser_arguments().parse_args()
    expect(AXE.is_file(), f"{AXE} is missing: run tools/setup-debian.sh")
    work = Path(tempfile.mkdtemp(prefix="atlas-compare-"))
    try:
        made = make_quests(Program(args.writer), Program(args.demo_maker), work / "quests")
        quests = {name: made["demo"].parent / (name + ".qsu") for name in ("compare-old", "compare-new")}
        quests["many-items"] = made["many-items"]
        cli = Program(args.cli)
        atlas = write_atlas(cli, quests["compare-new"], work / "compared", "--compare", quests["compare-old"])
        # The other way round, the DMap the new version removed is one added.
        added = write_atlas(cli, quests["compare-old"], work / "added", "--compare", quests["compare-new"])
        run_size(args, work, quests, atlas, added, phone=False)
        run_size(args, work, quests, atlas, added, phone=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
