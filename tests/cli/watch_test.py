#!/usr/bin/env python3
"""render --watch as a child process: saves in place and by rename each give
one new picture equal to a fresh render of that export, a save cut in half
gives a note and no picture, and SIGINT ends it with 0 and no stray file."""

import os
import queue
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
        if not next_line(lines, "the first atlas").endswith(expected):
            sys.exit("FAIL: first atlas run")
        temporary = quest + ".new"
        with open(temporary, "wb") as f:
            f.write(version(5))
        os.replace(temporary, quest)
        if not next_line(lines, "the atlas save").endswith(expected):
            sys.exit("FAIL: atlas after the save")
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
            expected = f"{picture} successfully written."
            if next_line(lines, "the first run") != expected:
                sys.exit("FAIL: first run")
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
                if next_line(lines, f"save {n} ({how})") != expected:
                    sys.exit(f"FAIL: save {n}")
                no_line(lines, 0.6, f"save {n}")
                if read(picture) != fresh_render(n):
                    sys.exit(f"FAIL: picture of save {n} ({how}) differs from a fresh render")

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
                no_line(lines, 0.1, "the half save")
                if read(picture) != fresh_render(3):
                    sys.exit("FAIL: the half save changed the picture")
                f.write(data[len(data) // 2:])
            if next_line(lines, "the completed save") != expected:
                sys.exit("FAIL: completed save")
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
