"""What the Python tests share: the programs of this build they run (under
an emulator in the cross build), their options, and a folder of the run's
own, so that runs side by side never share files.

A test in another folder finds this module through
    sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))"""

import argparse
import contextlib
import os
import shlex
import shutil
import subprocess
import tempfile
from pathlib import Path


class Program:
    """A program of this build, run under `emulator` (Wine, say) when one is given."""

    def __init__(self, command, emulator=""):
        self.command = shlex.split(emulator) + [command] if emulator else [command]
        self.wine = bool(emulator) and "wine" in emulator

    def path(self, path):
        """`path` as the program reads it: under Wine the root is drive Z:."""
        return "Z:" + str(path) if self.wine else str(path)

    def run(self, *arguments):
        return subprocess.run(self.command + [str(a) for a in arguments],
                              capture_output=True, text=True, errors="replace")

    def run_binary(self, *arguments):
        return subprocess.run(self.command + [str(a) for a in arguments], capture_output=True)


def parse_options(required, optional=(), more=None):
    """The test's options: every one of `required` must be given, each of
    `optional` is "" when it is not; `more(parser)` adds any others."""
    parser = argparse.ArgumentParser()
    for name in required:
        parser.add_argument(name, required=True)
    for name in optional:
        parser.add_argument(name, default="")
    if more:
        more(parser)
    return parser.parse_args()


def own_folder(work, prefix):
    """A new folder under `work`, which is made when it is missing."""
    parent = Path(work).resolve()
    parent.mkdir(parents=True, exist_ok=True)
    return Path(tempfile.mkdtemp(prefix=prefix, dir=parent))


def report(problems, checked, what, folder):
    """Prints the problems and the count of `what` was checked, and gives the
    exit code. The run's folder is kept for a look when anything is wrong or
    nothing was checked, and removed otherwise."""
    for problem in problems:
        print(problem)
    print(f"{checked} {what} checked, {len(problems)} problems")
    if problems or checked == 0:
        print(f"kept for a look: {folder}")
        return 1
    shutil.rmtree(folder)
    return 0


def cli_test_programs():
    """The --cli, --fixture and --emulator of the command-line tests: the
    emulator's words (none natively), then both programs' absolute paths."""
    args = parse_options(["--cli", "--fixture"], more=lambda parser: parser.add_argument(
        "--emulator", default="", help="runs both programs (the cross build's)"))
    return args.emulator.split(), os.path.abspath(args.cli), os.path.abspath(args.fixture)


@contextlib.contextmanager
def inside_scratch_folder(prefix):
    """Runs the block inside a new temporary folder, removed after it. Paths
    are then relative to it: the Windows build would read a path that starts
    with / as an option."""
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        os.chdir(work)
        try:
            yield work
        finally:
            os.chdir("/")
