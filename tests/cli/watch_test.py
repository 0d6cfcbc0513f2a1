#!/usr/bin/env python3
"""render --watch as a child process: it says once that it watches and how
to stop; saves in place and by rename each give one new picture equal to a
fresh render of that export and one line with the time and whether the
picture changed; a slow save (many writes over seconds) gives one run and
no note; a save cut in half gives one note and no picture; and SIGINT ends
it with 0 and no stray file."""

import os
import queue
import re
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from program_runs import cli_test_programs, inside_scratch_folder  # noqa: E402

TIMEOUT = 15


def reader(stream, lines):
    for line in stream:
        lines.put(line.rstrip("\n"))


def next_line(lines, what):
    try:
        return lines.get(timeout=TIMEOUT)
    except queue.Empty:
        sys.exit(f"FAIL: no line after {what}")


def no_line(lines, seconds, what):
    try:
        line = lines.get(timeout=seconds)
        sys.exit(f"FAIL: unexpected line after {what}: {line}")
    except queue.Empty:
        pass


def run_line(line, expected, what):
    """A run's line: the time, then `expected`."""
    if not re.fullmatch(r"\d\d:\d\d:\d\d " + re.escape(expected), line):
        sys.exit(f"FAIL: {what}: {line!r}, expected the time and {expected!r}")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def watch_atlas(cli, emulator, quest, version):
    """atlas --watch: one line per run, the folder written again for a save
    by rename, the same folder as a fresh atlas of that export."""
    folder = os.path.join("scratch", "atlas")
    child = subprocess.Popen(emulator + [cli, "atlas", quest, "--watch", "--output-dir",
                                         folder], stdout=subprocess.PIPE, text=True)
    lines = queue.Queue()
    threading.Thread(target=reader, args=(child.stdout, lines), daemon=True).start()
    try:
        # The Windows build names the page with its own separator.
        expected = "index.html written"
        first = next_line(lines, "the first atlas")
        if not re.match(r"\d\d:\d\d:\d\d ", first) or not first.endswith(expected):
            sys.exit(f"FAIL: first atlas run: {first!r}")
        temporary = quest + ".new"
        with open(temporary, "wb") as f:
            f.write(version(5))
        os.replace(temporary, quest)
        # Version 5 changes screen 0 and its item: the DMap's and the map's pictures.
        again = next_line(lines, "the atlas save")
        if not re.search(expected + r": 2 of \d+ pictures changed \(", again):
            sys.exit(f"FAIL: atlas after the save: {again!r}")
        no_line(lines, 0.6, "the atlas save")
        fresh = os.path.join("scratch", "atlas-fresh")
        subprocess.run(emulator + [cli, "atlas", os.path.join("scratch", "v5.qsu"),
                                   "--output-dir", fresh], check=True, stdout=subprocess.DEVNULL)
        for name in sorted(os.listdir(os.path.join(fresh, "pictures"))):
            if read(os.path.join(folder, "pictures", name)) != \
                    read(os.path.join(fresh, "pictures", name)):
                sys.exit(f"FAIL: atlas picture {name} differs from a fresh atlas")
        child.send_signal(signal.SIGINT)
        code = child.wait(timeout=TIMEOUT)
        if code != 0:
            sys.exit(f"FAIL: atlas exit code {code} after SIGINT")
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()


def main():
    emulator, cli, fixture = cli_test_programs()
    with inside_scratch_folder("cartolux-watch-"):
        watched = "watched"
        scratch = "scratch"
        os.mkdir(watched)
        os.mkdir(scratch)
        quest = os.path.join(watched, "quest.qsu")
        picture = os.path.join(watched, "quest.bmp")

        def version(n):
            path = os.path.join(scratch, f"v{n}.qsu")
            subprocess.run(emulator + [fixture, path, str(n)], check=True)
            return read(path)

        def fresh_render(n):
            out = os.path.join(scratch, f"fresh{n}.bmp")
            subprocess.run(emulator + [cli, "render", os.path.join(scratch, f"v{n}.qsu"), "-q",
                            "-o", out], check=True)
            return read(out)

        with open(quest, "wb") as f:
            f.write(version(0))
        child = subprocess.Popen(emulator + [cli, "render", quest, "--watch", "-o", picture],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        lines, notes = queue.Queue(), queue.Queue()
        threading.Thread(target=reader, args=(child.stdout, lines), daemon=True).start()
        threading.Thread(target=reader, args=(child.stderr, notes), daemon=True).start()
        try:
            expected = f"{picture} successfully written"
            run_line(next_line(lines, "the first run"), expected, "first run")
            note = next_line(notes, "the first run")
            if note != f"cartolux-cli render: watching {quest}: each save renders again; " \
                       "Ctrl-C stops":
                sys.exit(f"FAIL: the note that it watches: {note!r}")
            if read(picture) != fresh_render(0):
                sys.exit("FAIL: first picture")
            for n, how in ((1, "in place"), (2, "rename"), (3, "in place")):
                data = version(n)
                if how == "rename":
                    temporary = os.path.join(watched, "quest.qsu.new")
                    with open(temporary, "wb") as f:
                        f.write(data)
                    os.replace(temporary, quest)
                else:
                    with open(quest, "r+b") as f:
                        f.truncate(0)
                        f.write(data)
                run_line(next_line(lines, f"save {n} ({how})"),
                         expected + ": the picture changed", f"save {n}")
                no_line(lines, 0.6, f"save {n}")
                if read(picture) != fresh_render(n):
                    sys.exit(f"FAIL: picture of save {n} ({how}) differs from a fresh render")

            # A slow save: the same export written again a piece at a time,
            # ten writes over three seconds; one run, no note.
            data = version(3)
            with open(quest, "r+b") as f:
                f.truncate(0)
                for i in range(10):
                    f.write(data[i * len(data) // 10:(i + 1) * len(data) // 10])
                    f.flush()
                    time.sleep(0.3)
            run_line(next_line(lines, "the slow save"), expected + ": the picture is as before",
                     "slow save")
            no_line(lines, 1.0, "the slow save")
            if not notes.empty():
                sys.exit(f"FAIL: a note for the slow save: {notes.get()!r}")

            data = version(4)
            with open(quest, "wb") as f:
                f.write(data[: len(data) // 2])
                f.flush()
                try:
                    note = notes.get(timeout=TIMEOUT)
                except queue.Empty:
                    sys.exit("FAIL: no note for the half-written export")
                if "waiting for the next save" not in note:
                    sys.exit(f"FAIL: note: {note}")
                no_line(notes, 0.5, "the half save's note")
                no_line(lines, 0.1, "the half save")
                if read(picture) != fresh_render(3):
                    sys.exit("FAIL: the half save changed the picture")
                f.write(data[len(data) // 2:])
            run_line(next_line(lines, "the completed save"), expected + ": the picture changed",
                     "completed save")
            if read(picture) != fresh_render(4):
                sys.exit("FAIL: picture of the completed save")

            child.send_signal(signal.SIGINT)
            code = child.wait(timeout=TIMEOUT)
            if code != 0:
                sys.exit(f"FAIL: exit code {code} after SIGINT")
            left = sorted(os.listdir(watched))
            if left != ["quest.bmp", "quest.qsu"]:
                sys.exit(f"FAIL: files left: {left}")
            watch_atlas(cli, emulator, quest, version)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
    print("watch test passed")


if __name__ == "__main__":
    main()
