#!/usr/bin/env python3
"""Opens atlases written by cartolux-cli from file:// in headless Chromium
(Selenium and Debian's chromedriver) and uses the viewer as a person would:
the first DMap's picture at its natural size, another DMap or map chosen,
the grid turned on and off with the label of a known screen, a screen's
details on hover, a fragment link that reopens its view, and every action by
keyboard too; a quest.js of another version refused; the browser's console
must stay free of errors. Keeps a
screenshot as an artefact (--screenshot)."""

import argparse
import shutil
import sys
import tempfile
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

from atlas_support import Program, make_quests, write_atlas

WINDOW = (1280, 800)


def start_browser(chromedriver):
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     f"--window-size={WINDOW[0]},{WINDOW[1]}", "--force-device-scale-factor=1"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(chromedriver), options=options)


class Viewer:
    def __init__(self, driver, folder):
        self.driver = driver
        self.url = (folder / "index.html").resolve().as_uri()

    def open(self, fragment=""):
        # A blank page first, so that a fragment alone still loads the page anew.
        self.driver.get("about:blank")
        self.driver.get(self.url + fragment)
        self.wait_for_picture()

    def wait_for_picture(self):
        WebDriverWait(self.driver, 10).until(lambda d: d.execute_script(
            "const i = document.querySelector('img.atlas-picture');"
            "return !i || (i.complete && i.naturalWidth > 0);"))

    def wait_for_zoom(self):
        """Until a zoom's animation has ended."""
        WebDriverWait(self.driver, 10).until(lambda d: d.execute_script(
            "return !document.querySelector('.leaflet-zoom-anim');"))

    def picture(self):
        """The shown picture: its file, natural and drawn size, and place."""
        return self.driver.execute_script(
            "const i = document.querySelector('img.atlas-picture');"
            "if (!i) return null; const r = i.getBoundingClientRect();"
            "return {src: decodeURIComponent(i.src), natural: [i.naturalWidth, i.naturalHeight],"
            " drawn: [r.width, r.height], left: r.left, top: r.top};")

    def labels(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('.screen-label [data-screen]')]"
            ".map(e => e.textContent);")

    def window_marks(self):
        return self.driver.execute_script("return document.querySelectorAll('.screen-window').length;")

    def details(self):
        return self.driver.find_element(By.ID, "details").text

    def fragment(self):
        return self.driver.execute_script("return location.hash;")

    def choose(self, entry_id):
        Select(self.driver.find_element(By.ID, "pictures")).select_by_value(entry_id)
        self.wait_for_picture()

    def hover_screen(self, description_picture, row, column):
        """Moves the pointer over the middle of grid cell (row, column)."""
        shown = self.picture()
        scale = shown["drawn"][0] / description_picture["width"] * description_picture["scale"]
        x = shown["left"] + ((column - description_picture["firstColumn"]) + 0.5) * 256 * scale
        y = shown["top"] + ((row - description_picture["firstRow"]) + 0.5) * 176 * scale
        body = self.driver.find_element(By.TAG_NAME, "body")
        size = body.size
        ActionChains(self.driver).move_to_element_with_offset(
            body, int(x - size["width"] / 2), int(y - size["height"] / 2)).perform()

    def console_errors(self):
        return [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]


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


def check_demo(viewer, description):
    first, second = description["dmaps"][0], description["dmaps"][1]
    viewer.open()
    shown = viewer.picture()
    expect(shown["src"].endswith(first["picture"]["file"]), f"first picture: {shown['src']}")
    natural = [first["picture"]["width"], first["picture"]["height"]]
    expect(shown["natural"] == natural, f"natural size {shown['natural']}, expected {natural}")
    expect([round(v) for v in shown["drawn"]] == natural, f"drawn at {shown['drawn']}, not 1:1")
    smoothing = viewer.driver.execute_script(
        "return getComputedStyle(document.querySelector('img.atlas-picture')).imageRendering;")
    expect(smoothing == "pixelated", f"the picture is drawn with {smoothing}")

    viewer.choose(second["id"])
    expect(viewer.picture()["src"].endswith(second["picture"]["file"]), "the DMap did not change")
    map_entry = description["maps"][1]
    viewer.choose(map_entry["id"])
    expect(viewer.picture()["src"].endswith(map_entry["picture"]["file"]), "the map did not change")
    viewer.driver.find_element(By.ID, "grid").click()
    wait_until(lambda: viewer.labels(), "no labels on a map's grid")
    expect(viewer.window_marks() == 0, "a map has no DMap window to mark")
    viewer.driver.find_element(By.ID, "grid").click()

    # The grid on and off, with the label of a known screen.
    viewer.choose(first["id"])
    grid = viewer.driver.find_element(By.ID, "grid")
    expect(not grid.is_selected() and viewer.labels() == [], "the grid starts off")
    grid.click()
    known = first["picture"]["screens"][-1]
    wait_until(lambda: known["hex"] in viewer.labels(), f"no label {known['hex']} with the grid on")
    expect(viewer.window_marks() == 1, "the DMap's window of screens is not marked")
    expect("grid=1" in viewer.fragment(), "the fragment does not hold the grid")
    grid.click()
    wait_until(lambda: viewer.labels() == [], "labels stay with the grid off")

    # Hovering a screen (one in the window at natural size) shows its details.
    pointed = first["picture"]["screens"][1]
    viewer.hover_screen(first["picture"], pointed["row"], pointed["column"])
    wait_until(lambda: viewer.details().startswith("Screen " + pointed["hex"]),
               f"hover: details {viewer.details()!r}")
    expect(f"Map\n{pointed['map']}" in viewer.details(), viewer.details())

    # A link to a screen of a DMap at 4 x reopens there.
    third = description["dmaps"][2]
    target = third["picture"]["screens"][0]
    viewer.open(f"#view={third['id']}&zoom=4&grid=1&screen={target['hex']}")
    shown = viewer.picture()
    expect(shown["src"].endswith(third["picture"]["file"]), "the link did not open its DMap")
    expect(round(shown["drawn"][0]) == 4 * third["picture"]["width"], f"zoom: {shown['drawn']}")
    expect(viewer.driver.find_element(By.ID, "grid").is_selected(), "the link's grid is off")
    expect(viewer.details().startswith("Screen " + target["hex"]), viewer.details())
    expect(target["hex"] in viewer.labels(), "the link's grid has no labels")
    # ... and the view it records reopens the same picture, zoom and centre.
    recorded = viewer.fragment()
    before = viewer.picture()
    viewer.open(recorded)
    after = viewer.picture()
    expect(viewer.fragment() == recorded, f"{viewer.fragment()} after opening {recorded}")
    expect(abs(after["left"] - before["left"]) < 2 and abs(after["top"] - before["top"]) < 2,
           "the recorded view did not reopen at the same place")

    check_keyboard(viewer, description)

def save_screenshot(chromedriver, folder, description, path):
    """The artefact: the first dungeon whole, with its grid and a screen's
    details, in a browser of its own (one that showed the picture before may
    keep parts of it unpainted in a screenshot)."""
    dungeon = next(d for d in description["dmaps"] if d["kind"] == "Dungeon")
    screen = dungeon["picture"]["screens"][len(dungeon["picture"]["screens"]) // 2]
    driver = start_browser(chromedriver)
    try:
        viewer = Viewer(driver, folder)
        viewer.open(f"#view={dungeon['id']}&grid=1&screen={screen['hex']}")
        driver.find_element(By.ID, "map").send_keys(Keys.HOME)
        viewer.wait_for_zoom()
        expect(viewer.details().startswith("Screen " + screen["hex"]), viewer.details())
        time.sleep(0.5)
        driver.save_screenshot(str(path))
        errors = viewer.console_errors()
        expect(not errors, f"screenshot: console errors {errors}")
    finally:
        driver.quit()


def check_keyboard(viewer, description):
    """Every action without a mouse."""
    driver = viewer.driver
    first = description["dmaps"][0]
    viewer.open()
    body = driver.find_element(By.TAG_NAME, "body")
    body.send_keys("g")
    wait_until(lambda: driver.find_element(By.ID, "grid").is_selected(), "G does not turn the grid on")
    body.send_keys("g")
    wait_until(lambda: not driver.find_element(By.ID, "grid").is_selected(), "G does not turn it off")

    listing = driver.find_element(By.ID, "pictures")
    listing.send_keys(Keys.ARROW_DOWN)
    wait_until(lambda: not viewer.picture()["src"].endswith(first["picture"]["file"]),
               "the arrow key on the list does not change the picture")
    viewer.wait_for_picture()

    known = description["dmaps"][1]["picture"]["screens"][0]
    field = driver.find_element(By.ID, "screen")
    field.clear()
    field.send_keys(known["hex"], Keys.ENTER)
    wait_until(lambda: viewer.details().startswith("Screen " + known["hex"]),
               f"typing a screen: {viewer.details()!r}")
    expect("screen=" + known["hex"] in viewer.fragment(), viewer.fragment())

    width = viewer.picture()["drawn"][0]
    driver.find_element(By.ID, "map").send_keys("+")
    wait_until(lambda: viewer.picture()["drawn"][0] > 1.5 * width, "+ does not zoom in")
    viewer.wait_for_zoom()
    driver.find_element(By.ID, "map").send_keys(Keys.HOME)
    wait_until(lambda: viewer.picture()["drawn"][0] <= WINDOW[0], "Home does not show the whole map")
    driver.find_element(By.ID, "map").send_keys("1")
    wait_until(lambda: abs(viewer.picture()["drawn"][0] - viewer.picture()["natural"][0]) < 1,
               "1 does not give the natural size")


def check_odd_names(viewer, description):
    viewer.open()
    options = viewer.driver.execute_script(
        "return [...document.querySelectorAll('#pictures option')].map(o => o.textContent);")
    for dmap in description["dmaps"]:
        expect(any(dmap["name"].strip() in o for o in options), f"{dmap['name']!r} not in {options}")
    expect(viewer.driver.execute_script("return document.querySelectorAll('img').length") == 1,
           "a DMap name became markup")
    for dmap in description["dmaps"]:
        viewer.choose(dmap["id"])
        shown = viewer.picture()
        expect(shown["natural"] == [dmap["picture"]["width"], dmap["picture"]["height"]],
               f"{dmap['picture']['file']} not shown: {shown}")


def check_no_dmaps(viewer, description):
    viewer.open()
    shown = viewer.picture()
    expect(shown and shown["src"].endswith(description["maps"][0]["picture"]["file"]),
           f"no DMaps: {shown}")


def check_empty(viewer):
    viewer.open()
    expect(viewer.driver.find_element(By.ID, "empty").is_displayed(), "no message for no maps")


def check_refusals(viewer, folder, description):
    """A quest.js of another shape is refused with a message, not misread;
    so is a missing one."""
    script = folder / "quest.js"
    written = script.read_text(encoding="utf-8")
    version = description["schemaVersion"]
    script.write_text(written.replace(f'"schemaVersion":{version},', '"schemaVersion":999,', 1),
                      encoding="utf-8")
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
    script.write_text(written, encoding="utf-8")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--writer", required=True)
    parser.add_argument("--demo-maker", required=True)
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--cli-emulator", default="")
    args = parser.parse_args()
    work = Path(tempfile.mkdtemp(prefix="atlas-browser-"))
    driver = start_browser(args.chromedriver)
    try:
        quests = make_quests(Program(args.writer), Program(args.demo_maker), work)
        cli = Program(args.cli)
        checks = [
            ("demo", check_demo),
            ("odd-names", check_odd_names),
            ("no-dmaps", check_no_dmaps),
            ("empty", lambda v, d: check_empty(v)),
            ("no-dmaps", lambda v, d: check_refusals(v, work / "no-dmaps", d)),
        ]
        for name, check in checks:
            folder = work / name
            description = write_atlas(cli, quests[name], folder)
            viewer = Viewer(driver, folder)
            check(viewer, description)
            errors = viewer.console_errors()
            expect(not errors, f"{name}: console errors {errors}")
            print(f"{name}: passed")
            if name == "demo":
                save_screenshot(args.chromedriver, folder, description, Path(args.screenshot))
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
