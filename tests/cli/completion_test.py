#!/usr/bin/env python3
"""The completion scripts the program writes, in bash, zsh and fish: each
option's values (fixed ones, and the DMaps, maps and palettes of the export
already on the line), exports as *.qsu and folders where an export is asked,
and descriptions whole (fish: each value its own)."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from program_runs import cli_test_programs, inside_scratch_folder  # noqa: E402

ZSH_DRIVER = Path(__file__).resolve().parents[1] / "packaging" / "zsh-complete.zsh"

# The words typed (completed at the last one), what must be offered, what must not.
CASES = [
    (["render", "v.qsu", "--format", ""], {"bmp", "png"}, set()),
    (["render", "v.qsu", "--background", ""], {"transparent", "solid"}, set()),
    (["render", "v.qsu", "--layers", ""], {"all", "none", "1", "6"}, set()),
    (["render", "v.qsu", "--dmap", ""], {"00", "01"}, {"02"}),
    (["render", "v.qsu", "--map", ""], {"1", "2"}, {"3"}),
    (["render", "v.qsu", "--palette", ""], {"own", "main", "03"}, set()),
    (["diff", "v.qsu", "w.qsu", "--dmap", ""], {"00", "01"}, set()),
    (["render", "--dmap", ""], set(), {"00"}),  # no export on the line yet
    (["atlas", "v.qsu", "--compare", ""], {"v.qsu", "w.qsu"}, {"notes.txt"}),
    (["info", ""], {"v.qsu", "w.qsu"}, {"notes.txt"}),
]


def bash(script, words):
    done = subprocess.run(
        ["bash", "-c", 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
         '_cartolux_cli; printf "%s\\n" "${COMPREPLY[@]}"', "_", script, "cartolux-cli"] + words,
        capture_output=True, text=True)
    return {line for line in done.stdout.splitlines() if line}


def zsh(folder, words):
    done = subprocess.run(["zsh", str(ZSH_DRIVER), folder, "cartolux-cli"] + words,
                          capture_output=True, text=True)
    return {line.rstrip("/") for line in done.stdout.splitlines() if line}


def fish_lines(script, words):
    line = " ".join(["cartolux-cli"] + words)
    done = subprocess.run(["fish", "--no-config", "-c", 'source $argv[1]; complete -C "$argv[2]"',
                           script, line], capture_output=True, text=True)
    return [entry.split("\t", 1) for entry in done.stdout.splitlines() if entry]


def fish(script, words):
    return {entry[0].rstrip("/") for entry in fish_lines(script, words)}


def main():
    emulator, cli, fixture = cli_test_programs()
    if emulator:
        print("the completion scripts are for the shells of this system; skipped")
        return 0
    problems, checked = [], 0
    with inside_scratch_folder("cartolux-completion-"):
        # Two exports, a file that is none, a folder.
        subprocess.run([fixture, "v.qsu", "0"], check=True)
        subprocess.run([fixture, "w.qsu", "1"], check=True)
        Path("notes.txt").write_text("not an export\n")
        os.mkdir("sub")
        os.environ["PATH"] = os.path.dirname(cli) + os.pathsep + os.environ["PATH"]
        os.mkdir("zsh")
        scripts = {}
        for shell, name in (("bash", "cartolux-cli.bash"), ("zsh", "zsh/_cartolux-cli"),
                            ("fish", "cartolux-cli.fish")):
            with open(name, "w") as f:
                subprocess.run([cli, "--completion", shell], check=True, stdout=f)
            scripts[shell] = name
        runners = {}
        if shutil.which("bash"):
            runners["bash"] = lambda words: bash(scripts["bash"], words)
        if shutil.which("zsh"):
            runners["zsh"] = lambda words: zsh("zsh", words)
        if shutil.which("fish"):
            runners["fish"] = lambda words: fish(scripts["fish"], words)
        for shell, offered in runners.items():
            for words, wanted, unwanted in CASES:
                got = offered(words)
                checked += 1
                if not wanted <= got or got & unwanted:
                    problems.append(f"{shell} {' '.join(words)!r}: offered {sorted(got)}, "
                                    f"wanted {sorted(wanted)}, not {sorted(unwanted)}")
            checked += 1
            if "sub" not in offered(["info", ""]):
                problems.append(f"{shell}: no folder offered for the export")
        if "fish" in runners:
            # Each value with its own description, the option's whole.
            values = dict(fish_lines(scripts["fish"], ["render", "v.qsu", "--format", ""]))
            option = dict(fish_lines(scripts["fish"], ["render", "v.qsu", "--form"]))
            checked += 1
            if values.get("bmp") != "an uncompressed bitmap" or \
                    not values.get("png", "").startswith("a PNG of exactly the same picture"):
                problems.append(f"fish --format values: {values}")
            if "png: a PNG" not in option.get("--format", ""):
                problems.append(f"fish --format description cut short: {option}")
    for problem in problems:
        print("FAIL:", problem)
    print(f"{checked} completions checked, {len(problems)} problems")
    return 1 if problems or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
