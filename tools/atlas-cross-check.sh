#!/usr/bin/env bash
# Writes the demo quest's atlas with the native cartolux-cli and with the
# Windows build's cartolux-cli.exe under Wine, and checks that the two folders
# hold the same files: the page, the viewer, the map library, its licence and
# the description byte for byte, the items' pictures and the tiles with the
# same pixels (read by Pillow; the two PNG encoders' bytes may differ).
#   NATIVE=build/debug WINDOWS=build/windows tools/atlas-cross-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/picture-cross-check-env.sh
cmake --build "$native" --target cartolux-cli cartolux-make-demo >/dev/null
cmake --build "$windows" --target cartolux-cli >/dev/null
work=$(mktemp -d "$(pwd)/build/atlas-cross-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$native/tools/cartolux-make-demo" "$work/demo.qsu" >/dev/null
"$native/cli/cartolux-cli" atlas "$work/demo.qsu" --output-dir "$work/native" >/dev/null
wine "$windows/cli/cartolux-cli.exe" atlas "Z:$work/demo.qsu" --output-dir "Z:$work/windows" >/dev/null
"$python" - "$work/native" "$work/windows" <<'PY'
import sys
from pathlib import Path
from PIL import Image

native, windows = Path(sys.argv[1]), Path(sys.argv[2])
names = sorted(p.relative_to(native) for p in native.rglob("*") if p.is_file())
other = sorted(p.relative_to(windows) for p in windows.rglob("*") if p.is_file())
assert names == other, f"the folders hold different files: {names} and {other}"
for name in names:
    a, b = native / name, windows / name
    if name.suffix == ".png" and name.parts[0] in ("pictures", "tiles"):
        with Image.open(a) as x, Image.open(b) as y:
            assert x.size == y.size and x.convert("RGBA").tobytes() == y.convert("RGBA").tobytes(), name
    else:
        assert a.read_bytes() == b.read_bytes(), f"{name} differs"
print(f"{len(names)} files alike")
PY
