#!/usr/bin/env python3
"""Folders and exports named with letters outside ASCII (and outside any
8-bit code page): a render, a batch and an atlas into them, each picture
equal to one made from a plain name. On Windows, outputs with a device's
name (aux.png, COM1.png) are refused before anything is written."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from program_runs import cli_test_programs, inside_scratch_folder  # noqa: E402

NAMES = ["café", "日本"]
DEVICE_OUTPUTS = ["aux.png", "COM1.png", "nul.bmp", "Con.tar.png", "lpt9.png", "pics/PRN.png"]


def run(command, expect=0):
    done = subprocess.run(command, capture_output=True)
    if done.returncode != expect:
        sys.exit(f"FAIL: {command}: exit {done.returncode}, expected {expect}\n"
                 f"{done.stdout.decode(errors='replace')}{done.stderr.decode(errors='replace')}")
    return done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_same(path, reference, what):
    if not os.path.isfile(path):
        sys.exit(f"FAIL: {what}: {path} was not written")
    if read(path) != read(reference):
        sys.exit(f"FAIL: {what}: {path} differs from the picture of the plain name")


def folder_named(cli, name):
    os.mkdir(name)
    quest = os.path.join(name, name + ".qsu")
    shutil.copyfile("plain.qsu", quest)
    # The default output beside the export, and a named one.
    out, _ = run(cli + ["render", quest])
    if name not in out:
        sys.exit(f"FAIL: render into {name}: the message does not name it: {out!r}")
    check_same(os.path.join(name, name + ".bmp"), "plain.bmp", "default output")
    run(cli + ["render", quest, "-q", "-o", os.path.join(name, name + ".png")])
    check_same(os.path.join(name, name + ".png"), "plain.png", "named output")
    # A batch into a folder so named, made by the run.
    batch = os.path.join(name, "pictures " + name)
    run(cli + ["render", quest, "-q", "--all-maps", "--output-dir", batch])
    for picture in sorted(os.listdir("plain-batch")):
        check_same(os.path.join(batch, picture), os.path.join("plain-batch", picture), "batch")
    # An atlas, its title taken from the export's name.
    atlas = os.path.join(name, "atlas " + name)
    run(cli + ["atlas", quest, "-q", "--output-dir", atlas])
    for picture in sorted(os.listdir(os.path.join("plain-atlas", "pictures"))):
        check_same(os.path.join(atlas, "pictures", picture),
                   os.path.join("plain-atlas", "pictures", picture), "atlas")
    if name not in read(os.path.join(atlas, "quest.js")).decode("utf-8"):
        sys.exit(f"FAIL: the atlas of {quest} is not titled {name}")


def device_names_refused(cli):
    os.mkdir("pics")
    before = sorted(os.listdir("."))
    for output in DEVICE_OUTPUTS:
        _, err = run(cli + ["render", "plain.qsu", "-o", output], expect=4)
        named = output.split("/")[-1]
        if f"the name {named} is a device name on Windows; give another name" not in err:
            sys.exit(f"FAIL: -o {output}: {err!r}")
    for folder in ["aux", "COM1.pictures"]:
        _, err = run(cli + ["render", "plain.qsu", "--all-maps", "--output-dir", folder], expect=4)
        if "is a device name on Windows" not in err:
            sys.exit(f"FAIL: --output-dir {folder}: {err!r}")
        _, err = run(cli + ["atlas", "plain.qsu", "--output-dir", folder], expect=4)
        if "is a device name on Windows" not in err:
            sys.exit(f"FAIL: atlas --output-dir {folder}: {err!r}")
    if sorted(os.listdir(".")) != before or os.listdir("pics"):
        sys.exit(f"FAIL: files left: {sorted(os.listdir('.'))}")


def main():
    emulator, cli_path, fixture = cli_test_programs()
    cli = emulator + [cli_path]
    with inside_scratch_folder("cartolux-names-"):
        subprocess.run(emulator + [fixture, "plain.qsu", "4"], check=True)
        run(cli + ["render", "plain.qsu", "-q"])
        run(cli + ["render", "plain.qsu", "-q", "-o", "plain.png"])
        run(cli + ["render", "plain.qsu", "-q", "--all-maps", "--output-dir", "plain-batch"])
        run(cli + ["atlas", "plain.qsu", "-q", "--output-dir", "plain-atlas"])
        for name in NAMES:
            folder_named(cli, name)
        if emulator or os.name == "nt":
            device_names_refused(cli)
    print("folder names test passed")


if __name__ == "__main__":
    main()
