#!/usr/bin/env python3
"""The atlas page as a new user meets it, in headless Chromium from file://,
at four sizes: a desktop (1280 x 800), a tablet upright (820 x 1180, touch)
and on its side (1180 x 820), and a phone (390 x 844, touch). At each: a chosen screen's details show first,
above the folded legends, in hex, as separate items; the menu closes after
a choice and on Esc, the focus on the map; search finds items, screens and
DMaps in hex across every picture and opens each at its place; the widest
view of a quest with many items shows few badges, in groups that open; the
legend explains the door letters; missing pictures, a missing map library,
a damaged description and links to what the atlas lacks are said in words;
the first view fits the picture; the tablet's header is small; every
control a finger can reach is 44 px; the compared atlas's swipe is a
divider over the map. axe-core stays clean throughout."""

import re
import shutil
import sys
import tempfile
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from atlas_support import Program, find_controls, make_quests, write_atlas
from check_atlas_browser import AXE, Viewer, browser_arguments, check_axe, expect, expect_whole, wait_until

SIZES = {"desktop": (1280, 800, False), "tablet": (820, 1180, True), "tablet on its side": (1180, 820, True),
         "phone": (390, 844, True)}
MENU = ("button", "Menu")
WHOLE_MAP = ("button", "Whole map")
SEARCH = ("searchbox", "Find /")
# About this many badges and labels at once, at most.
MOST_BADGES = 60
TOUCH_TARGET = 44


def start(chromedriver, profile, size):
    width, height, touch = SIZES[size]
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", f"--user-data-dir={profile}"):
        options.add_argument(argument)
    if touch:
        options.add_experimental_option("mobileEmulation", {"deviceMetrics": {
            "width": width, "height": height, "pixelRatio": 2.0, "touch": True}})
    else:
        options.add_argument(f"--window-size={width},{height}")
        options.add_argument("--force-device-scale-factor=1")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(chromedriver), options=options)


def in_view(rect, size):
    width, height, _ = SIZES[size]
    return rect["top"] >= 0 and rect["bottom"] <= height and rect["left"] >= 0 and rect["right"] <= width


def focused_id(viewer):
    return viewer.js("return document.activeElement && document.activeElement.id;")


def menu_open(viewer):
    return viewer.js("return document.getElementById('bar').classList.contains('menu-open');")


def open_menu(viewer, size):
    if size != "desktop" and not menu_open(viewer):
        viewer.control(*MENU).click()
        wait_until(lambda: viewer.shown(*WHOLE_MAP), "the menu does not open")


def choose_screen(viewer, size, entry, screen):
    """A screen chosen as the user does: a click, or a finger's tap."""
    x, y = viewer.point_of(entry["picture"], screen["row"], screen["column"])
    if size == "desktop":
        viewer.hover_screen(entry["picture"], screen["row"], screen["column"])
        ActionChains(viewer.driver).click().perform()
    else:
        viewer.tap(x, y)
    wait_until(lambda: viewer.details().startswith("Screen " + screen["hex"]), f"{size}: {viewer.details()!r}")


def check_details_first(viewer, size, description):
    """The chosen screen's details where the eye is, above the legends, in
    hex, each row a term and its definition."""
    entry = description["dmaps"][0]
    screen = entry["picture"]["screens"][5]
    viewer.open(f"#view={entry['id']}&zoom=1&items=1")
    choose_screen(viewer, size, entry, screen)
    heading = viewer.rects("#details-body h2")[0]
    expect(in_view(heading, size), f"{size}: the details' heading at {heading}")
    legends = viewer.rects("#legends")[0]
    expect(heading["top"] < legends["top"], f"{size}: the details {heading} below the legends {legends}")
    if size == "desktop":
        panel = viewer.rects("#details")[0]
        expect(heading["top"] - panel["top"] < 60, f"{size}: the details {heading} far down the panel {panel}")
    row = viewer.js("return document.querySelector('#details-body dd[data-row=screen]').textContent;")
    expect(row == screen["hex"], f"{size}: the screen row says {row!r}")
    terms = [node["name"]["value"] for node in viewer.driver.execute_cdp_cmd(
        "Accessibility.queryAXTree", {"nodeId": viewer.driver.execute_cdp_cmd(
            "DOM.getDocument", {"depth": 0})["root"]["nodeId"], "role": "term"})["nodes"]
        if not node.get("ignored")]
    expect({"Map", "Screen", "Palette", "Item"} <= set(terms), f"{size}: the details' terms {terms}")
    expect(len(find_controls(viewer.driver, "definition", re.compile(""))) >= 6, f"{size}: too few definitions")
    check_axe(viewer, f"{size}, a screen's details")


def check_menu(viewer, size):
    """On a tablet or phone the menu closes after a choice and on Esc; the
    focus goes to the map after a choice, to the menu's button after Esc."""
    if size == "desktop":
        return
    viewer.open("#view=dmap-00&zoom=1")
    open_menu(viewer, size)
    expect(not viewer.shown("checkbox", "Changed screens"), f"{size}: a comparison's toggle in a plain atlas")
    check_axe(viewer, f"{size}, the menu open")
    viewer.control(*WHOLE_MAP).click()
    wait_until(lambda: not menu_open(viewer), f"{size}: the menu stays open after Whole map")
    expect(focused_id(viewer) == "map", f"{size}: after Whole map the focus is on {focused_id(viewer)}")
    open_menu(viewer, size)
    viewer.key(Keys.ESCAPE)
    wait_until(lambda: not menu_open(viewer), f"{size}: Esc leaves the menu open")
    expect(focused_id(viewer) == "menu", f"{size}: after Esc the focus is on {focused_id(viewer)}")
    open_menu(viewer, size)
    Select(viewer.control("combobox", "Map")).select_by_value("dmap-01")
    wait_until(lambda: "view=dmap-01" in viewer.fragment(), f"{size}: {viewer.fragment()}")
    expect(not menu_open(viewer) and focused_id(viewer) == "map", f"{size}: the menu after choosing a map")


def search(viewer, size, query):
    open_menu(viewer, size)
    field = viewer.control(*SEARCH)
    field.clear()
    field.send_keys(query)
    return viewer.js("return [...document.querySelectorAll('#search-results button')].map(b => b.textContent);")


def pick_result(viewer, size, text):
    button = viewer.driver.find_element(
        By.XPATH, f"//ul[@id='search-results']//button[starts-with(normalize-space(.), '{text}')]")
    button.click()
    viewer.wait_for_picture()
    if size != "desktop":
        wait_until(lambda: not menu_open(viewer), f"{size}: the menu stays open after a search result")
        expect(focused_id(viewer) == "map", f"{size}: after a result the focus is on {focused_id(viewer)}")


def check_search(viewer, size, description):
    """Numbers read as hex; results in hex alone; each opens its picture at its place."""
    viewer.open("#view=dmap-00&zoom=1")
    for query, first in (("item 0C", "Item 0C:"), ("item 0c", "Item 0C:"), ("0C", "Item 0C:"),
                         ("item 0n12", "Item 0C:"), ("screen 1a", None), ("screen 12", "Screen 12 here"),
                         ("dmap 1", "DMap 01"), ("items", "DMap 01"), ("map 2", "Map 2")):
        found = search(viewer, size, query)
        if first is None:
            expect(not any(r.startswith("Screen") for r in found), f"{size}: {query!r} finds {found}")
        else:
            expect(found and found[0].startswith(first), f"{size}: {query!r} finds {found}")
        expect(not any(re.search(r"\(\d+\)", r) for r in found), f"{size}: a result in two bases: {found}")
    check_axe(viewer, f"{size}, search results")
    # A screen on another picture opens there, chosen.
    found = search(viewer, size, "screen 5")
    expect(found == ["Screen 05 \u2013 Map 2"], f"{size}: screen 5 finds {found}")
    pick_result(viewer, size, "Screen 05")
    expect("view=map-002" in viewer.fragment() and "screen=05" in viewer.fragment(), viewer.fragment())
    # An item opens the first screen holding it.
    hits = [(e["id"], s["hex"]) for e in description["dmaps"] + description["maps"] if e["picture"]
            for s in e["picture"]["screens"] if s["item"] and s["item"]["number"] == 0x0C]
    search(viewer, size, "item 0C")
    pick_result(viewer, size, "Item 0C")
    expect(f"view={hits[0][0]}&" in viewer.fragment() and f"screen={hits[0][1]}" in viewer.fragment(),
           f"{size}: item 0C opens {viewer.fragment()}, not {hits[0]}")


BADGES = ("return [...document.querySelectorAll('#map .item-marker, #map .door-marker, #map .marker-group,"
          " #map .screen-label')].filter(e => { const r = e.getBoundingClientRect();"
          " return getComputedStyle(e).display !== 'none' && r.width > 0 && r.right > 0 && r.bottom > 0 &&"
          " r.left < innerWidth && r.top < innerHeight; }).map(e => ['item-marker', 'door-marker', 'marker-group',"
          " 'screen-label'].find(c => e.classList.contains(c)));")


def check_overview(viewer, size, description):
    """The widest view of many items, doors and the grid: few badges, in
    groups that open; the door letters in the legend."""
    viewer.open("#view=dmap-00&items=1&doors=1&grid=1")
    expect_whole(viewer, description["dmaps"][0], f"{size}: the first view")
    badges = viewer.js(BADGES)
    expect(len(badges) <= MOST_BADGES, f"{size}: {len(badges)} badges and labels at the widest zoom")
    expect("marker-group" in badges, f"{size}: no group at the widest zoom: {set(badges)}")
    groups = viewer.driver.find_elements(By.CSS_SELECTOR, "#map .marker-group.of-items")
    total = sum(int(viewer.js("return arguments[0].querySelector('[aria-hidden]').textContent;", g)) for g in groups)
    items = sum(1 for s in description["dmaps"][0]["picture"]["screens"] if s["item"])
    loose = viewer.js("return document.querySelectorAll('#map .item-marker').length;")
    expect(total + loose == items, f"{size}: the groups hold {total} and {loose} are loose, of {items}")
    name = viewer.js("return arguments[0].textContent;", groups[0])
    expect(name.startswith("A group of ") and " items" in name, f"{size}: a group is named {name!r}")
    zoom = viewer.fragment()
    viewer.driver.execute_script("arguments[0].click();", groups[0])
    viewer.wait_for_zoom()
    wait_until(lambda: viewer.fragment() != zoom, f"{size}: a group's press does not zoom in")
    check_axe(viewer, f"{size}, the overview in groups")
    viewer.js("document.getElementById('legends').open = true;")
    legend = viewer.driver.find_element(By.ID, "door-legend").get_attribute("textContent")
    for letter, kind in (("P", "plain"), ("E", "extended"), ("S", "single")):
        expect(re.search(rf"{letter}\s*an? {kind} door", legend), f"{size}: the legend does not explain {letter}")


def notice(viewer):
    shown = viewer.js("const n = document.getElementById('notice');"
                      "return n.hidden ? null : {text: n.textContent, rect: n.getBoundingClientRect().toJSON()};")
    return shown


def broken(folder, work, name, damage):
    """A copy of the atlas in `folder`, damaged by `damage(copy)`."""
    copy = work / name
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(folder, copy)
    damage(copy)
    return copy


def open_broken(driver, folder):
    """The page of a damaged atlas, with no picture to wait for."""
    driver.get("about:blank")
    driver.get((folder / "index.html").resolve().as_uri())


def check_errors(viewer, size, folder, work):
    """What is wrong said in words, over the map and in view, with how to mend it."""
    driver = viewer.driver

    def expect_notice(words, what):
        wait_until(lambda: notice(viewer) is not None, f"{size}, {what}: no notice")
        shown = notice(viewer)
        for word in words:
            expect(word in shown["text"], f"{size}, {what}: the notice says {shown['text']!r}")
        expect(in_view(shown["rect"], size), f"{size}, {what}: the notice at {shown['rect']}")

    viewer.open("#view=dmap-7F")
    expect_notice(["DMap 7F", "does not hold", "is shown instead"], "a link to a DMap the atlas lacks")
    check_axe(viewer, f"{size}, a notice")
    viewer.open("#view=dmap-00&screen=7F")
    expect_notice(["Screen 7F is not on this picture"], "a link to a screen the picture lacks")

    gone = broken(folder, work, "no-pictures", lambda c: [p.unlink() for p in (c / "pictures").glob("*.png")])
    open_broken(driver, gone)
    expect_notice(["pictures/", "missing", "Write the atlas again"], "the pictures gone")
    expect(not viewer.js("return [...document.querySelectorAll('#map img')].some(i => i.complete &&"
                         " i.naturalWidth === 0 && getComputedStyle(i).visibility !== 'hidden');"),
           f"{size}: a broken image shows")
    gone = broken(folder, work, "no-library", lambda c: (c / "leaflet" / "leaflet.js").unlink())
    open_broken(driver, gone)
    expect_notice(["map library", "leaflet/leaflet.js", "Write the atlas again"], "the map library gone")

    def damage(copy):
        text = (copy / "quest.js").read_text(encoding="utf-8")
        version = re.search(r'"schemaVersion": ?(\d+)', text).group(1)
        (copy / "quest.js").write_text(f"window.cartoluxAtlas = {{\"schemaVersion\": {version}}};\n", encoding="utf-8")
    gone = broken(folder, work, "damaged", damage)
    open_broken(driver, gone)
    message = driver.find_element(By.ID, "empty")
    expect(message.is_displayed() and "damaged" in message.text and "write the atlas again" in message.text,
           f"{size}: a damaged description says {message.text!r}")
    # What went wrong above is told in the console too; nothing else is.
    driver.get_log("browser")


def check_sizes(viewer, size, description):
    """The first map fits; the tablet's header is small; every control a finger reaches is 44 px."""
    width, height, touch = SIZES[size]
    viewer.open()
    expect_whole(viewer, description["dmaps"][0], f"{size}: the first view")
    header = viewer.rects("#bar")[0]
    if size.startswith("tablet"):
        expect(header["bottom"] - header["top"] <= 0.15 * height, f"{size}: the header is {header} high")
    check_axe(viewer, f"{size}, at the start")
    if not touch:
        return
    entry = description["dmaps"][0]
    choose_screen(viewer, size, entry, entry["picture"]["screens"][0])
    open_menu(viewer, size)
    small = viewer.js(
        "return [...document.querySelectorAll('#bar button, #bar select, #bar input, #details button, #details a,"
        " #details summary, #details input, .leaflet-control a, #versions button')].map(e =>"
        " e.type === 'checkbox' ? e.closest('label') : e).filter(e => e && e.offsetParent).map(e => {"
        " const r = e.getBoundingClientRect(); return {what: e.id || e.textContent.trim().slice(0, 20),"
        " width: r.width, height: r.height}; }).filter(r => r.width < arguments[0] - 0.5 ||"
        " r.height < arguments[0] - 0.5);", TOUCH_TARGET)
    expect(not small, f"{size}: touch targets under {TOUCH_TARGET} px: {small}")


def check_swipe(viewer, size):
    """The compared atlas: the swipe's divider over the map, moved by its keys; marks in words."""
    viewer.open("#view=dmap-00")
    words = viewer.js("return [...document.querySelectorAll('.change-word')].map(e => e.textContent);")
    expect(words and all(re.search(r"changed|added|removed", w) for w in words), f"{size}: marks {words}")
    viewer.control("button", "Swipe").click()
    divider = viewer.control("slider", "Swipe to the old")
    line, area = viewer.rects("#swipe-divider")[0], viewer.map_rect()
    expect(area["left"] <= line["left"] and line["right"] <= area["left"] + area["width"]
           and line["bottom"] - line["top"] >= area["height"] - 1, f"{size}: the divider {line} over {area}")
    view = viewer.fragment()
    divider.send_keys(Keys.PAGE_UP)
    expect(divider.get_attribute("aria-valuenow") == "60", divider.get_attribute("aria-valuenow"))
    expect(viewer.fragment() == view, f"{size}: the divider's keys moved the view")
    check_axe(viewer, f"{size}, the swipe")


def run_size(args, work, atlases, size):
    driver = start(args.chromedriver, Path(tempfile.mkdtemp(prefix="profile-", dir=work)), size)
    try:
        viewer_of = lambda name: Viewer(driver, work / name)
        check_sizes(viewer_of("many-items"), size, atlases["many-items"])
        check_details_first(viewer_of("what-where"), size, atlases["what-where"])
        check_menu(viewer_of("what-where"), size)
        check_search(viewer_of("what-where"), size, atlases["what-where"])
        check_overview(viewer_of("many-items"), size, atlases["many-items"])
        check_swipe(viewer_of("compared"), size)
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        expect(not errors, f"{size}: console errors {errors}")
        check_errors(viewer_of("what-where"), size, work / "what-where", work)
        print(f"{size}: passed")
    finally:
        driver.quit()


def main():
    args = browser_arguments().parse_args()
    expect(AXE.is_file(), f"{AXE} is missing: run tools/setup-debian.sh")
    work = Path(tempfile.mkdtemp(prefix="atlas-ux-"))
    try:
        quests = make_quests(Program(args.writer), Program(args.demo_maker), work / "quests")
        cli = Program(args.cli)
        atlases = {name: write_atlas(cli, quests[name], work / name) for name in ("what-where", "many-items")}
        folder = quests["demo"].parent
        atlases["compared"] = write_atlas(cli, folder / "compare-new.qsu", work / "compared",
                                          "--compare", folder / "compare-old.qsu")
        for size in SIZES:
            run_size(args, work, atlases, size)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
