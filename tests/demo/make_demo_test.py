#!/usr/bin/env python3
"""cartolux-make-demo's arguments: --help answers and writes nothing, a
mistyped option is refused before any file is made, a name writes the demo."""

import os
import subprocess
import sys
import tempfile

CASES = [
    # arguments, exit code, text expected (on stdout for 0, else on stderr)
    (["--help"], 0, "usage: cartolux-make-demo OUT.qsu"),
    (["-h"], 0, "usage: cartolux-make-demo OUT.qsu"),
    (["--output"], 2, "unknown option --output"),
    ([], 2, "usage: cartolux-make-demo OUT.qsu"),
    (["a.qsu", "b.qsu"], 2, "usage: cartolux-make-demo OUT.qsu"),
    (["demo.qsu"], 0, "demo.qsu written"),
]


def main():
    tool = os.path.abspath(sys.argv[1])
    emulator = sys.argv[2].split() if len(sys.argv) > 2 else []
    problems = []
    for arguments, code, text in CASES:
        with tempfile.TemporaryDirectory(prefix="make-demo-") as work:
            done = subprocess.run(emulator + [tool] + arguments, cwd=work, capture_output=True,
                                  text=True, errors="replace")
            shown = done.stdout if code == 0 else done.stderr
            written = sorted(os.listdir(work))
            expected_files = ["demo.qsu"] if arguments == ["demo.qsu"] else []
            if done.returncode != code or text not in shown or written != expected_files:
                problems.append(f"{arguments}: exit {done.returncode} (expected {code}), "
                                f"files {written}, output {done.stdout!r} {done.stderr!r}")
    for problem in problems:
        print("FAIL:", problem)
    print(f"{len(CASES)} cases checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
