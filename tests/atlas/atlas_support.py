"""What the atlas checks share: running a program (under an emulator such as
Wine, when given), making the test quests and reading an atlas's description."""

import json
import shlex
import subprocess
from pathlib import Path

DESCRIPTION_START = "window.cartoluxAtlas = "


class Program:
    def __init__(self, command, emulator=""):
        self.command = shlex.split(emulator) + [command] if emulator else [command]
        self.wine = bool(emulator) and "wine" in emulator

    def path(self, path):
        return "Z:" + str(path) if self.wine else str(path)

    def run(self, *arguments):
        return subprocess.run(self.command + [str(a) for a in arguments],
                              capture_output=True, text=True, errors="replace")


def read_description(folder):
    """The object quest.js gives window.cartoluxAtlas."""
    text = (Path(folder) / "quest.js").read_text(encoding="utf-8")
    start = text.index(DESCRIPTION_START) + len(DESCRIPTION_START)
    return json.loads(text[start:].rstrip().rstrip(";"))


def make_quests(writer, demo_maker, folder):
    """The demo quest and the atlas test quests, written into `folder`."""
    folder.mkdir(parents=True, exist_ok=True)
    done = demo_maker.run(demo_maker.path(folder / "demo.qsu"))
    assert done.returncode == 0, done.stderr
    done = writer.run(writer.path(folder))
    assert done.returncode == 0, done.stderr
    return {name: folder / (name + ".qsu") for name in ("demo", "odd-names", "no-dmaps", "empty",
                                                  "many-dmaps", "wide")}


def write_atlas(cli, quest, folder, *options):
    done = cli.run("atlas", cli.path(quest), "--output-dir", cli.path(folder), *options)
    assert done.returncode == 0, f"atlas {quest}: {done.returncode}\n{done.stdout}{done.stderr}"
    return read_description(folder)
